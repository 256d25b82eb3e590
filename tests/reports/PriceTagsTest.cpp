// Price tags and labels: the rows of each source and the number of tags of
// each, the tags on a page of every A4 grid and the roll forms, the old-price
// form, the printed text of every layout, and the window with its free list.
#include "reports/UnitCennik.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "platform/CellEditor.h"
#include "platform/DataGrid.h"
#include "platform/report/Ean13.h"
#include "platform/report/ReportProject.h"
#include "refbooks/SelectionBuilder.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitSelSpr.h"
#include "reports/CennikList.h"
#include "reports/RegisterReports.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/reports/PriceTagsData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::reports;

namespace {

class PriceTagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.generate();
        test::installReportProject(QStringLiteral("RepCenniks.html"));
        SetParApl(par::ShopName, QStringLiteral("Магазин «Ромашка»"));
        SetParApl(par::OrgINN, QStringLiteral("7701234567"));
    }
    CennikOptions options(int source = cennik::Reference) const {
        CennikOptions o;
        o.source = source;
        o.typeCen = data.retail;
        o.date = test::PriceTagsData::kDate;
        o.extraText = QStringLiteral("0");
        o.priceOnLabels = true;
        return o;
    }
    // The names on the tags, in their order, each as often as it is printed.
    static QStringList tagNames(const ui::ReportProject& rep) {
        const auto* c = rep.data().connection(QStringLiteral("RvCustData"));
        QStringList out;
        for (const QVariantList& r : c->rows)
            out << r[0].toString();
        return out;
    }
    static QString column(const ui::ReportProject& rep, const char* name, int row = 0) {
        const auto* c = rep.data().connection(QStringLiteral("RvCustData"));
        return c->rows.value(row).value(int(c->columns.indexOf(QString::fromLatin1(name)))).toString();
    }
    static QStringList repeated(const QString& s, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << s;
        return out;
    }

    test::TestProgramFolder folder;
    test::PriceTagsData data;
    const QString milk = QStringLiteral("Молоко 3,2% 1 л");
    const QString cheese = QStringLiteral("Сыр Российский");
};

