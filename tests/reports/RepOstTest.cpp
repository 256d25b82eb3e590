// The stock report on a date: its variants against the stock worked out from
// the generated movements, the window's options, the price comparison and the
// printed pages.
#include "reports/RepOst.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/util/Format.h"
#include "platform/DataGrid.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportProject.h"
#include "refbooks/UnitSelSpr.h"
#include "reports/GroupSubtree.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/reports/StockData.h"

#include "core/app/StartValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace lv;
using namespace lv::reports;

namespace {

// Works out the stock on a date from generated movements and checks that the report shows the same
// rows, group sums and printed totals. The fixture generates the data and installs the report file
// before each test, and expected() turns a set of options into the figures the report must give.
// Some tests call RepOstLogic directly; others drive the window through its buttons, with hooks
// that choose in the pickers and collect messages and shown reports. Several tests end by checking
// that tOstTMP is empty, as a report must leave no snapshot rows behind, whether it was made or
// refused.
const QDateTime kDate(QDate(2024, 9, 30), QTime(23, 59, 59));

class RepOstTest : public ::testing::Test {
protected:
    // googletest builds a new fixture and calls this for every test, so the report file is put
    // back even after the test that deletes it.
    void SetUp() override {
        data.generate();
        test::installReportProject(QStringLiteral("RepSklad.html"));
    }

