#pragma once

#include "cashdesk/UnitKassa.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/services/Rights.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/PostingFixture.h"
#include "tests/fixtures/Users.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace lv::test {

// A shop on a fresh database: a warehouse with stock of two goods with
// barcodes, a made item with its own barcode from a posted production order,
// the administrator's sale defaults, and the till window logged in.
class TillTest : public PostingTest {
protected:
    int project = 0, retail = 0, nails = 0, paint = 0, cake = 0, order = 0;
    static inline const QString kNailsCode = QStringLiteral("4600000000011");
    static inline const QString kPaintCode = QStringLiteral("4600000000028");
    static inline const QString kCakeCode = QStringLiteral("2900000000017");

    void SetUp() override {
        project = b.project(QStringLiteral("Торговля"));
        retail = b.priceType(QStringLiteral("Розничная"));
        nails = b.goods(QStringLiteral("Гвозди 100"), {{"shtrich", kNailsCode}});
        paint = b.goods(QStringLiteral("Краска белая"), {{"shtrich", kPaintCode}});
        const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
        b.price(nails, retail, since, 12.5);
        b.price(paint, retail, since, 250);
        openingStock(1, w1, nails, 100, 8, 0, since);
        openingStock(2, w1, paint, 10, 180, 0, since);
        openingStock(3, w1, goods, 50, 1, 0, since);
        order = b.productionOrder(QDateTime::currentDateTime().addDays(-1), w1, w1);
        cake = b.orderItem(order, productBase, QStringLiteral("Торт Наполеон"), 3,
                           {{"shtrich", kCakeCode}, {"cena", 400.0}});
        b.orderMaterial(order, cake, goods, 2);
        mustPost(kind::ZakPro, order);
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{{defopt::SkladPrichod, w1},
                                                                                    {defopt::SkladRaschod, w1},
                                                                                    {defopt::KontraRaschod, buyer},
                                                                                    {defopt::ProectRaschod, project},
                                                                                    {defopt::TypeCenaRaschod, retail}})
            setUserDefault(gUser.ID, code, value);
    }
    void TearDown() override { till.reset(); }

    // The till as a cashier finds it after logging in, with a keyboard scanner
    // in barcode mode.
    cashdesk::TfrmKassa& open(bool barcodes = true) {
        gLoginOK = true;
        till = std::make_unique<cashdesk::TfrmKassa>();
        if (barcodes) {
            gTypeSkanerShtrih = 2;
            kSelSearch = 2;
        }
        till->show();
        // What the till does once it is on screen (the receipts it owes).
        QApplication::processEvents();
        return *till;
    }
    static void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &e);
    }
    // A keyboard scanner types the code and Enter into the search line.
    void scan(const QString& code) {
        till->searchEdit()->setText(code);
        key(till->searchEdit(), Qt::Key_Return);
    }
    std::unique_ptr<cashdesk::TfrmKassa> till;
    MessageHook hook;
};

} // namespace lv::test
