// The cost window from the product card: the costing order it works on, the
// two presses of "Выполнить расчет", the costing card, and the costing order
// gone however the window ends.
#include "production/ProductionWindows.h"
#include "production/UnitEditProd.h"
#include "production/UnitParamCalcSeb.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/CostOrder.h"
#include "core/kinds/Kinds.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "refbooks/UnitSelSpr.h"
#include "shell/MainStart.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MainWindowFixture.h"
#include "tests/fixtures/ReportHook.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace lv;
using namespace lv::production;

namespace {

// The data is chosen so that each price type gives its own cost: the product takes one unit of
// nails and one of board, which makes 2 + 50 = 52 at wholesale prices and 3 + 70 = 73 at retail
// ones. A wrong price type or a missing material therefore shows in the sum.
class CostWindow : public test::MainWindowTest {
protected:
    void registerLibraries() override {
        // The base's windows are registered as well as production's, since the tests reach the
        // card through the shell and also use a selection window from the reference books.
        MainWindowTest::registerLibraries();
        production::registerWindows();
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        test::installReportProject(QStringLiteral("RepProizvod.html"));
        wholesale = b.priceType(QStringLiteral("Оптовая"));
        retail = b.priceType(QStringLiteral("Розничная"));
        // CalcIDTC gives the card its costing price type, which is why the cost window opened from
        // it already shows "Оптовая" with nothing chosen by hand.
        product = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}, {"CalcIDTC", wholesale}});
        nails = b.goods(QStringLiteral("Гвозди"));
        board = b.goods(QStringLiteral("Доска"));
        for (int g : {nails, board})
            b.insert(QStringLiteral("tPRMProdTab"), {{"id_product_bas", product}, {"id_tovar", g}, {"kolvoSTR", "1"}});
        // Dated a day back, so that the prices are already in force when a calculation asks for
        // the current ones.
        const QDateTime before = QDateTime::currentDateTime().addDays(-1);
        b.price(nails, wholesale, before, 2);
        b.price(board, wholesale, before, 50);
        b.price(nails, retail, before, 3);
        b.price(board, retail, before, 70);
        // The product's own price takes no part in the cost; it is there to be found on the
        // printed card as "120,00".
        b.price(product, retail, before, 120);
    }

    TfrmEditProd* card() {
        return dynamic_cast<TfrmEditProd*>(shell::gOpenDoc(form::EditProd, product, QStringLiteral("Табурет"), 0, 0));
    }
    int materialRows() { return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakMat")).toInt(); }
    // Counts every row of the three tables, with no filter by order: 2 after a costing order is
    // made (the order and its line), 4 once its two materials are calculated, 0 when it is gone.
    // This holds only while a test has no other production orders.
    int costingRows() {
        int n = 0;
        for (const char* t : {"tPRMDocSakaz", "tPRMDocSakTab", "tPRMDocSakMat"})
            n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt();
        return n;
    }

    int wholesale = 0, retail = 0, product = 0, nails = 0, board = 0;
};

