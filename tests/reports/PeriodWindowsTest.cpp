// The period report windows as their users drive them: the options that
// exclude each other, the kinds of the goods report, the reports each button
// runs, the chart, the shared period, and their opening from the main menu.
#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/services/Rights.h"
#include "platform/CheckList.h"
#include "platform/FormParts.h"
#include "platform/RadioGroup.h"
#include "platform/SelectionEdit.h"
#include "reports/RegisterReports.h"
#include "reports/RepDDS.h"
#include "reports/RepSDC.h"
#include "reports/RepSale.h"
#include "reports/RepUSL.h"
#include "reports/UnitDTG.h"
#include "shell/Dispatch.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/reports/PeriodTest.h"

#include <QAction>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>

using namespace lv;
using namespace lv::reports;

namespace {

// Drives the report windows through their own controls and reads the result back from visibility,
// from options() or from the reports and messages that hooks collect. The windows are created but
// not shown. Several things are global and must be set before a window is made or a button
// pressed: the shared period, the user's level and rights, and the functions that open a selection
// list. The last fixture goes through the main window's menu instead, to check opening, bringing
// forward and refusal.
template <typename T> T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Pickers that deliver what the test says into the asking control.
struct Picker {
    // With gFindSelSpr answering false, a click on a select button reaches gOpenSpr, which
    // choose() installs. That function keeps a pointer to this Picker, so the Picker must live as
    // long as clicks may open a list.
    Picker() {
        shell::gFindSelSpr = [](int, int, QWidget*) { return false; };
    }
    // Stays in force for every later request until the next choose(). The id is stored before the
    // text is set, so whatever hears the text change already finds the new id. A negative id
    // stands for a group. The asking control must be a QLineEdit.
    void choose(int id, const QString& name) {
        shell::gOpenSpr = [this, id, name](int kind, int, QWidget* control, int) -> QWidget* {
            asked = kind;
            shell::setTag(control, id);
            qobject_cast<QLineEdit*>(control)->setText(name);
            return nullptr;
        };
    }
    // The kind of list asked for last, to be compared with the spr constants; 0 until a list has
    // been asked for.
    int asked = 0;
};

class PeriodWindowsTest : public test::PeriodTest {};

TEST_F(PeriodWindowsTest, GoodsReportKindsShowTheirOwnOptions) {
    TfrmRepSale w;
    // isVisible() would be false for every control here, as the window itself is not shown;
    // isVisibleTo() tells whether the control would appear with it.
    const auto shown = [&](QWidget* c) { return c->isVisibleTo(&w); };
    // Sales.
    EXPECT_EQ(w.cbShowPrib->text(), QStringLiteral("Расчитать прибыль"));
    EXPECT_TRUE(shown(w.cbTypeDopUSL) && shown(w.LabelDU) && shown(w.cbSkidka) && shown(w.cbProect));
    // The negated "or" passes only when each of the controls is hidden; a single visible one fails
    // it.
    EXPECT_FALSE(shown(w.leTC) || shown(w.lePostavshik) || shown(w.stProect));
    EXPECT_FALSE(w.btnGraph->isEnabled());
    EXPECT_EQ(w.leKA->captionLabel()->text(), QStringLiteral("Покупатель/Группа"));
    // Receipts.
    w.cbVidReport->setCurrentIndex(repsale::Receipts);
    // The same check boxes serve several kinds under other captions. For receipts the profit box
    // means "by dates" and the project box "show the document number", so showPrib and proect in
    // the options must be read together with the kind.
    EXPECT_EQ(w.cbShowPrib->text(), QStringLiteral("Распределить по датам"));
    EXPECT_EQ(w.cbProect->text(), QStringLiteral("Показать номер документа"));
    EXPECT_EQ(w.leKA->captionLabel()->text(), QStringLiteral("Поставщик/Группа"));
    EXPECT_EQ(w.leTC->captionLabel()->text(), QStringLiteral("Тип цен в отчете"));
    EXPECT_TRUE(shown(w.leTC) && shown(w.cbProect));
    EXPECT_FALSE(shown(w.cbSkidka) || shown(w.cbTypeDopUSL) || shown(w.stProect));
    // By dates: ordered by goods may be asked; the documents go.
    w.cbShowPrib->click();
    EXPECT_TRUE(shown(w.cbSkidka));
    EXPECT_EQ(w.cbSkidka->text(), QStringLiteral("Сортировать по товару"));
    EXPECT_FALSE(shown(w.cbProect));
    // click() is used and not setChecked(), because only a click emits clicked() as a user's press
    // would.
    w.cbShowPrib->click();
    EXPECT_FALSE(shown(w.cbSkidka));
    EXPECT_TRUE(shown(w.cbProect));
    // Movement.
    w.cbVidReport->setCurrentIndex(repsale::Movement);
    EXPECT_TRUE(w.btnGraph->isEnabled());
    EXPECT_FALSE(w.leKA->isEnabled());
    EXPECT_TRUE(shown(w.lePostavshik) && shown(w.leTC));
    EXPECT_EQ(w.leTC->captionLabel()->text(), QStringLiteral("Тип цен в остатках"));
    EXPECT_FALSE(shown(w.cbShowPrib) || shown(w.cbProect) || shown(w.cbSkidka) || shown(w.cbTypeDopUSL));
}

TEST_F(PeriodWindowsTest, SalesOptionsExcludeEachOther) {
    Picker picker;
    TfrmRepSale w;
    w.cbShowPrib->click();
    // The newer choice wins: ticking projects unticks profit, and nothing is refused.
    w.cbProect->click();
    EXPECT_FALSE(w.cbShowPrib->isChecked());
    EXPECT_TRUE(w.stProect->isVisibleTo(&w));
    w.cbSkidka->click(); // no project chosen: the projects go
    EXPECT_FALSE(w.cbProect->isChecked());
    w.cbProect->click();
    // The picked id is what lifts the exclusion between projects and discounts, so a real project
    // of the generated data is delivered.
    picker.choose(data.projects[0], QStringLiteral("Магазин"));
    child<QToolButton>(w, "btnSelProect")->click();
    EXPECT_EQ(picker.asked, spr::Proect);
    w.cbSkidka->click(); // with a project both stay
    EXPECT_TRUE(w.cbProect->isChecked() && w.cbSkidka->isChecked());
    EXPECT_EQ(w.options().proectId, data.projects[0]);
    // Removing the project also removes the ground on which both boxes could stay ticked, so the
    // discounts go.
    child<QToolButton>(w, "btnDelProect")->click();
    EXPECT_FALSE(w.cbSkidka->isChecked());
    w.cbShowPrib->click();
    EXPECT_FALSE(w.cbProect->isChecked() || w.cbSkidka->isChecked());

    // A distribution leaves no profit, projects or discounts.
    w.cbTypeDopUSL->setCurrentIndex(repsale::ByBuyers);
    EXPECT_FALSE(w.cbShowPrib->isEnabled() || w.cbProect->isEnabled() || w.cbSkidka->isEnabled());
    // Profit was ticked just above, so this shows that options() drops it once a distribution is
    // chosen.
    EXPECT_FALSE(w.options().showPrib);
    EXPECT_EQ(RepSaleLogic::reportName(w.options()), QStringLiteral("RepSaleKA_F4"));
    w.cbTypeDopUSL->setCurrentIndex(repsale::NoExtra);
    EXPECT_TRUE(w.cbShowPrib->isEnabled());

    // Pickers of groups and of single suppliers.
    picker.choose(-data.kontraGroup(QStringLiteral("Оптовики")), QStringLiteral("Оптовики"));
    child<QToolButton>(w, "btnSelKA")->click();
    // AllowGroups() answers for the select button pressed last: 1 after the buyer's, 0 after the
    // supplier's. It has to be read after the click.
    EXPECT_EQ(w.AllowGroups(), 1);
    EXPECT_EQ(picker.asked, spr::Kontra);
    picker.choose(data.partSupplier.value(data.moves[0].part), QStringLiteral("Поставщик"));
    child<QToolButton>(w, "btnSelPost")->click();
    EXPECT_EQ(w.AllowGroups(), 0);
}

TEST_F(PeriodWindowsTest, ProfitIsNotForLevelTwoNorForTheBanned) {
    {
        // The level is set before the window is made, and the block ends that window's life before
        // the level changes again.
        gUser.Level = 2;
        TfrmRepSale w;
        EXPECT_FALSE(w.cbShowPrib->isEnabled());
        w.cbVidReport->setCurrentIndex(repsale::Receipts);
        EXPECT_TRUE(w.cbShowPrib->isEnabled()); // "by dates" is for everyone
    }
    gUser.Level = 0;
    // An earlier row of this user for the element is removed first, so that the inserted one alone
    // decides. The level is back at 0, which leaves this row as the cause of the ban.
    db::exec(QStringLiteral("DELETE FROM tDefOptions WHERE Id_user=%1 AND Kod_Element=13").arg(gUser.ID));
    db::exec(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (%1, 13, 1)")
                 .arg(gUser.ID));
    test::ReportHook shown;
    TfrmRepSale w;
    w.cbShowPrib->click();
    w.btnSave->click();
    // The banned user still gets a report, but the plain one: after the run the tick is gone and
    // the name is that of sales without profit.
    EXPECT_FALSE(w.cbShowPrib->isChecked());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("RepSaleTMC"));
    EXPECT_EQ(shown.shown()[0].zoom, 74);
}

