// The price list: which goods it lists under which groups, at which prices,
// its three printed forms, and its window with the print button that
// remembers the form.
#include "reports/UnitPriceList.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/params/ParApl.h"
#include "core/util/IniFile.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportProject.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/reports/PriceTagsData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::reports;

namespace {

// Checks the price list at three depths: the rows that PriceListLogic::build binds, the text of
// the rendered PDF, and the window that chooses the form. Each test starts from freshly generated
// goods, and the tests of the logic take options() as a baseline and change a few fields. build
// gives a null result and a message when there is nothing to print, so the message hook is checked
// along with the report. The window test closes one window and makes another to show that the
// chosen form survives in the settings file.
class PriceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.generate();
        test::installReportProject(QStringLiteral("Price.html"));
    }
    // Returns a new object at each call, so changes made for one case do not carry over to the
    // next. The goods filter keeps its default, which lists everything.
    PriceListOptions options() const {
        PriceListOptions o;
        o.date = test::PriceTagsData::kDate;
        o.typeCen = data.retail;
        o.typeCenText = QStringLiteral("Розничная");
        o.tovarText = QStringLiteral("По всем");
        return o;
    }
    // The goods listed, as "group: name price".
    static QStringList listed(const ui::ReportProject& rep) {
        // Reads the bound data and not the printed text. Groups and goods are separate
        // connections, joined here through the ParentID of the goods.
        const auto* groups = rep.data().connection(QStringLiteral("RvDSDataMaster"));
        const auto* goods = rep.data().connection(QStringLiteral("RvDSData"));
        QHash<int, QString> names;
        for (const QVariantList& g : groups->rows)
            names[g[0].toInt()] = g[1].toString();
        const int parent = int(goods->columns.indexOf(QStringLiteral("ParentID")));
        const int name = int(goods->columns.indexOf(QStringLiteral("name")));
        const int cena = int(goods->columns.indexOf(QStringLiteral("Cena")));
        QStringList out;
        // A goods item whose group is not among the group rows is listed under "?", so it fails
        // the comparison and is not lost. QString::number drops trailing zeros: 1234.50 reads as
        // "1234.5" and 120.00 as "120".
        for (const QVariantList& r : goods->rows)
            out << QStringLiteral("%1: %2 %3")
                       .arg(names.value(r[parent].toInt(), QStringLiteral("?")), r[name].toString(),
                            QString::number(r[cena].toDouble()));
        // Sorted because the order of rows is not under test here; the wanted list is sorted the
        // same way before comparing.
        out.sort();
        return out;
    }

    test::TestProgramFolder folder;
    test::PriceTagsData data;
};