TEST_F(CostWindow, TwoPressesCostTheProductAndLeaveNothingBehind) {
    TfrmEditProd* c = card();
    ASSERT_TRUE(c);
    test::DialogHook dialogs;
    int during = 0;
    // The answer is set before the click that opens the window, because these checks must run
    // while the window is up; `during` carries the row count out to be compared afterwards.
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Параметры расчета себестоимости"));
        EXPECT_EQ(w.stTypeCena->text(), QStringLiteral("Оптовая"));
        EXPECT_FALSE(w.btnPrint->isEnabled());
        // While it exists the costing order is no document anyone lists.
        during = costingRows();
        // The rows do exist at this moment, as `during` shows; it is the realOrderSql condition
        // that keeps the costing order out of the result.
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakaz WHERE %1")
                                 .arg(realOrderSql(QStringLiteral("tPRMDocSakaz"))))
                      .toInt(),
                  0);
        w.btnSelect->click();
        EXPECT_EQ(materialRows(), 2);
        EXPECT_TRUE(w.isVisible() || w.result() != QDialog::Accepted) << "the first press only calculates";
        EXPECT_EQ(w.btnSelect->text(), QStringLiteral("Завершить"));
        EXPECT_TRUE(w.btnPrint->isEnabled());
        EXPECT_DOUBLE_EQ(w.GetCalcPrice(), 52);
        // The same button now ends the window with its result accepted, and only then does the
        // card take over the cost and the price type.
        w.btnSelect->click();
        return w.result();
    });
    c->btnCalcCena->click();
    EXPECT_EQ(during, 2); // the order and its line, no material before the calculation
    EXPECT_EQ(costingRows(), 0);
    EXPECT_EQ(c->cost(), 52);
    EXPECT_EQ(c->costPriceType(), wholesale);
    EXPECT_TRUE(c->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(CostWindow, ClosingWithoutTheCostOrAfterAFailureLeavesNoRow) {
    TfrmEditProd* c = card();
    const double before = c->cost();
    test::DialogHook dialogs;
    // Calculated, then closed by the title bar: no cost, no order.
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        w.btnSelect->click();
        w.reject();
        // Checked inside the answer, before the card's click handler goes on: the order must go
        // with the closing itself, not with some later step of the card.
        EXPECT_EQ(costingRows(), 0) << "gone as soon as the window is closed";
        return w.result();
    });
    c->btnCalcCena->click();
    EXPECT_EQ(costingRows(), 0);
    EXPECT_EQ(c->cost(), before);

    // A calculation that fails: what it wrote goes with the window.
    test::refuseWrites("tFailMat", "tPRMDocSakMat", "INSERT", QStringLiteral("сбой"),
                       QStringLiteral("NEW.id_tovar=%1").arg(board));
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        w.btnSelect->click();
        return int(QDialog::Rejected);
    });
    c->btnCalcCena->click();
    EXPECT_EQ(costingRows(), 0);
    EXPECT_EQ(c->cost(), before);

    // A costing order that cannot be made: said, nothing left, no cost.
    test::refuseWrites("tFailLine", "tPRMDocSakTab", "INSERT", QStringLiteral("сбой"));
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        EXPECT_FALSE(w.btnSelect->isEnabled());
        // Called directly, since click() does nothing on a disabled button: the handler must
        // refuse by itself when there is no costing order.
        w.btnSelectClick();
        EXPECT_NE(w.result(), QDialog::Accepted);
        return int(QDialog::Rejected);
    });
    c->btnCalcCena->click();
    EXPECT_TRUE(hook.texts().contains(QStringLiteral("Ошибка при создании временного параметра!")));
    EXPECT_EQ(costingRows(), 0);
    EXPECT_EQ(c->cost(), before);
}