TEST_F(PriceTagsTest, EachSourceGivesItsRowsAsManyTimesAsTheirTags) {
    test::MessageHook hook;
    // The reference book with two tags added: every priced goods item three
    // times (sugar is priced only after the date).
    CennikOptions o = options();
    o.form = 2; // names printed whole
    o.extraText = QStringLiteral("2");
    auto rep = CennikLogic::build(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(tagNames(*rep), repeated(test::PriceTagsData::buckwheatName(), 3) + repeated(milk, 3) +
                                  repeated(QStringLiteral("Соль"), 3) + repeated(cheese, 3));

    // Only goods in stock: salt has 0,00004 left.
    o.inStockOnly = true;
    o.extraText = QStringLiteral("0");
    rep = CennikLogic::build(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(tagNames(*rep), (QStringList{milk, cheese}));
    EXPECT_EQ(test::rowCount(QStringLiteral("tOstTMP")), 0);

    // A receipt with the quantities counted: 5 pieces and 2 more make 7; each
    // line of the same goods its own; 2,5 kg are 2 whole tags; sugar has no
    // price on the date and is left out.
    o = options(cennik::Receipt);
    o.tovar = data.receipt;
    o.countFromDoc = true;
    o.extraText = QStringLiteral("2");
    rep = CennikLogic::build(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(tagNames(*rep), repeated(milk, 7) + repeated(cheese, 4) + repeated(milk, 5));
    EXPECT_EQ(column(*rep, "CenaTov"), QStringLiteral("89,90"));
    EXPECT_EQ(column(*rep, "EdIsm", 7), QStringLiteral("кг"));
    // Without the quantities: one tag a line, and the extra ones.
    o.countFromDoc = false;
    EXPECT_EQ(CennikLogic::build(o)->data().rowCount(QStringLiteral("RvCustData")), 9);

    // A production order: its made products at the prices of its lines, as
    // the goods they are made as otherwise.
    o = options(cennik::Order);
    o.tovar = data.order;
    o.countFromDoc = true;
    rep = CennikLogic::build(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(tagNames(*rep), (QStringList{QStringLiteral("Торт «Наполеон»"), QStringLiteral("Торт «Наполеон»"),
                                           QStringLiteral("Пирог с вишней")}));
    EXPECT_EQ(column(*rep, "CenaTov"), QStringLiteral("450,00"));
    EXPECT_EQ(column(*rep, "ArtTov"), QStringLiteral("-"));
    EXPECT_EQ(column(*rep, "EdIsm"), QStringLiteral("шт"));
    EXPECT_EQ(column(*rep, "StrihTov"), ui::ean13::normalize(QStringLiteral("290000000012")));

    // The free list at its own prices and numbers, goods and made products in
    // the list's order; a row of no tags has no place.
    db::exec(QStringLiteral("INSERT INTO tListCeniks (id_tovar, vid_tov, kolvo, cena) VALUES (%1, 0, 2, 77.7), "
                            "(%2, 1, 1, 500), (%3, 0, 0, 10)")
                 .arg(data.milk)
                 .arg(data.cake)
                 .arg(data.salt));
    o = options(cennik::FreeList);
    o.countFromDoc = true;
    rep = CennikLogic::build(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(tagNames(*rep), (QStringList{milk, milk, QStringLiteral("Торт «Наполеон»")}));
    EXPECT_EQ(column(*rep, "CenaTov"), QStringLiteral("77,70"));
    EXPECT_EQ(column(*rep, "CenaTov", 2), QStringLiteral("500,00"));
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(PriceTagsTest, WhatCannotBePrintedIsSaid) {
    test::MessageHook hook;
    struct Case {
        const char* what;
        std::function<void(CennikOptions&)> set;
        QString text;
    } cases[] = {
        {"no price type", [](CennikOptions& o) { o.typeCen = 0; }, CennikLogic::noPriceTypeText()},
        {"a receipt not chosen", [](CennikOptions& o) { o.source = cennik::Receipt; }, CennikLogic::noDocumentText()},
        {"an order not chosen", [](CennikOptions& o) { o.source = cennik::Order; }, CennikLogic::noDocumentText()},
        {"an empty list", [](CennikOptions& o) { o.source = cennik::FreeList; }, CennikLogic::emptyListText()},
        // Sugar is in stock but has no price on the date.
        {"no goods of the group in stock with a price",
         [this](CennikOptions& o) {
             o.tovar = -data.groupGrocery;
             o.inStockOnly = true;
         },
         CennikLogic::nothingToPrintText()},
        {"extra tags not a number", [](CennikOptions& o) { o.extraText = QStringLiteral("два"); },
         CennikLogic::badExtraText(QStringLiteral("два"))},
        {"a discount beyond 100",
         [](CennikOptions& o) {
             o.form = cennik::OldPriceForm;
             o.oldPrice = true;
             o.discountText = QStringLiteral("110");
         },
         CennikLogic::badDiscountText(QStringLiteral("110"))},
        {"a quantity typed in error",
         [this](CennikOptions& o) {
             db::exec(QStringLiteral("UPDATE tTabPrichod SET kolvo=2000000 WHERE id_doc=%1").arg(data.receipt));
             o.source = cennik::Receipt;
             o.tovar = data.receipt;
             o.countFromDoc = true;
         },
         CennikLogic::tooManyText(6000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hook.clear();
        CennikOptions o = options();
        c.set(o);
        EXPECT_FALSE(CennikLogic::build(o));
        EXPECT_EQ(hook.texts(), QStringList{c.text});
    }
}

struct Layout {
    int form;
    bool oldPrice;
    double w, h;  // mm
    int perPage;  // on A4; 0: a roll, one label a page
    bool barcode; // the form prints the barcode
};
const Layout kLayouts[] = {
    {0, false, 190, 277, 1, true},  {1, false, 30, 20, 0, true},  {2, false, 58, 30, 0, true},
    {3, false, 60, 35, 24, true},   {3, true, 60, 35, 24, false}, {4, false, 50, 20, 56, false},
    {5, false, 72, 40, 0, true},    {6, false, 30, 20, 84, true}, {7, false, 42, 25, 0, true},
    {8, false, 37, 64, 0, true},    {9, false, 52, 30, 27, true}, {10, false, 60, 35, 24, false},
    {11, false, 50, 20, 56, false},
};

// Tags of milk in the layout's form, the old price 10 % off.
CennikOptions layoutOptions(const CennikOptions& base, int goods, const Layout& l) {
    CennikOptions o = base;
    o.tovar = goods;
    o.form = l.form;
    o.oldPrice = l.oldPrice;
    o.discountText = QStringLiteral("10");
    return o;
}

// The shop's picture where the forms look for it.
QImage saveShopPicture() {
    QDir().mkpath(PathApl + QStringLiteral("ImageFiles"));
    QImage shop(600, 120, QImage::Format_RGB32);
    shop.fill(QColor(30, 90, 160));
    EXPECT_TRUE(shop.save(CennikLogic::pictureFile(), "BMP"));
    return shop;
}

TEST_F(PriceTagsTest, TagsOnAPageOfEveryGridAndOneLabelAPageOfARoll) {
    test::MessageHook hook;
    for (const Layout& l : kLayouts) {
        const QString name = CennikLogic::reportName(l.form, l.oldPrice);
        SCOPED_TRACE(name.toStdString());
        CennikOptions o = layoutOptions(options(), data.milk, l);
        const int tags = l.perPage > 0 ? l.perPage : 3;
        // A full page, then one tag more.
        o.extraText = QString::number(tags - 1);
        auto rep = CennikLogic::build(o);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->reportName(), name);
        auto r = rep->render();
        ASSERT_TRUE(r->isLabels());
        EXPECT_NEAR(r->definition().label.sizeMm.width(), l.w, 0.01);
        EXPECT_NEAR(r->definition().label.sizeMm.height(), l.h, 0.01);
        EXPECT_EQ(r->pageCount(), l.perPage > 0 ? 1 : tags);
        o.extraText = QString::number(tags);
        r = CennikLogic::build(o)->render();
        EXPECT_EQ(r->pageCount(), l.perPage > 0 ? 2 : tags + 1);
        const QSizeF page = r->pageLayout().fullRect(QPageLayout::Millimeter).size();
        if (l.perPage > 0) {
            EXPECT_NEAR(page.width(), 210, 0.5);
            EXPECT_NEAR(page.height(), 297, 0.5);
        } else {
            EXPECT_NEAR(page.width(), l.w, 0.5);
            EXPECT_NEAR(page.height(), l.h, 0.5);
        }
    }
    EXPECT_TRUE(hook.texts().isEmpty());
}

// Every layout prints the goods, its price and its barcode where the form has
// them. With LV_REPORT_DIR set, the PDF and the picture of the first page of
// each are kept there to be looked at.
TEST_F(PriceTagsTest, EveryLayoutPrintsItsTag) {
    const QString keep = qEnvironmentVariable("LV_REPORT_DIR");
    SetParApl(par::GoodsProp1Caption, QStringLiteral("Цвет"));
    saveShopPicture();
    const QString code = ui::ean13::normalize(QStringLiteral("460123456789"));
    test::MessageHook hook;
    for (const Layout& l : kLayouts) {
        const QString name = CennikLogic::reportName(l.form, l.oldPrice);
        SCOPED_TRACE(name.toStdString());
        CennikOptions o = layoutOptions(options(), data.milk, l);
        o.printGroup = true;
        o.picturePath = CennikLogic::formHasPicture(l.form) ? CennikLogic::pictureFile() : QString();
        auto rep = CennikLogic::build(o);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->param(QStringLiteral("VisibleImage")),
                  CennikLogic::formHasPicture(l.form) ? QStringLiteral("1") : QStringLiteral("0"));
        const auto r = rep->render();
        const QString pdf = test::pdfText(*r).simplified();
        EXPECT_TRUE(pdf.contains(QStringLiteral("Молоко"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(l.oldPrice ? QStringLiteral("80,91") : QStringLiteral("89,90"))) << pdf.toStdString();
        EXPECT_EQ(pdf.contains(code.mid(1, 6)) && pdf.contains(code.mid(7, 6)), l.barcode) << pdf.toStdString();
        if (!keep.isEmpty()) {
            r->exportPdf(QDir(keep).filePath(name + QStringLiteral(".pdf")));
            r->pageImage(0, 150).save(QDir(keep).filePath(name + QStringLiteral(".png")));
        }
    }
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(PriceTagsTest, OldPriceFormPrintsTheDiscountedPrice) {
    test::MessageHook hook;
    CennikOptions o = options();
    o.tovar = -data.groupDairy;
    o.form = cennik::OldPriceForm;
    o.oldPrice = true;
    o.discountText = QStringLiteral("12,5");
    auto rep = CennikLogic::build(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->reportName(), QStringLiteral("PRNCen35x60_A4_Sk"));
    EXPECT_EQ(rep->param(QStringLiteral("SkidkaProc")), QStringLiteral("12,5"));
    // 89,90 less 12,5 % is 78,6625; 1 234,50 less 12,5 % is 1 080,1875.
    EXPECT_EQ(column(*rep, "CenaSk", 0), QStringLiteral("78,66"));
    EXPECT_EQ(column(*rep, "CenaSk", 1), QStringLiteral("1080,19"));
    const QString pdf = test::pdfText(*rep->render()).simplified();
    for (const char* s : {"89,90", "78,66", "1234,50", "1080,19", "скидка 12,5%"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(s))) << s;
    // The other forms, or the box not ticked: the plain tag.
    o.oldPrice = false;
    EXPECT_EQ(CennikLogic::build(o)->reportName(), QStringLiteral("PRNCen35x60_A4"));
    EXPECT_DOUBLE_EQ(CennikLogic::discounted(100, 0), 100);
    EXPECT_DOUBLE_EQ(CennikLogic::discounted(0.5, 1), 0.5); // 0,495 to the even kopeck
}

TEST_F(PriceTagsTest, LongNamesAreCutOnTheFormsThatCutThem) {
    test::MessageHook hook;
    const QString full = test::PriceTagsData::buckwheatName();
    ASSERT_GT(full.size(), 50);
    for (const auto& [form, want] : std::vector<std::pair<int, QString>>{
             {0, full.left(50)}, {cennik::OldPriceForm, full.left(42)}, {2, full}, {5, full}}) {
        CennikOptions o = options();
        o.tovar = data.buckwheat;
        o.form = form;
        EXPECT_EQ(column(*CennikLogic::build(o), "NameTov"), want) << form;
    }
}

// ---------------------------------------------------------------------------
// The window

// The dispatcher of a test: pickers asked for deliver what the test says.
struct Pickers {
    Pickers() {
        shell::gFindSelSpr = [](int, int, QWidget*) { return false; };
        shell::gOpenSpr = [this](int kind, int mode, QWidget* control, int) -> QWidget* {
            asked.push_back({kind, mode});
            if (deliver)
                deliver(control);
            return control; // a picker is open
        };
    }
    ~Pickers() { shell::resetDispatchRoutines(); }
    std::vector<std::pair<int, int>> asked;
    std::function<void(QWidget*)> deliver;
    test::DialogHook dialogs;
};

// The list picker of `kind` will choose the row of `id`.
void chooseInList(test::DialogHook& dialogs, int kind, int id) {
    dialogs.answer([kind, id](QDialog& d) {
        auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        EXPECT_EQ(list.KindSpr(), kind);
        EXPECT_TRUE(list.grid()->locateId(id));
        list.btnSelectClick();
        return d.result();
    });
}

TfrmCennik* openWindow() {
    auto* w = new TfrmCennik; // freed when it closes
    w->resize(700, 600);
    w->show();
    return w;
}

void closeWindow(TfrmCennik* w) {
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PriceTagsTest, WindowShowsWhatEachSourceNeedsAndRemembersTheForm) {
    gSelectCenniks = 5;
    TfrmCennik* w = openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Мастер печати ценников/этикеток"));
    EXPECT_EQ(w->cbTypeCennik->count(), 12);
    EXPECT_EQ(w->cbTypeCennik->currentIndex(), 5);
    EXPECT_EQ(w->cbTypeCennik->itemText(8), QStringLiteral("Форма9 (37х64)           - ценник"));
    EXPECT_FALSE(w->cbOLDCena->isEnabled());
    w->cbTypeCennik->setCurrentIndex(cennik::OldPriceForm);
    EXPECT_TRUE(w->cbOLDCena->isEnabled());
    EXPECT_TRUE(w->leSkidkaCena->isEnabled());
    EXPECT_TRUE(w->ProcTXT->isEnabled());

    EXPECT_TRUE(w->cbEstNaSclad->isVisible());
    EXPECT_FALSE(w->cbCenAusDoc->isEnabled());
    EXPECT_FALSE(w->PanDopList->isVisible());
    w->leTovar->choose(data.milk, milk);
    w->cbIstochnik->setCurrentIndex(cennik::Receipt);
    EXPECT_EQ(w->leTovar->tag(), 0);
    EXPECT_FALSE(w->cbEstNaSclad->isVisible());
    EXPECT_TRUE(w->cbCenAusDoc->isEnabled());
    EXPECT_TRUE(w->leTC->isEnabled());
    w->cbCenAusDoc->setChecked(true);
    w->cbIstochnik->setCurrentIndex(cennik::Order);
    EXPECT_FALSE(w->cbCenAusDoc->isChecked());
    EXPECT_FALSE(w->leTC->isEnabled()); // the order's lines carry their prices
    w->cbIstochnik->setCurrentIndex(cennik::FreeList);
    EXPECT_TRUE(w->PanDopList->isVisible());
    EXPECT_FALSE(w->leTovar->isVisible());
    EXPECT_FALSE(w->leKolvoCennik->isVisible());
    EXPECT_FALSE(w->cbOLDCena->isVisible());
    EXPECT_TRUE(w->cbCenAusDoc->isChecked()); // the list's numbers always count
    EXPECT_EQ(w->stKolvoRec->text(), QStringLiteral("0"));
    w->cbIstochnik->setCurrentIndex(cennik::Reference);
    EXPECT_TRUE(w->leTovar->isVisible());
    EXPECT_TRUE(w->cbOLDCena->isVisible());

    w->cbTypeCennik->setCurrentIndex(7);
    closeWindow(w);
    EXPECT_EQ(gSelectCenniks, 7);
}

TEST_F(PriceTagsTest, WindowPrintsTheChosenSourceAndKeepsTheShopPicture) {
    test::ReportHook shown;
    test::MessageHook hook;
    Pickers pickers;
    const QImage shop = saveShopPicture();
    TfrmCennik* w = openWindow();
    w->dtCenPrint->setDateTime(test::PriceTagsData::kDate);
    // No price type proposed for this user: none chosen, nothing printed.
    w->btnMakeRep->click();
    EXPECT_EQ(hook.last(), CennikLogic::noPriceTypeText());
    chooseInList(pickers.dialogs, listkind::TypeCena, data.retail);
    w->leTC->selectButton()->click();
    EXPECT_EQ(w->leTC->text(), QStringLiteral(" Розничная"));

    // A receipt chosen from those of the week before the print date.
    w->cbIstochnik->setCurrentIndex(cennik::Receipt);
    w->dtCenPrint->setDateTime(QDateTime(QDate(2024, 9, 12), QTime(12, 0)));
    chooseInList(pickers.dialogs, listkind::Receipts, data.receipt);
    w->leTovar->selectButton()->click();
    EXPECT_EQ(w->leTovar->tag(), data.receipt);
    w->cbCenAusDoc->setChecked(true);
    w->leKolvoCennik->setText(QStringLiteral("1"));
    w->cbTypeCennik->setCurrentIndex(9);
    hook.clear();
    w->btnMakeRep->click();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("PRNCen52x30"));
    EXPECT_EQ(shown.shown()[0].zoom, 100);
    EXPECT_EQ(shown.last().labels().size(), 6 + 3 + 4);
    EXPECT_TRUE(hook.texts().isEmpty());

    // A form with the shop's picture, then one without: the picture stays.
    w->cbTypeCennik->setCurrentIndex(4);
    w->btnMakeRep->click();
    EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("Молоко")));
    w->cbTypeCennik->setCurrentIndex(2);
    w->btnMakeRep->click();
    ASSERT_EQ(shown.count(), 3);
    QFile::remove(CennikLogic::pictureFile());
    w->btnMakeRep->click();
    ASSERT_EQ(shown.count(), 4);
    closeWindow(w);

    // Only the first builds of a new window without the picture form: none.
    TfrmCennik* fresh = openWindow();
    EXPECT_EQ(fresh->options().picturePath, QString());
    fresh->cbTypeCennik->setCurrentIndex(3);
    ASSERT_TRUE(shop.save(CennikLogic::pictureFile(), "BMP"));
    fresh->leTovar->choose(data.milk, milk);
    fresh->leTC->choose(data.retail, QStringLiteral(" Розничная"));
    fresh->btnMakeRep->click();
    EXPECT_EQ(fresh->options().picturePath, CennikLogic::pictureFile());
    closeWindow(fresh);
}

TEST_F(PriceTagsTest, FreeListIsFilledFromTheBooksAReceiptAndEditedInPlace) {
    test::MessageHook hook;
    Pickers pickers;
    TfrmCennik* w = openWindow();
    w->leTC->choose(data.retail, QStringLiteral(" Розничная"));
    w->dtCenPrint->setDateTime(QDateTime(QDate(2024, 9, 12), QTime(12, 0)));
    w->cbIstochnik->setCurrentIndex(cennik::FreeList);

    // Goods picked in the book together, with their prices of the type.
    pickers.deliver = [this](QWidget* control) {
        refbooks::SelectionBuilder picker(refbooks::gSelContext, 0);
        picker.add(data.cheese, false);
        picker.add(data.milk, false);
        db::exec(QStringLiteral("UPDATE tTmpSELECT SET kolvo=3 WHERE id_element=%1").arg(data.milk));
        refbooks::deliverSelection(control, picker.code(), refbooks::kMultySelect);
    };
    w->btnAdd->click();
    EXPECT_EQ(refbooks::gSelContext.ModeDop, refbooks::seldop::PriceTags);
    EXPECT_EQ(refbooks::gSelContext.IdTypeCena, data.retail);
    EXPECT_EQ(pickers.asked.back(), std::make_pair(int(spr::Tovar), int(shell::mode::SelectMany)));
    EXPECT_EQ(test::rowCount(QStringLiteral("tTmpSELECT")), 0);

    // A made product, from the list of those made from the print date.
    pickers.deliver = [this](QWidget* control) {
        EXPECT_EQ(control->toolTip(), QStringLiteral("12.09.2024 12:00:00"));
        refbooks::deliverSelection(control, data.cake, QStringLiteral("Торт «Наполеон»"));
    };
    w->btnAddProd->click();
    EXPECT_EQ(pickers.asked.back(), std::make_pair(int(spr::Product), int(shell::mode::SelectOne)));

    // The lines of a receipt at today's prices of the type.
    chooseInList(pickers.dialogs, listkind::Receipts, data.receipt);
    w->SpeedButton1->click();
    const auto rows = [&w] {
        QStringList out;
        auto* m = w->TabDoc->rows();
        for (int r = 0; r < m->rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3")
                       .arg(m->value(r, QStringLiteral("TovarName")).toString())
                       .arg(m->value(r, QStringLiteral("kolvo")).toInt())
                       .arg(m->value(r, QStringLiteral("cena")).toDouble());
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{cheese + " 1 1234.5", milk + " 3 89.9", "Торт «Наполеон» 1 450", milk + " 5 95.5",
                                   cheese + " 2 1234.5", milk + " 3 95.5", "Сахар 1 70"}));
    EXPECT_EQ(w->stKolvoRec->text(), QStringLiteral("7"));

    // Numbers of tags are whole, halves to the even one; prices to the kopeck.
    const auto edit = [&w](int row, int column, const QString& text) {
        w->TabDoc->setCurrentIndex(w->TabDoc->model()->index(row, column));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w->TabDoc, &enter);
        if (!w->EditTXT->isOpen())
            return false;
        w->EditTXT->edit()->setText(text);
        w->EditTXT->commit();
        return true;
    };
    EXPECT_TRUE(edit(0, 2, QStringLiteral("12,5")));
    EXPECT_TRUE(edit(1, 2, QStringLiteral("13.5")));
    EXPECT_TRUE(edit(2, 3, QStringLiteral("12,345")));
    EXPECT_EQ(rows().mid(0, 3), (QStringList{cheese + " 12 1234.5", milk + " 14 89.9", "Торт «Наполеон» 1 12.34"}));
    EXPECT_FALSE(edit(1, 1, QStringLiteral("x"))); // the name is not edited
    EXPECT_TRUE(edit(1, 2, QStringLiteral("много")));
    EXPECT_EQ(hook.last(), CennikList::notANumberText(QStringLiteral("много")));
    EXPECT_EQ(rows()[1], milk + " 14 89.9");

    // Delete removes the current row; the cursor stays on its place.
    w->TabDoc->selectRow(3);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(w->TabDoc, &del);
    EXPECT_EQ(rows().size(), 6);
    EXPECT_EQ(w->TabDoc->currentRowIndex(), 3);
    EXPECT_EQ(w->stKolvoRec->text(), QStringLiteral("6"));
    closeWindow(w);

    // A user who may not change sale prices edits the numbers only.
    SetDefOption(gUser.ID, defopt::ChangeSalePrice, 0);
    w = openWindow();
    w->cbIstochnik->setCurrentIndex(cennik::FreeList);
    EXPECT_FALSE(edit(0, 3, QStringLiteral("1")));
    EXPECT_TRUE(edit(0, 2, QStringLiteral("2")));
    // Emptying the list is asked first.
    hook.answer(MsgResult::No).answer(MsgResult::Yes);
    w->btnDelALL->click();
    EXPECT_EQ(test::rowCount(QStringLiteral("tListCeniks")), 6);
    w->btnDelALL->click();
    EXPECT_EQ(test::rowCount(QStringLiteral("tListCeniks")), 0);
    EXPECT_EQ(w->stKolvoRec->text(), QStringLiteral("0"));
    closeWindow(w);
}

TEST(PriceTagWindows, OpenUnderTheirFormKinds) {
    test::TestProgramFolder folder;
    shell::clearWindowRegistry();
    registerWindows();
    for (const auto& [kind, title] :
         std::vector<std::pair<int, QString>>{{form::Cennik, QStringLiteral("Мастер печати ценников/этикеток")},
                                              {form::PriceList, QStringLiteral("Печать прайс листа")}}) {
        ASSERT_TRUE(shell::isFormKindRegistered(kind));
        shell::FormRequest req;
        req.kind = kind;
        req.tag = 3;
        std::unique_ptr<QWidget> w((*shell::formFactory(kind))(req));
        EXPECT_EQ(w->windowTitle(), title);
        EXPECT_EQ(shell::tagOf(w.get()), 3);
    }
    shell::clearWindowRegistry();
}

} // namespace