TEST_F(PriceListTest, GoodsTheirGroupsAndPricesForEveryFilter) {
    const QString milk = QStringLiteral("Молочные продукты: Молоко 3,2% 1 л 89.9");
    const QString cheese = QStringLiteral("Сыры: Сыр Российский 1234.5");
    const QString buckwheat =
        QStringLiteral("Бакалея: ") + test::PriceTagsData::buckwheatName() + QStringLiteral(" 120");
    const QString salt = QStringLiteral("Без группы: Соль 19");
    // set changes a fresh baseline, and want may be written in any order.
    struct Case {
        const char* what;
        std::function<void(PriceListOptions&)> set;
        QStringList want;
    } cases[] = {
        // Sugar is priced only after the date; salt belongs to no group and
        // is listed all the same.
        {"every goods item", [](PriceListOptions&) {}, {milk, cheese, buckwheat, salt}},
        {"a later date takes the later price",
         [](PriceListOptions& o) { o.date = QDateTime(QDate(2024, 10, 5), QTime(9, 0)); },
         {QStringLiteral("Молочные продукты: Молоко 3,2% 1 л 95.5"), cheese, buckwheat, salt}},
        {"the other price type",
         [this](PriceListOptions& o) { o.typeCen = data.wholesale; },
         {QStringLiteral("Молочные продукты: Молоко 3,2% 1 л 80")}},
        {"a group takes its subgroups", [this](PriceListOptions& o) { o.tovar = -data.groupDairy; }, {milk, cheese}},
        {"one goods item", [this](PriceListOptions& o) { o.tovar = data.cheese; }, {cheese}},
        {"marked for the price list", [](PriceListOptions& o) { o.markedOnly = true; }, {buckwheat}},
        // Salt has 0,00004 left: not in stock.
        {"in stock only", [](PriceListOptions& o) { o.inStockOnly = true; }, {milk, cheese}},
        {"in stock in a group",
         [this](PriceListOptions& o) {
             // Both filters must hold at once: stock alone leaves milk and cheese, and the cheese
             // group then takes milk away.
             o.inStockOnly = true;
             o.tovar = -data.groupCheese;
         },
         {cheese}},
    };
    test::MessageHook hook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PriceListOptions o = options();
        c.set(o);
        auto rep = PriceListLogic::build(o);
        ASSERT_TRUE(rep);
        QStringList want = c.want;
        want.sort();
        EXPECT_EQ(listed(*rep), want);
    }
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(PriceListTest, NoPriceTypeOrNothingToListIsSaid) {
    test::MessageHook hook;
    PriceListOptions o = options();
    // Everything else in the options is valid, so the refusal can come only from the missing price
    // type.
    o.typeCen = 0;
    EXPECT_FALSE(PriceListLogic::build(o));
    EXPECT_EQ(hook.last(), PriceListLogic::noPriceTypeText());
    o = options();
    // Sugar has no price yet on the baseline date, so this filter leaves an empty list, which has
    // a message of its own.
    o.tovar = data.sugar;
    EXPECT_FALSE(PriceListLogic::build(o));
    EXPECT_EQ(hook.last(), PriceListLogic::emptyText());
}

TEST_F(PriceListTest, EveryFormPrintsItsColumnsAndTheGroups) {
    const QString keep = qEnvironmentVariable("LV_REPORT_DIR");
    // Stored before the first build, because the headings and the captions of the goods parameters
    // searched for below are these texts.
    SetParApl(par::OrgName, QStringLiteral("ООО «Ромашка»"));
    SetParApl(par::PriceListTitle, QStringLiteral("Прайс-лист на молочную продукцию"));
    SetParApl(par::GoodsParam1Caption, QStringLiteral("Объем"));
    SetParApl(par::GoodsParam2Caption, QStringLiteral("Срок годности"));
    test::MessageHook hook;
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        PriceListOptions o = options();
        o.mode = mode;
        // Only the last form is printed with this option, so the loop covers both ways of writing
        // a price: 1234.5 appears as "1 234,50" in the first two forms and as "1234,5" in the
        // third.
        o.noPrintKop = mode == 2;
        auto rep = PriceListLogic::build(o);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->reportName(), PriceListLogic::reportName(mode));
        const auto r = rep->render();
        const QString pdf = test::pdfText(*r);
        // Both group headings compared by position further down are required here first: indexOf
        // gives -1 for a missing text, and -1 would count as standing earlier.
        for (const char* s :
             {"ООО «Ромашка»", "Прайс-лист на молочную продукцию", "Цены на 01.10.2024", "Тип цен: Розничная",
              "Молочные продукты", "Сыры", "Бакалея", "Без группы", "Молоко 3,2% 1 л", "Соль", "Страница 1 из 1"})
            EXPECT_TRUE(pdf.contains(QString::fromUtf8(s))) << s;
        // Prices to the kopeck, or as they are.
        EXPECT_EQ(pdf.contains(QStringLiteral("1 234,50")), mode != 2);
        // The lookahead rejects "1234,50", so only a price without the padded zero matches.
        // Comparing with the mode checks presence in the third form and absence in the other two.
        EXPECT_EQ(pdf.contains(QRegularExpression(QStringLiteral("1234,5(?!0)"))), mode == 2);
        if (mode == 1) {
            EXPECT_TRUE(pdf.contains(QStringLiteral("Молкомбинат")));
        }
        if (mode == 2) {
            EXPECT_TRUE(pdf.contains(QStringLiteral("Срок годности")));
            EXPECT_TRUE(pdf.contains(QStringLiteral("10 суток")));
        }
        // The goods of no group come after the groups.
        EXPECT_LT(pdf.indexOf(QStringLiteral("Сыры")), pdf.indexOf(QStringLiteral("Без группы")));
        if (!keep.isEmpty())
            r->exportPdf(QDir(keep).filePath(rep->reportName() + QStringLiteral(".pdf")));
    }
}