TEST_F(CostWindow, AnotherPriceTypeNeedsAnotherCalculationAndTheCardPrints) {
    // The window is used here without the card and without being run as a dialog, so the test does
    // the preparation itself: product and price type first, then the order made from them.
    TfrmParamCalcSebest w;
    w.setProduct(product, QStringLiteral("Табурет"));
    w.setPriceType(wholesale, QStringLiteral("Оптовая"));
    w.CreateTempOrder();
    ASSERT_GT(w.costOrder().line, 0);
    w.btnSelect->click();
    EXPECT_DOUBLE_EQ(w.GetCalcPrice(), 52);
    EXPECT_FALSE(w.calculationNeeded());

    // Another price type: the next press calculates again instead of ending.
    test::DialogHook dialogs;
    dialogs.answer([&](QDialog& d) {
        auto& sel = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        // The selection window returns the row its grid stands on, so the grid is moved to the
        // retail type before the choice is confirmed.
        sel.grid()->locateId(retail);
        sel.btnSelectClick();
        return sel.result();
    });
    w.btnSelTC->click();
    EXPECT_EQ(w.stTypeCena->text(), QStringLiteral("Розничная"));
    EXPECT_EQ(w.priceType(), retail);
    EXPECT_TRUE(w.calculationNeeded());
    EXPECT_EQ(w.btnSelect->text(), QStringLiteral("Выполнить расчет"));
    w.btnSelect->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    // 3 + 70 = 73. The new calculation must replace the wholesale materials, not add to them,
    // which would give 52 + 73 = 125.
    EXPECT_DOUBLE_EQ(w.GetCalcPrice(), 73);

    // The card: the materials at today's prices of the chosen type.
    test::ReportHook shown;
    w.btnPrint->click();
    // A fatal check, since last() below needs a report to have been shown.
    ASSERT_EQ(shown.count(), 1);
    const QString text = shown.last().plainText();
    for (const char* s : {"КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА", "Табурет", "Гвозди", "Доска", "73,00", "Розничная", "120,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    // Printing leaves the calculation valid, so this press ends the window instead of calculating
    // again.
    w.btnSelect->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(CostWindow, AFailedCalculationNeverGivesACost) {
    TfrmEditProd* c = card();
    const double before = c->cost();
    // The board cannot be written: every run fails and is rolled back.
    test::refuseWrites("tFailMat", "tPRMDocSakMat", "INSERT", "сбой", QStringLiteral("NEW.id_tovar=%1").arg(board));
    test::DialogHook dialogs;
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        // Two presses, because the second is the one that would end the window if a failed run
        // were taken for a finished one.
        for (int press = 0; press < 2; ++press) {
            w.btnSelect->click();
            EXPECT_NE(w.result(), QDialog::Accepted) << "press " << press;
            EXPECT_TRUE(w.calculationNeeded());
            EXPECT_EQ(w.btnSelect->text(), QStringLiteral("Выполнить расчет"));
            EXPECT_FALSE(w.btnPrint->isEnabled());
        }
        // Mended, the next press calculates.
        test::allowWrites("tFailMat", "tPRMDocSakMat");
        w.btnSelect->click();
        EXPECT_EQ(w.btnSelect->text(), QStringLiteral("Завершить"));
        EXPECT_DOUBLE_EQ(w.GetCalcPrice(), 52);
        // Rejected in spite of a good calculation, so the card must keep its old cost and get no "
        // *" in its title.
        return int(QDialog::Rejected);
    });
    c->btnCalcCena->click();
    EXPECT_TRUE(hook.texts().join(QLatin1Char('|')).contains(QStringLiteral("сбой")))
        << hook.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(c->cost(), before);
    EXPECT_FALSE(c->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(CostWindow, AnOrderLeftByAStoppedProgramGoesAtTheNextExclusiveStart) {
    // Made without a window, so nothing deletes it, just as after a program that stopped midway.
    // The material row is added by hand because createCostOrder writes only the order and its
    // line.
    const CostOrder left = createCostOrder(product, wholesale);
    b.insert(QStringLiteral("tPRMDocSakMat"), {{"id_doc", left.order}, {"id_product", left.line}, {"id_tovar", 1}});
    // A real order stays, whatever its number.
    const int real = b.productionOrder(QDateTime::currentDateTime(), 0, 0, {{"numdoc", 0}});
    b.orderItem(real, product, QStringLiteral("Табурет"), 1);
    shell::clearScratchTables(db::current());
    // The single order and line left are the real ones; the real order has no materials, so that
    // table ends up empty.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakaz")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakTab")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakMat")).toInt(), 0);
}

TEST_F(CostWindow, RenamingReachesTheCostingLineAndNeverARealOrder) {
    const CostOrder costing = createCostOrder(product, wholesale);
    const int real = b.productionOrder(QDateTime::currentDateTime(), 0, 0, {{"numdoc", 7}});
    const int realLine = b.orderItem(real, product, QStringLiteral("Табурет"), 1);
    setCostLineName(costing.line, QStringLiteral("Табурет под заказ"));
    // The function is given only a line's ID, so it has to find out for itself that this line
    // belongs to a real order and leave the name as it was.
    setCostLineName(realLine, QStringLiteral("Чужое имя"));
    const auto nameOf = [](int line) {
        return db::scalar(QStringLiteral("SELECT name_prod FROM tPRMDocSakTab WHERE ID=%1").arg(line)).toString();
    };
    EXPECT_EQ(nameOf(costing.line), QStringLiteral("Табурет под заказ"));
    EXPECT_EQ(nameOf(realLine), QStringLiteral("Табурет"));
}

} // namespace
