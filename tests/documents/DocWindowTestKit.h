#pragma once

#include "core/app/AplConf.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "documents/DocWindow.h"
#include "documents/DocumentsWindows.h"
#include "documents/FastSearch.h"
#include "platform/DataGrid.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "refbooks/DblSprPane.h"
#include "refbooks/UnitDblSpr.h"
#include "refbooks/UnitSelSpr.h"
#include "shell/UnitGurnal.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace lv::test {

// The main window with the reference books and the document windows, a
// warehouse, a supplier, a project, a purchase and a sale price type as the
// administrator's defaults, and goods with prices.
class DocumentWindowTest : public MainWindowTest {
protected:
    void registerLibraries() override {
        refbooks::registerWindows();
        documents::registerWindows();
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        sklad = b.warehouse(QStringLiteral("Основной склад"));
        supplier = b.counterparty(QStringLiteral("ООО Поставщик"));
        project = b.project(QStringLiteral("Торговля"));
        purchase = b.priceType(QStringLiteral("Закупочная"));
        retail = b.priceType(QStringLiteral("Розничная"));
        const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
        for (int i = 0; i < 3; ++i) {
            goods[i] = b.goods(kNames[i], {{"shtrich", QStringLiteral("460000000000%1").arg(i + 1)},
                                           {"artikul", QStringLiteral("A-%1").arg(i + 1)}});
            b.price(goods[i], purchase, since, 10.0 * (i + 1));
            b.price(goods[i], retail, since, 15.0 * (i + 1));
        }
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{{defopt::SkladPrichod, sklad},
                                                                                    {defopt::KontraPrichod, supplier},
                                                                                    {defopt::ProectPrichod, project},
                                                                                    {defopt::TypeCenaPrichod, purchase},
                                                                                    {defopt::TypeCenaRaschod, retail}})
            setUserDefault(gUser.ID, code, value);
        gRightsPost = TRights{true, true, true, true, true, true};
    }

    template <class W = documents::TfrmDocWindow> W* openDoc(int kind, int id) {
        return dynamic_cast<W*>(shell::gOpenDoc(kind, id, {}, 0, 0));
    }
    static void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &e);
    }
    // The window a menu item of the main window opens, as the user opens it.
    template <class W> W* fromMenu(const char* item) {
        QAction* entry = main->findChild<QAction*>(QString::fromLatin1(item));
        EXPECT_TRUE(entry && entry->isEnabled()) << item;
        if (!entry)
            return nullptr;
        entry->trigger();
        return dynamic_cast<W*>(active());
    }
    // Adds goods by its code through the quick search (Ctrl+Enter adds).
    static void addByCode(documents::TfrmDocWindow* w, int code) {
        if (w->fastSearch()->mode() != documents::FastSearch::Code)
            w->fastSearch()->codeButton()->click();
        w->fastSearch()->searchEdit()->setText(QString::number(code));
        key(w->fastSearch()->searchEdit(), Qt::Key_Return);
        key(w->fastSearch()->searchEdit(), Qt::Key_Return, Qt::ControlModifier);
    }
    // Types into the in-grid editor and presses Enter.
    static void typeIntoCell(documents::TfrmDocWindow* w, const QString& text) {
        ASSERT_TRUE(w->EditTXT()->isVisible());
        w->EditTXT()->setText(text);
        key(w->EditTXT(), Qt::Key_Return);
    }
    // The current cell's field of the lines grid.
    static QString currentField(documents::TfrmDocWindow* w) {
        const int c = w->TabDoc()->currentIndex().column();
        const auto& cols = w->TabDoc()->rows()->columns();
        return c >= 0 && c < int(cols.size()) ? cols[c].field : QString();
    }
    // The goods picker opened for the window chooses one goods item.
    void chooseInPicker(const QString& name) {
        auto* book = dynamic_cast<refbooks::TfrmDblSpr*>(active());
        ASSERT_TRUE(book) << "no goods picker is active";
        refbooks::DblSprPane* p = book->pane();
        const int r = p->grid()->rows()->findRow(QStringLiteral("name"), name);
        ASSERT_GE(r, 0) << name.toStdString();
        p->grid()->selectRow(r);
        p->btnSelectClick();
        settle();
    }

    // The general journal over the days around today, listing every kind,
    // standing on one document (the journal's own commands act on it).
    static std::unique_ptr<shell::TfrmGurnal> journalOn(int kind, int id) {
        gDateFirst = QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0));
        gDateEnd = QDateTime(QDate::currentDate().addMonths(1), QTime(0, 0));
        gSelectGurnal = 0x3FFF;
        auto j = std::make_unique<shell::TfrmGurnal>(spr::Gurnal);
        j->OpenGurnal(spr::Gurnal);
        const int r = j->grid()->rows()->findRow({QStringLiteral("kod"), QStringLiteral("ID")}, {kind, id});
        EXPECT_GE(r, 0) << "document " << kind << "/" << id << " is not in the journal";
        j->grid()->selectRowAt(r);
        return j;
    }

    // The list picker's answer that chooses the row of an ID (a price type,
    // a receipt, a transfer ...).
    static DialogHook::Answer chooseRow(int id) {
        return [id](QDialog& d) {
            auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
            const int r = list.grid()->rows()->findRow(QStringLiteral("ID"), id);
            EXPECT_GE(r, 0) << "no row " << id << " in the list";
            list.grid()->selectRow(r);
            list.btnSelectClick();
            return list.result();
        };
    }

    static inline const QString kNames[3] = {QStringLiteral("Гвозди"), QStringLiteral("Шурупы"),
                                             QStringLiteral("Краска")};
    int sklad = 0, supplier = 0, project = 0, purchase = 0, retail = 0;
    int goods[3] = {};
};

} // namespace lv::test