TEST_F(PeriodWindowsTest, GoodsReportRunsEachKindFromItsButton) {
    test::ReportHook shown;
    test::MessageHook hook;
    // Set before the window is made, which takes its period from these globals. The end is given
    // as midnight of day 40, and options() moves it to 23:59:59 so that the last day counts whole.
    gPerRepSaleBeg = beg();
    gPerRepSaleEnd = beg().addDays(40);
    TfrmRepSale w;
    EXPECT_EQ(w.options().end, QDateTime(beg().date().addDays(40), QTime(23, 59, 59)));
    // One window runs all three kinds in turn, so a setting left over from one kind would show in
    // the next. The hook keeps the reports in this order, which the indexes below rely on.
    for (int kind : {repsale::Sales, repsale::Receipts, repsale::Movement}) {
        w.cbVidReport->setCurrentIndex(kind);
        w.btnSave->click();
    }
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.shown()[0].report->reportName(), QStringLiteral("RepSaleTMC"));
    EXPECT_EQ(shown.shown()[1].report->reportName(), QStringLiteral("RepPostTMC"));
    EXPECT_EQ(shown.shown()[2].report->reportName(), QStringLiteral("RepDVIG_F1"));
    EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("ОТЧЕТ ПО ДВИЖЕНИЮ ТМЦ")));
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(PeriodWindowsTest, ChartAsksForOneGoodsItemThenShowsIt) {
    test::MessageHook hook;
    test::DialogHook dialogs;
    gPerRepSaleBeg = beg();
    gPerRepSaleEnd = end();
    TfrmRepSale w;
    w.cbVidReport->setCurrentIndex(repsale::Movement);
    w.btnGraph->click();
    EXPECT_EQ(hook.last(), QStringLiteral("Необходимо указать товар!"));
    // Goods and warehouse come from the same record, so the pair is sure to belong together and
    // the chart has something to draw.
    w.leTovar->choose(data.real[0].tovar, QStringLiteral("Товар"));
    w.leSklad->choose(data.real[0].sklad, QStringLiteral("Склад 1"));
    QStringList title;
    int bars = 0;
    // Installed before the click that opens the chart. The title and the bar count are copied out
    // while the dialog exists, since it may be gone when the click returns. The cast to a
    // reference throws if some other dialog appears.
    dialogs.answer([&](QDialog& d) {
        auto& chart = dynamic_cast<TfrmDTG&>(d);
        title = chart.titleLines();
        bars = chart.sPrihod->count();
        return int(QDialog::Rejected);
    });
    w.btnGraph->click();
    EXPECT_GT(bars, 0);
    // value() gives an empty string for a missing line, so a short title fails the comparison
    // without reading past the list.
    EXPECT_EQ(title.value(0), QStringLiteral("ДВИЖЕНИЕ ТМЦ: Товар"));
    EXPECT_TRUE(
        title.value(1).startsWith(QStringLiteral("ПЕРИОД: ") + beg().date().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_EQ(title.value(2), QStringLiteral("СКЛАД: Склад 1"));
}

TEST_F(PeriodWindowsTest, SettlementsOptionsExcludeEachOther) {
    Picker picker;
    TfrmRepDDS w;
    const auto shown = [&](QWidget* c) { return c->isVisibleTo(&w); };
    // Every kind and every document at first; the desk only for "Касса" alone.
    EXPECT_TRUE(w.options().kassa && w.options().bank && w.options().tovar);
    for (bool d : w.options().docs)
        EXPECT_TRUE(d);
    EXPECT_FALSE(shown(w.edtKassa) || shown(w.cbGroupKassa));
    w.cbVidDvig->setChecked(1, false);
    w.cbVidDvig->setChecked(2, false);
    // Ticks set from code are followed by the signal by hand, once after both changes, so the
    // window judges the final state: only the first kind is left.
    emit w.cbVidDvig->edited();
    EXPECT_TRUE(shown(w.edtKassa) && shown(w.cbGroupKassa));
    w.cbGroupKassa->click();
    EXPECT_TRUE(RepDDSLogic::splitByDesk(w.options()));
    picker.choose(data.desks[1], QStringLiteral("Касса 2"));
    child<QToolButton>(w, "btnSelKassa")->click();
    EXPECT_EQ(picker.asked, spr::Kassa);
    // Splitting by desk has no meaning once a single desk is picked, so the box is both unticked
    // and hidden.
    EXPECT_FALSE(w.cbGroupKassa->isChecked());
    EXPECT_FALSE(shown(w.cbGroupKassa));
    EXPECT_EQ(w.options().kassaId, data.desks[1]);
    child<QToolButton>(w, "btnDelKassa")->click();
    EXPECT_TRUE(shown(w.cbGroupKassa));
    // Another kind ticked: the desk controls go.
    w.cbGroupKassa->click();
    // The desk split was ticked again just before, so this proves that hiding the box also clears
    // it; a hidden tick would otherwise still reach the options.
    w.cbVidDvig->setChecked(1, true);
    emit w.cbVidDvig->edited();
    EXPECT_FALSE(shown(w.edtKassa) || w.cbGroupKassa->isChecked());

    EXPECT_FALSE(shown(w.cbSvertkaKA));
    w.cbDate->click();
    EXPECT_TRUE(shown(w.cbSvertkaKA));
    w.cbSvertkaKA->click();
    // Both date options are on at this point, and one click must clear the two of them, the
    // dependent one included.
    w.cbDocDvig->click();
    EXPECT_FALSE(w.cbDate->isChecked() || w.cbSvertkaKA->isChecked() || shown(w.cbSvertkaKA));
    w.cbDate->click();
    EXPECT_FALSE(w.cbDocDvig->isChecked());
    w.cbDate->click();
    EXPECT_FALSE(shown(w.cbSvertkaKA));

    // The list behind this button is of contractors, whatever its name suggests: the group comes
    // from kontraGroup, negated to mark it as a group.
    picker.choose(-data.kontraGroup(QStringLiteral("Розница")), QStringLiteral("Розница"));
    child<QToolButton>(w, "btnSelTMC")->click();
    EXPECT_EQ(w.AllowGroups(), 1);
}

TEST_F(PeriodWindowsTest, SettlementsRunAndKeepTheirBalances) {
    test::ReportHook shown;
    test::MessageHook hook;
    // Starting on day 10 leaves ten days, 0 to 9, before the period from which an opening balance
    // can arise.
    gPerRepSaleBeg = beg(10);
    gPerRepSaleEnd = end(40);
    TfrmRepDDS w;
    w.cbDate->click();
    w.btnMakeRep->click();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("Rep_F3"));
    EXPECT_EQ(shown.shown()[0].zoom, 74);
    // The balance kept by the window is compared with one worked out afresh from the same options,
    // so no option may change between the run and this line.
    EXPECT_EQ(w.lastBalances().end, RepDDSLogic::balances(w.options()).end);
    EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("Сальдо на начало периода")));
    for (int i = 0; i < 3; ++i)
        w.cbVidDvig->setChecked(i, false);
    // No edited signal was sent after the ticks were cleared, so the refusal rests on the ticks as
    // they stand when the button is pressed. The report count below stays at 1.
    w.btnMakeRep->click();
    EXPECT_EQ(hook.last(), RepDDSLogic::noMovementKindText());
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(PeriodWindowsTest, ServicesAndDiscountWindowsRunTheirReports) {
    test::ReportHook shown;
    test::MessageHook hook;
    Picker picker;
    gPerRepSaleBeg = beg();
    gPerRepSaleEnd = end();
    TfrmRepUSL usl;
    usl.cbTypeRep->setCurrentIndex(repusl::Production);
    picker.choose(-data.goodsGroup(QStringLiteral("Продукты")), QStringLiteral("Продукты"));
    child<QToolButton>(usl, "btnSelTMC")->click();
    EXPECT_EQ(usl.AllowGroups(), 1);
    // The group served only to check AllowGroups(); it is removed so that the report runs on all
    // goods.
    child<QToolButton>(usl, "btnDelTMC")->click();
    usl.btnSave->click();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.shown()[0].zoom, 100);
    EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("Документы: Производство")));

    TfrmRepSDC sdc;
    const QString card = db::scalar(QStringLiteral("SELECT NumCard FROM tDiskont ORDER BY ID")).toString();
    // MIN(ID) picks the same row as the first one ordered by ID above, so the id and the card
    // number belong together.
    picker.choose(db::scalar(QStringLiteral("SELECT MIN(ID) FROM tDiskont")).toInt(), card);
    child<QToolButton>(sdc, "btnSelDC")->click();
    EXPECT_EQ(picker.asked, spr::Diskont);
    EXPECT_EQ(sdc.options().cardText, card);
    sdc.btnSave->click();
    // The hook outlives both windows, so the services report is the first and this one the second.
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("RepSkidka"));
    EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("Дисконтная карта: ") + card));
    EXPECT_TRUE(hook.texts().isEmpty());
}