    // Counts what is left in the snapshot table. It is compared with 0 after a report, a refusal
    // or an error, since rows left there would mean the staging was not cleaned up.
    int snapshotRows() const { return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstTMP")).toInt(); }

    test::TestProgramFolder folder;
    test::StockData data;
};

// What a report must show for one set of options. expected() fills it and the tests compare it
// with the report's rows and text.
struct Expected {
    double total = 0;
    QHash<int, double> byGroup; // warehouse or supplier -> value
    // Names, not IDs, because they are compared with the report's name column and with the printed
    // text. Goods of one name count once here.
    QSet<QString> goods;
    int rows = 0;
};

// The stock report worked out from the movements themselves.
Expected expected(const test::StockData& d, const RepOstOptions& o) {
    Expected e;
    // The receipt day counts to its last millisecond: with datePost 31.05.2024 a batch of that day
    // at 14:00 stays and one of 01.06.2024 at 00:00 goes. The value matters only when dataPost is
    // set.
    const QDateTime postEnd(o.datePost, QTime(23, 59, 59, 999));
    // balances() is given the date, the warehouse and the goods or group; the supplier, receipt
    // date, property and price filters are applied to its result below.
    for (const auto& b : d.balances(o.date, o.sklad, o.tovar)) {
        if (o.post > 0 && d.partSupplier.value(b.part) != o.post)
            continue;
        if (o.dataPost && d.partDate.value(b.part) > postEnd)
            continue;
        // The three properties must match together, and a filter of 0 or less matches everything.
        // With sv = {a, 0, c} only the first and third are compared.
        bool svOk = true;
        for (int i = 0; i < 3; ++i)
            svOk = svOk && (o.sv[i] <= 0 || d.goodsSv.value(b.tovar)[i] == o.sv[i]);
        if (!svOk)
            continue;
        // The receipt price is the default. Once a price type is chosen, goods with no price of
        // that type on the date are left out altogether; they do not fall back to the receipt
        // price.
        double p = b.cena;
        if (o.typeCen > 0 && !d.price(b.tovar, o.typeCen, o.date, &p))
            continue;
        // The warehouse breakdown counts only when no single warehouse is chosen, and it goes
        // before the supplier breakdown. Without a breakdown everything falls under key 0, so
        // byGroup then has one entry equal to the total.
        const int key = o.sklad <= 0 && o.rasprSclads ? b.sklad : o.raspPost ? d.partSupplier.value(b.part) : 0;
        e.total += p * b.kolvo;
        e.byGroup[key] += p * b.kolvo;
        e.goods << d.names.value(b.tovar);
    }
    return e;
}

// One set of options and the report variant it must lead to. set receives options that already
// hold the date and the price caption, and changes only what the case is about.
struct Case {
    const char* what;
    const char* report;
    std::function<void(RepOstOptions&, const test::StockData&)> set;
};

// Each case is checked from the inside out: the variant's name, the absence of messages, the rows'
// sums by group and in total, and last the figures in the rendered text.
TEST_F(RepOstTest, TotalsEqualTheStockForEveryFilterAndBreakdown) {
    // In these options a goods item is given by its ID and a group by its ID with a minus, so
    // tovar = -groupTop asks for the goods under that group.
    const Case cases[] = {
        {"everything", "RepOstAll", [](RepOstOptions&, const test::StockData&) {}},
        {"earlier date", "RepOstAll",
         [](RepOstOptions& o, const test::StockData&) { o.date = QDateTime(QDate(2024, 6, 15), QTime(23, 59, 59)); }},
        {"one warehouse", "RepOstAll", [](RepOstOptions& o, const test::StockData& d) { o.sklad = d.sklads[1]; }},
        {"one goods item", "RepOstAll", [](RepOstOptions& o, const test::StockData& d) { o.tovar = d.moves[0].tovar; }},
        {"top group", "RepOstAll", [](RepOstOptions& o, const test::StockData& d) { o.tovar = -d.groupTop; }},
        {"middle group", "RepOstAll", [](RepOstOptions& o, const test::StockData& d) { o.tovar = -d.groupMid; }},
        {"retail prices", "RepOstAll", [](RepOstOptions& o, const test::StockData& d) { o.typeCen = d.typeRetail; }},
        {"supplier", "RepOstAll", [](RepOstOptions& o, const test::StockData& d) { o.post = d.suppliers[0]; }},
        {"received by May", "RepOstAllDPT",
         [](RepOstOptions& o, const test::StockData&) {
             o.dataPost = true;
             o.datePost = QDate(2024, 5, 31);
         }},
        {"properties shown and filtered", "RepOstAllsv",
         [](RepOstOptions& o, const test::StockData& d) {
             o.showSV = true;
             // The 0 in the middle leaves the second property unfiltered, so the case covers
             // filtered and free properties together.
             o.sv = {d.svValues[0][0], 0, d.svValues[2][0]};
         }},
        {"properties and receipt date", "RepOstAllDPTsv",
         [](RepOstOptions& o, const test::StockData& d) {
             o.showSV = true;
             o.dataPost = true;
             o.datePost = QDate(2024, 7, 1);
             o.typeCen = d.typeRetail;
         }},
        {"by warehouse", "RepOstPoScl", [](RepOstOptions& o, const test::StockData&) { o.rasprSclads = true; }},
        {"by warehouse, wholesale, supplier, group", "RepOstPoScl",
         [](RepOstOptions& o, const test::StockData& d) {
             o.rasprSclads = true;
             o.typeCen = d.typeWholesale;
             o.post = d.suppliers[1];
             o.tovar = -d.groupTop;
         }},
        {"by supplier", "RepOstRPost", [](RepOstOptions& o, const test::StockData&) { o.raspPost = true; }},
        {"by supplier, received by June, retail, one warehouse", "RepOstRPostDPT",
         [](RepOstOptions& o, const test::StockData& d) {
             o.raspPost = true;
             o.dataPost = true;
             o.datePost = QDate(2024, 6, 30);
             o.typeCen = d.typeRetail;
             // One warehouse together with the supplier breakdown: the rows are still grouped by
             // supplier, within that warehouse's stock.
             o.sklad = d.sklads[0];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepOstOptions o;
        o.date = kDate;
        o.typeCenText = QStringLiteral("По поступлению на склад");
        c.set(o, data);
        const Expected e = expected(data, o);
        // Without this a case whose filters match nothing would compare 0 with 0 and pass without
        // testing anything.
        ASSERT_GT(e.total, 0) << "the case selects no stock";
        EXPECT_EQ(RepOstLogic::reportName(o), QString::fromLatin1(c.report));

        // A new hook for each case, so a message from one case is not counted against the next.
        test::MessageHook hook;
        auto rep = RepOstLogic::stockReport(o);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
        EXPECT_EQ(rep->reportName(), QString::fromLatin1(c.report));
        // The report holds its rows; the snapshot is gone.
        EXPECT_EQ(snapshotRows(), 0);

        // A report with a breakdown keeps its goods rows in the slave connection, a flat one in
        // the master; reading the wrong one would not give the goods.
        const bool grouped = o.rasprSclads || o.raspPost;
        const auto* rows =
            rep->data().connection(grouped ? QStringLiteral("RvDSConSlave") : QStringLiteral("RvDSConMaster"));
        ASSERT_TRUE(rows);
        const int st = int(rows->columns.indexOf(QStringLiteral("st")));
        const int nm = int(rows->columns.indexOf(QStringLiteral("name")));
        // The column holding the group's ID: the warehouse or the supplier. For a flat report -1
        // sends every row to key 0 below, the same key expected() uses.
        const int key =
            grouped ? int(rows->columns.indexOf(o.rasprSclads ? QStringLiteral("id_sklad") : QStringLiteral("id_ka")))
                    : -1;
        double total = 0;
        QHash<int, double> byGroup;
        QSet<QString> goods;
        for (const QVariantList& r : rows->rows) {
            total += r[st].toDouble();
            byGroup[key >= 0 ? r[key].toInt() : 0] += r[st].toDouble();
            goods << r[nm].toString();
        }
        // The tolerance is half of the last printed digit: values are shown to two decimals, and
        // sums of doubles may differ slightly by the order of adding.
        EXPECT_NEAR(total, e.total, 0.005);
        EXPECT_EQ(goods, e.goods);
        // The counts are compared first because the loop below walks only the expected groups. A
        // missing group shows there as 0, but an extra one would go unnoticed.
        EXPECT_EQ(byGroup.keys().size(), e.byGroup.keys().size());
        for (auto it = e.byGroup.begin(); it != e.byGroup.end(); ++it)
            EXPECT_NEAR(byGroup.value(it.key()), it.value(), 0.005) << "group " << it.key();
        // A section for every warehouse or supplier with stock that passes the filters, no other.
        if (grouped) {
            const QString subtotal =
                o.rasprSclads ? QStringLiteral("Итого по складу") : QStringLiteral("Итого по поставщику");
            // The subtotal caption is printed once for a section, so counting it in the text
            // counts the sections: three suppliers with stock must give three captions.
            EXPECT_EQ(rep->renderHtml().count(subtotal), e.byGroup.size());
        }
        // The printed grand total is the same figure.
        EXPECT_TRUE(rep->renderHtml().contains(formatFloat(QStringLiteral("#,##0.00"), e.total)))
            << formatFloat(QStringLiteral("#,##0.00"), e.total).toStdString();
    }
}

// Pickers that choose what the test says: the reference-book picker of the
// dispatcher delivers into the asking control, the list picker chooses a row.
struct Pickers {
    // Answers that nothing was found, leaving the choice to the gOpenSpr that choose() installs.
    // Both are global functions of the shell, so a Pickers must exist before the test clicks a
    // picker button.
    Pickers() {
        shell::gFindSelSpr = [](int, int, QWidget*) { return false; };
    }
    // Sets the answer for later clicks and chooses nothing itself. The ID and name are captured by
    // value because the function runs after choose() has returned. The asking control must be a
    // QLineEdit; the null result means that no window was opened.
    void choose(int id, const QString& name) {
        shell::gOpenSpr = [id, name](int, int, QWidget* control, int) -> QWidget* {
            shell::setTag(control, id);
            qobject_cast<QLineEdit*>(control)->setText(name);
            return nullptr;
        };
    }
    // For pickers that open a list dialog instead of going through the dispatcher, such as the
    // price type. It must be called before the click, which opens the dialog.
    void chooseFromList(int id) {
        dialogs.answer([id](QDialog& d) { return chooseRow(d, id); });
    }
    // Puts the grid on the row with this ID and presses the list's own select button, so the
    // window gets its result in the usual way. The cast to a reference throws std::bad_cast if
    // another kind of dialog opened. Static, so that a test can call it from an answer of its own.
    static int chooseRow(QDialog& d, int id) {
        auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        list.grid()->locateId(id);
        list.btnSelectClick();
        return d.result();
    }
    test::DialogHook dialogs;
};

// Finds a widget by its object name, so renaming one in the window breaks these tests. EXPECT is
// used because googletest's ASSERT macros need a function that returns void; the name goes into
// the failure text.
template <typename T> T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// The steps form one chain: each click starts from the boxes the previous one left ticked, so a
// step moved or removed changes what the later ones prove.
TEST_F(RepOstTest, WindowOptionsExcludeEachOther) {
    Pickers pickers;
    TfrmRepOst w;
    auto* raspPost = child<QCheckBox>(w, "cbRaspPost");
    auto* rasprSclads = child<QCheckBox>(w, "cbRasprSclads");
    auto* dataPost = child<QCheckBox>(w, "cbDataPost");
    auto* showSV = child<QCheckBox>(w, "cbShowSV");
    auto* dtPostLeft = child<QDateTimeEdit>(w, "dtPostLeft");

    EXPECT_EQ(w.dtRepOstTMC->time(), QTime(23, 59, 59));
    EXPECT_FALSE(dtPostLeft->isEnabled());
    // Ticking the receipt-date box is what enables its date field, and the date field then follows
    // the report's date.
    dataPost->click();
    EXPECT_TRUE(dtPostLeft->isEnabled());
    w.dtRepOstTMC->setDate(QDate(2024, 3, 15));
    EXPECT_EQ(dtPostLeft->date(), QDate(2024, 3, 15));

    // From here each tick must clear the one before it: the receipt date, then the warehouse
    // breakdown, then the properties, then the supplier breakdown.
    rasprSclads->click();
    EXPECT_FALSE(dataPost->isChecked());
    EXPECT_FALSE(dtPostLeft->isEnabled());
    showSV->click();
    EXPECT_FALSE(rasprSclads->isChecked());
    // A supplier is set first so that the next click has something to clear: the supplier
    // breakdown must bring the field back to tag 0 and its caption for everyone.
    w.lePost->choose(data.suppliers[0], data.names[data.suppliers[0]]);
    raspPost->click();
    EXPECT_FALSE(showSV->isChecked());
    EXPECT_EQ(w.lePost->tag(), 0);
    EXPECT_EQ(w.lePost->text(), QStringLiteral("По всем"));
    rasprSclads->click();
    EXPECT_FALSE(raspPost->isChecked());

    // Choosing a supplier unticks the supplier breakdown.
    raspPost->click();
    pickers.choose(data.suppliers[1], data.names[data.suppliers[1]]);
    child<QToolButton>(w, "btnSelPost")->click();
    EXPECT_FALSE(raspPost->isChecked());
    // Asked right after the supplier picker was used: groups are not allowed there. After the
    // goods picker below the same call gives 1.
    EXPECT_EQ(w.AllowGroups(), 0);
    EXPECT_EQ(w.lePost->tag(), data.suppliers[1]);

    // A warehouse chosen: no warehouse breakdown.
    rasprSclads->click();
    pickers.choose(data.sklads[0], data.names[data.sklads[0]]);
    child<QToolButton>(w, "btnSelSklad")->click();
    EXPECT_FALSE(rasprSclads->isChecked());
    // The box is disabled as well as unticked, so the breakdown cannot be ticked again until the
    // warehouse is cleared.
    EXPECT_FALSE(rasprSclads->isEnabled());
    child<QToolButton>(w, "btnDelSklad")->click();
    EXPECT_TRUE(rasprSclads->isEnabled());

    // Goods may be a group; "X" beside the price type restores receipt prices.
    pickers.choose(-data.groupMid, QStringLiteral("Молочные"));
    child<QToolButton>(w, "btnSelTMC")->click();
    EXPECT_EQ(w.AllowGroups(), 1);
    // The tag keeps the minus sign of a group, the same form in which RepOstOptions takes it.
    EXPECT_EQ(w.leTovar->tag(), -data.groupMid);
    pickers.chooseFromList(data.typeRetail);
    child<QToolButton>(w, "btnSelTC")->click();
    EXPECT_EQ(w.leTC->text(), QStringLiteral("Розничная"));
    child<QToolButton>(w, "btnDelTC")->click();
    EXPECT_EQ(w.leTC->tag(), 0);
    EXPECT_EQ(w.leTC->text(), QStringLiteral("По поступлению на склад"));
    // The leading space belongs to the property fields' caption; the supplier field's caption
    // above has none, and both are compared exactly.
    EXPECT_EQ(w.stSV2->text(), QStringLiteral(" По всем"));
}

TEST_F(RepOstTest, PropertiesAreNamedAsTheUserCalledThem) {
    Pickers pickers;
    // Set before the window is built, so that the names are there when its tooltips are filled.
    gSvTovCaption = {QStringLiteral("Цвет"), QStringLiteral("Страна"), QStringLiteral("Сезон")};
    TfrmRepOst w;
    // The label keeps the general caption with its number; the user's own name appears in the
    // tooltip, in the picker's title and in the report.
    EXPECT_EQ(child<QLabel>(w, "NameSV2")->text(), QStringLiteral("Свойство 2"));
    EXPECT_EQ(child<QLabel>(w, "NameSV2")->toolTip(), QStringLiteral("Страна"));
    EXPECT_EQ(child<QLineEdit>(w, "stSV3")->toolTip(), QStringLiteral("Сезон"));
    int kind = 0, number = 0;
    QString caption;
    // The list's kind, property number and title are noted while the dialog is open, and then a
    // row is chosen. The captured variables outlive the click that runs this.
    pickers.dialogs.answer([&](QDialog& d) {
        auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        kind = list.KindSpr();
        number = list.inputs().numSV;
        caption = list.windowTitle();
        return Pickers::chooseRow(d, data.svValues[1][1]);
    });
    child<QToolButton>(w, "SpeedButton4")->click();
    EXPECT_EQ(kind, 18);
    // The window counts properties from 1 and the test data from 0, so property 2 has its values
    // in svValues[1] and its name in gSvTovCaption[1].
    EXPECT_EQ(number, 2);
    EXPECT_EQ(caption, QStringLiteral("Свойство: Страна"));
    EXPECT_EQ(w.stSV2->tag(), data.svValues[1][1]);
    child<QToolButton>(w, "SpeedButton5")->click();
    EXPECT_EQ(w.stSV2->text(), QStringLiteral(" По всем"));
    // The report with properties shown heads their columns with these names.
    RepOstOptions o = w.options();
    o.date = kDate;
    // The variant with properties is the one that shows their columns; its first heading must be
    // the first of the names set above.
    o.showSV = true;
    auto rep = RepOstLogic::stockReport(o);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->param(QStringLiteral("NameSv1")), QStringLiteral("Цвет"));
}

// The whole path from the window to the shown report: the choices made in the controls must reach
// the variant's name, the headings and the rows.
TEST_F(RepOstTest, WindowRunsTheReportItsOptionsChoose) {
    Pickers pickers;
    test::ReportHook shown;
    test::MessageHook hook;
    TfrmRepOst w;
    // setDate changes only the day; the time stays at the window's 23:59:59, so the movements of
    // the last day are counted.
    w.dtRepOstTMC->setDate(kDate.date());
    pickers.chooseFromList(data.typeRetail);
    child<QToolButton>(w, "btnSelTC")->click();
    child<QCheckBox>(w, "cbRasprSclads")->click();
    w.btnMakeRep->click();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("RepOstPoScl"));
    EXPECT_EQ(shown.shown()[0].zoom, 100);
    const QString text = shown.last().plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Тип цен: Розничная")));
    EXPECT_TRUE(text.contains(QStringLiteral("Склад: Склад №1")));
    // No warehouse was chosen in the window, so the heading names them all while the sections
    // below still name each one.
    EXPECT_TRUE(text.contains(QStringLiteral("По всем складам")));
    EXPECT_TRUE(hook.texts().isEmpty());
    EXPECT_EQ(snapshotRows(), 0);
}

TEST_F(RepOstTest, EnterInTheWindowMakesTheReport) {
    test::ReportHook shown;
    test::MessageHook hook;
    TfrmRepOst w;
    w.dtRepOstTMC->setDate(kDate.date());
    // Enter in the date goes on to the window, which makes the report.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.dtRepOstTMC, &enter);
    // Exactly one report: the key must not be handled twice, once by the date field and once by
    // the window. The messages are printed on failure because a refusal would explain a count of
    // 0.
    EXPECT_EQ(shown.count(), 1) << hook.texts().join('|').toStdString();
    w.btnMakeRep->click();
    EXPECT_EQ(shown.count(), 2) << hook.texts().join('|').toStdString();
}

// The stock reports read the stock in their own statements and write
// nothing: made while another program holds its writing transaction open (a
// till's sale being posted), they neither wait for it nor keep it waiting.
TEST_F(RepOstTest, StockReportsAreMadeWhileAnotherProgramWrites) {
    const std::unique_ptr<db::Connection> other = db::openSeparate(db::current().location());
    // The transaction is opened on the second connection, so the UPDATE below stays uncommitted
    // while the reports are made. Without it the statement would commit at once and hold nothing.
    db::Transaction writing(*other);
    // Setting the name to itself changes no data, so the stock stays the same, but it is still a
    // write and makes the transaction a writing one.
    db::exec(QStringLiteral("UPDATE tTovar SET name=name WHERE ID=%1").arg(data.goods[0]), {}, *other);
    test::MessageHook hook;
    const struct {
        const char* what;
        void (*set)(RepOstOptions&, const test::StockData&);
    } cases[] = {
        {"every warehouse", [](RepOstOptions&, const test::StockData&) {}},
        {"by warehouse", [](RepOstOptions& o, const test::StockData&) { o.rasprSclads = true; }},
        {"by supplier", [](RepOstOptions& o, const test::StockData&) { o.raspPost = true; }},
        {"one goods item", [](RepOstOptions& o, const test::StockData& d) { o.tovar = d.goods[0]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RepOstOptions o;
        o.date = kDate;
        c.set(o, data);
        auto rep = RepOstLogic::stockReport(o);
        ASSERT_TRUE(rep);
        // A first part has read only the beginning of the stock. Reading the rest here puts the
        // full statement to the test as well while the other transaction is open.
        if (rep->isFirstPart())
            rep->bindWhole();
    }
    RepOstOptions o;
    o.date = kDate;
    o.typeCen = data.typeRetail;
    EXPECT_TRUE(RepOstLogic::priceComparison(o));
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.last().toStdString();
    // Ended only after the last report, so that each of them was made with the other write
    // pending.
    writing.rollback();
    EXPECT_EQ(snapshotRows(), 0);
}

// Two outcomes that must stay apart: with no stock on the date there is no report and no message,
// while stock that the filters exclude gives an empty report and a message.
TEST_F(RepOstTest, NoStockEndsSilentlyNoMatchingStockSaysSo) {
    test::ReportHook shown;
    test::MessageHook hook;
    RepOstOptions o;
    // Before the first receipt: nothing at all, no message.
    o.date = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
    EXPECT_FALSE(RepOstLogic::stockReport(o));
    EXPECT_TRUE(hook.texts().isEmpty());

    // Stock exists but none from a supplier without deliveries.
    const int idle = int(db::insertReturningId(QStringLiteral("INSERT INTO tKontra (typefields, ParentID, kod, name) "
                                                              "VALUES (1, 0, 99, :n)"),
                                               {{":n", QStringLiteral("Никто")}}));
    // Back to a date with stock, so that the supplier alone is the reason for the empty result.
    o.date = kDate;
    o.post = idle;
    o.postName = QStringLiteral("Никто");
    auto rep = RepOstLogic::stockReport(o);
    ASSERT_TRUE(rep);
    // Comparing the whole list also proves that the message comes only once.
    EXPECT_EQ(hook.texts(), QStringList{RepOstLogic::noStockText()});
    EXPECT_EQ(rep->data().rowCount(QStringLiteral("RvDSConMaster")), 0);
    EXPECT_TRUE(rep->render()->plainText().contains(QStringLiteral("Остатков нет.")));
    EXPECT_EQ(snapshotRows(), 0);
}

TEST_F(RepOstTest, MissingReportFileIsAClearErrorBeforeAnyStockIsStaged) {
    QFile::remove(PathApl + QStringLiteral("RepSklad.html"));
    TfrmRepOst w;
    w.dtRepOstTMC->setDate(kDate.date());
    // The handler is called directly and not through click(), because Qt does not support
    // exceptions passing through its signal and slot calls; this way the error reaches the catch
    // below.
    try {
        w.btnMakeRepClick();
        FAIL() << "a report ran without its file";
    } catch (const ui::ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("RepSklad.html")));
    }
    // The error must come before the snapshot is filled, or be followed by its removal; in both
    // cases nothing may remain.
    EXPECT_EQ(snapshotRows(), 0);
}

TEST_F(RepOstTest, GroupThatNoLongerExistsStopsWithAMessage) {
    test::MessageHook hook;
    test::ReportHook shown;
    Pickers pickers;
    TfrmRepOst w;
    // The group is chosen while it exists and deleted afterwards, so the window holds an ID that
    // no longer leads anywhere.
    w.leTovar->choose(-data.groupMid, QStringLiteral("Молочные"));
    db::exec(QStringLiteral("DELETE FROM tGroupTovar WHERE ID=%1").arg(data.groupMid));
    w.btnMakeRep->click();
    // A price type is chosen before the second button, so that a lacking one cannot be what stops
    // it.
    pickers.chooseFromList(data.typeRetail);
    child<QToolButton>(w, "btnSelTC")->click();
    w.SpeedButton1->click();
    // One message for each of the two buttons; a shorter list would mean that one of them went on
    // with the missing group.
    EXPECT_EQ(hook.texts(), (QStringList{GroupSubtree::missingText(), GroupSubtree::missingText()}));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(snapshotRows(), 0);
}

TEST_F(RepOstTest, PriceComparison) {
    test::MessageHook hook;
    RepOstOptions o;
    o.date = kDate;
    // The comparison needs a price type to set against the receipt price; without one it returns
    // no report and says so.
    EXPECT_FALSE(RepOstLogic::priceComparison(o));
    EXPECT_EQ(hook.last(), RepOstLogic::noPriceTypeText());

    // Clears the refusal above, so that the later checks see only the messages of the calls that
    // follow.
    hook.clear();
    o.typeCen = data.typeRetail;
    o.typeCenText = QStringLiteral("Розничная");
    auto rep = RepOstLogic::priceComparison(o);
    ASSERT_TRUE(rep);
    EXPECT_TRUE(hook.texts().isEmpty());
    EXPECT_EQ(rep->reportName(), QStringLiteral("RepSAC"));
    EXPECT_EQ(rep->param(QStringLiteral("TypeCen")), QStringLiteral("Розничная"));
    const auto* rows = rep->data().connection(QStringLiteral("RvDSConMaster"));
    ASSERT_TRUE(rows);
    const auto col = [&](const char* n) { return int(rows->columns.indexOf(QString::fromLatin1(n))); };
    // One row per goods item and receipt price; only goods with a retail price.
    QHash<QPair<QString, double>, double> want;
    // Batches and warehouses are added together under name and receipt price: 5 pieces in one
    // warehouse and 3 in another, both received at 10, make one entry of 8. Goods without a retail
    // price on the date get no entry.
    for (const auto& b : data.balances(kDate, 0, 0)) {
        double p = 0;
        if (data.price(b.tovar, data.typeRetail, kDate, &p))
            want[{data.names[b.tovar], b.cena}] += b.kolvo;
    }
    // The loop below looks only at rows the report has, so a missing one is caught by this count.
    EXPECT_EQ(rows->rows.size(), want.size());
    for (const QVariantList& r : rows->rows) {
        const QPair<QString, double> k{r[col("name")].toString(), r[col("CenaP")].toDouble()};
        ASSERT_TRUE(want.contains(k)) << k.first.toStdString();
        EXPECT_NEAR(r[col("kt")].toDouble(), want[k], 1e-6);
        // The markup is a fraction of the receipt price, not a percentage: received at 80 and sold
        // at 100 gives 100 / 80 - 1 = 0.25.
        EXPECT_NEAR(r[col("ProcPrib")].toDouble(), r[col("CenaR")].toDouble() / k.second - 1, 1e-9);
    }
    EXPECT_EQ(snapshotRows(), 0);

    // A receipt at price 0 would divide by zero: the comparison is refused.
    db::exec(QStringLiteral("INSERT INTO tPart (NumPart, DatePart, id_ka) VALUES (900, :d, %1)").arg(data.suppliers[0]),
             {{":d", QDateTime(QDate(2024, 9, 1), QTime(9, 0))}});
    // The same receipt, 5 pieces at price 0, goes into both registers, so it is found whichever of
    // them a statement reads. It is dated before the report's day and so belongs to the stock.
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
        db::exec(QStringLiteral("INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, "
                                "cena, summa, NDS_summa, NDSinSumma) VALUES (:d, 900, %2, %3, 1, 900, 5, 0, 0, 0, 0)")
                     .arg(QLatin1String(reg))
                     .arg(data.sklads[0])
                     .arg(data.goods[0]),
                 {{":d", QDateTime(QDate(2024, 9, 1), QTime(9, 0))}});
    EXPECT_FALSE(RepOstLogic::priceComparison(o));
    // The hook has been empty since it was cleared above, so the list must hold this one message.
    EXPECT_EQ(hook.texts(), QStringList{RepOstLogic::queryErrorText()});
    EXPECT_EQ(snapshotRows(), 0);
}

// Every variant prints: its heading, its rows and its total reach the PDF.
// With LV_REPORT_DIR set the PDFs are kept there to be looked at.
TEST_F(RepOstTest, EveryVariantPrints) {
    // Empty when the variable is not set; the PDFs are then checked but not kept.
    const QString keep = qEnvironmentVariable("LV_REPORT_DIR");
    test::MessageHook hook;
    struct Variant {
        const char* report;
        std::function<void(RepOstOptions&)> set;
    };
    // One entry for each stock report variant, with the fewest options that lead to it, so a
    // failure points to the layout and not to a filter.
    const Variant variants[] = {
        {"RepOstAll", [](RepOstOptions&) {}},
        {"RepOstAllDPT", [](RepOstOptions& o) { o.dataPost = true; }},
        {"RepOstAllsv", [](RepOstOptions& o) { o.showSV = true; }},
        {"RepOstAllDPTsv", [](RepOstOptions& o) { o.showSV = o.dataPost = true; }},
        {"RepOstPoScl", [](RepOstOptions& o) { o.rasprSclads = true; }},
        {"RepOstRPost", [](RepOstOptions& o) { o.raspPost = true; }},
        {"RepOstRPostDPT", [](RepOstOptions& o) { o.raspPost = o.dataPost = true; }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.report);
        RepOstOptions o;
        o.date = kDate;
        // Set for every variant but used only by those with dataPost. It is the report's own day,
        // so the receipt filter has a valid date to print and compare.
        o.datePost = kDate.date();
        o.typeCen = data.typeRetail;
        o.typeCenText = QStringLiteral("Розничная");
        // Applied after the common values, so that a variant can override them.
        v.set(o);
        auto rep = RepOstLogic::stockReport(o);
        ASSERT_TRUE(rep);
        ASSERT_EQ(rep->reportName(), QString::fromLatin1(v.report));
        auto r = rep->render();
        const QString pdf = test::pdfText(*r);
        EXPECT_TRUE(pdf.contains(QStringLiteral("Остатки товарно-материальных ценностей")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("на 30.09.2024")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Тип цен: Розничная")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Страница 1 из")));
        // Worked out with the same options, retail prices included, so goods without a retail
        // price are not looked for in the PDF.
        const Expected e = expected(data, o);
        for (const QString& g : e.goods)
            EXPECT_TRUE(pdf.contains(g)) << g.toStdString();
        if (!keep.isEmpty())
            r->exportPdf(QDir(keep).filePath(QString::fromLatin1(v.report) + QStringLiteral(".pdf")));
    }
    RepOstOptions o;
    o.date = kDate;
    o.typeCen = data.typeRetail;
    o.typeCenText = QStringLiteral("Розничная");
    // The price comparison is made by a call of its own and not by stockReport(), so it is printed
    // apart from the loop.
    auto sac = RepOstLogic::priceComparison(o);
    ASSERT_TRUE(sac);
    const QString pdf = test::pdfText(*sac->render());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Сравнительный анализ цен")));
    if (!keep.isEmpty())
        sac->render()->exportPdf(QDir(keep).filePath(QStringLiteral("RepSAC.pdf")));
}

} // namespace