TEST_F(PriceListTest, WindowPrintsTheFormChosenLastAlsoAfterItIsOpenedAgain) {
    test::ReportHook shown;
    test::MessageHook hook;
    {
        auto* w = new TfrmPriceList; // freed when it closes
        // The user's sale price type is proposed; none is stored: "Не выбрана".
        EXPECT_EQ(w->leTC->text(), QStringLiteral("Не выбрана"));
        // A price type has to be chosen before printing, since without one the list is refused
        // with a message.
        w->leTC->choose(data.retail, QStringLiteral("Розничная"));
        w->dtCenPrint->setDate(test::PriceTagsData::kDate.date());
        // Prints the third form straight from the menu and also makes it the button's form from
        // now on.
        w->btnLoadPRN->itemAction(2)->trigger();
        ASSERT_EQ(shown.count(), 1);
        EXPECT_EQ(shown.last().reportName(), QStringLiteral("Rep_F2"));
        EXPECT_EQ(shown.shown()[0].zoom, 74);
        QPointer<TfrmPriceList> alive(w);
        w->close();
        // No event loop runs in the test, so the deletion requested on closing is delivered by
        // hand; the guarded pointer then turns null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive);
    }
    // Read after the window is gone. The default of 0 differs from the stored 2, so a value that
    // was not written cannot pass.
    EXPECT_EQ(IniFile(aplConfPath()).readInteger(QStringLiteral("RepPrice"), QStringLiteral("ModeButPRN"), 0), 2);
    // Lives on the stack, unlike the first window, and must not be closed here: closing deletes
    // the window.
    TfrmPriceList again;
    // Items count from 0 and captions from 1, so the remembered 2 shows as form 3. The menu itself
    // keeps its order, as the next check on item 0 tells.
    EXPECT_EQ(again.btnLoadPRN->toolTip(), QStringLiteral("Печать: Прайс-лист (ФОРМА-3)"));
    EXPECT_EQ(again.btnLoadPRN->itemAction(0)->objectName(), QStringLiteral("N11"));
    again.leTC->choose(data.retail, QStringLiteral("Розничная"));
    // Limits the list to goods in stock, which is why salt, with 0.00004 left, is absent from the
    // report below.
    again.findChild<QCheckBox*>(QStringLiteral("cbEstNaSclad"))->click();
    // A plain click prints the remembered form, with nothing picked from the menu of this window.
    again.btnLoadPRN->click();
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("Rep_F2"));
    EXPECT_FALSE(shown.last().plainText().contains(QStringLiteral("Соль")));
    // "Прайс-лист (ФОРМА-1)" prints SinglePrice.
    again.btnLoadPRN->itemAction(0)->trigger();
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("SinglePrice"));
    // Enter prints the form the button shows, also from a check box.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(again.cbNoPrintKOP, &enter);
    // One print from the first window, then the button, the menu item and Enter make four. Enter
    // follows the form picked just before, no longer the one read from the settings.
    ASSERT_EQ(shown.count(), 4);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("SinglePrice"));
    EXPECT_TRUE(hook.texts().isEmpty());
}

} // namespace