TEST_F(PeriodWindowsTest, ThePeriodOfOneReportIsProposedByTheNext) {
    gPerRepSaleBeg = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    gPerRepSaleEnd = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
    TfrmRepSale sale;
    auto* begEdit = child<QDateTimeEdit>(sale, "DT_Beg");
    begEdit->setDate(QDate(2024, 2, 1));
    // Setting the date from code does not emit editingFinished, so it is sent by hand as if the
    // user had left the field. The sale window is still open when the next is made: the period
    // passes on with the edit, not on closing. The start moves from 1 March to 1 February while
    // the end stays at 31 March.
    emit begEdit->editingFinished();
    TfrmRepUSL usl;
    EXPECT_EQ(usl.options().beg, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_EQ(usl.options().end, QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
}

// The main window opens each report from its menu, once.
class PeriodReportsMenu : public test::MainWindowTest {
protected:
    // Adds the report windows to those the base fixture registers, so that the menu items have
    // something to open.
    void registerLibraries() override {
        MainWindowTest::registerLibraries();
        reports::registerWindows();
    }
};

TEST_F(PeriodReportsMenu, EveryReportOpensFromItsMenuItemAndComesForward) {
    // All rights are granted first, so a disabled item in the loop cannot be blamed on a missing
    // permission.
    gRightsReport.fill(true);
    const struct {
        const char* item;
        const char* title;
    } items[] = {{"N_RepSale", "Отчет по движению ТМЦ"},
                 {"N_RepUSL", "Отчет по услугам"},
                 {"N_RepSkidki", "Отчет по скидкам"},
                 {"N_DDS", "Взаиморасчеты с контрагентами"}};
    for (const auto& i : items) {
        SCOPED_TRACE(i.item);
        QAction* a = main->action(QString::fromLatin1(i.item));
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isEnabled());
        const int before = windows();
        a->trigger();
        EXPECT_EQ(windows(), before + 1);
        ASSERT_TRUE(active());
        EXPECT_EQ(active()->windowTitle(), QString::fromUtf8(i.title));
        QWidget* first = active();
        // Puts another window in front, so that the second trigger has to bring the report
        // forward. The count is then one report plus one owner, before + 2.
        openOwner();
        a->trigger();
        EXPECT_EQ(windows(), before + 2); // the owner, not a second report
        EXPECT_EQ(active(), first);
    }
    // Without the permission the dispatcher refuses, whatever asks.
    gRightsReport[reportRight::Settlements] = false;
    // The reports opened above are closed first, so that the request below asks for a new window
    // and cannot be met by bringing an old one forward.
    for (QWidget* w : main->childForms())
        ui::closeMdiWindow(w);
    settle();
    EXPECT_FALSE(shell::gOpenDoc(form::RepDDS, 0, {}, 0, 0));
    EXPECT_EQ(hook.last(), restrictedText());
}

} // namespace
