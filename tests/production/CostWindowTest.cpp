// The cost window from the product card: the costing order it works on, the
// two presses of "Выполнить расчет", the costing card, and the costing order
// gone however the window ends.
#include "production/ProductionWindows.h"
#include "production/UnitEditProd.h"
#include "production/UnitParamCalcSeb.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/production/CostOrder.h"
#include "core/ui/UnitProgres.h"
#include "core/work/WorkJob.h"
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

// Stands in for the production calculation: each line's materials are its
// product's bill at quantity 1 each, its price their cost at the line's price
// type; `runs` counts the calculations.
class BillCalculation : public WorkJob {
public:
    explicit BillCalculation(QStringList ids) : m_ids(std::move(ids)) {}
    void execute(WorkReporter&) override {
        ++runs;
        for (const QString& id : m_ids) {
            db::exec(QStringLiteral("DELETE FROM tPRMDocSakMat WHERE id_product=%1").arg(id));
            db::exec(QStringLiteral("INSERT INTO tPRMDocSakMat (id_doc, id_product, id_tovar, kolvo, type_calc) "
                                    "SELECT L.id_doc, L.ID, P.id_tovar, 1, 0 FROM tPRMDocSakTab L, tPRMProdTab P "
                                    "WHERE L.ID=%1 AND P.id_product_bas=L.id_product_bas")
                         .arg(id));
            db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET cena=(SELECT COALESCE(SUM(M.kolvo*(SELECT C.Cena FROM "
                                    "tCena C WHERE C.Id_Tovar=M.id_tovar AND C.Id_TypeCen=tPRMDocSakTab.id_type_cena "
                                    "ORDER BY C.DateSet DESC LIMIT 1)),0) FROM tPRMDocSakMat M WHERE "
                                    "M.id_product=tPRMDocSakTab.ID) WHERE ID=%1")
                         .arg(id));
        }
    }
    static inline int runs = 0;

private:
    QStringList m_ids;
};

class CostWindow : public test::MainWindowTest {
protected:
    void registerLibraries() override {
        MainWindowTest::registerLibraries();
        production::registerWindows();
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        test::installReportProject(QStringLiteral("RepProizvod.html"));
        ui::TfrmProgres::setProductionJobFactory(
            [](const QStringList& ids) { return std::make_unique<BillCalculation>(ids); });
        BillCalculation::runs = 0;
        wholesale = b.priceType(QStringLiteral("Оптовая"));
        retail = b.priceType(QStringLiteral("Розничная"));
        product = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}, {"CalcIDTC", wholesale}});
        const int nails = b.goods(QStringLiteral("Гвозди"));
        const int board = b.goods(QStringLiteral("Доска"));
        for (int g : {nails, board})
            b.insert(QStringLiteral("tPRMProdTab"), {{"id_product_bas", product}, {"id_tovar", g}, {"kolvoSTR", "1"}});
        const QDateTime before = QDateTime::currentDateTime().addDays(-1);
        b.price(nails, wholesale, before, 2);
        b.price(board, wholesale, before, 50);
        b.price(nails, retail, before, 3);
        b.price(board, retail, before, 70);
        b.price(product, retail, before, 120);
    }
    void TearDown() override {
        ui::TfrmProgres::setProductionJobFactory({});
        MainWindowTest::TearDown();
    }

    TfrmEditProd* card() {
        return dynamic_cast<TfrmEditProd*>(shell::gOpenDoc(form::EditProd, product, QStringLiteral("Табурет"), 0, 0));
    }
    int costingRows() {
        int n = 0;
        for (const char* t : {"tPRMDocSakaz", "tPRMDocSakTab", "tPRMDocSakMat"})
            n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt();
        return n;
    }

    int wholesale = 0, retail = 0, product = 0;
};

TEST_F(CostWindow, TwoPressesCostTheProductAndLeaveNothingBehind) {
    TfrmEditProd* c = card();
    ASSERT_TRUE(c);
    test::DialogHook dialogs;
    int during = 0;
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Параметры расчета себестоимости"));
        EXPECT_EQ(w.stTypeCena->text(), QStringLiteral("Оптовая"));
        EXPECT_FALSE(w.btnPrint->isEnabled());
        // While it exists the costing order is no document anyone lists.
        during = costingRows();
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakaz WHERE %1")
                                 .arg(realOrderSql(QStringLiteral("tPRMDocSakaz"))))
                      .toInt(),
                  0);
        w.btnSelect->click();
        EXPECT_EQ(BillCalculation::runs, 1);
        EXPECT_TRUE(w.isVisible() || w.result() != QDialog::Accepted) << "the first press only calculates";
        EXPECT_EQ(w.btnSelect->text(), QStringLiteral("Завершить"));
        EXPECT_TRUE(w.btnPrint->isEnabled());
        EXPECT_DOUBLE_EQ(w.GetCalcPrice(), 52);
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
        EXPECT_EQ(costingRows(), 0) << "gone as soon as the window is closed";
        return w.result();
    });
    c->btnCalcCena->click();
    EXPECT_EQ(costingRows(), 0);
    EXPECT_EQ(c->cost(), before);

    // A calculation that fails half way leaves its rows; they go with the window.
    struct Failing : WorkJob {
        void execute(WorkReporter&) override {
            db::exec(
                QStringLiteral("INSERT INTO tPRMDocSakMat (id_doc, id_product, id_tovar, kolvo) SELECT id_doc, ID, "
                               "1, 1 FROM tPRMDocSakTab"));
            throw std::runtime_error("сбой");
        }
    };
    ui::TfrmProgres::setProductionJobFactory([](const QStringList&) { return std::make_unique<Failing>(); });
    dialogs.answer([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmParamCalcSebest&>(d);
        w.btnSelect->click();
        EXPECT_GT(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakMat")).toInt(), 0);
        return int(QDialog::Rejected);
    });
    c->btnCalcCena->click();
    EXPECT_EQ(costingRows(), 0);
}

TEST_F(CostWindow, AnotherPriceTypeNeedsAnotherCalculationAndTheCardPrints) {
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
    EXPECT_EQ(BillCalculation::runs, 2);
    EXPECT_DOUBLE_EQ(w.GetCalcPrice(), 73);

    // The card: the materials at today's prices of the chosen type.
    test::ReportHook shown;
    w.btnPrint->click();
    ASSERT_EQ(shown.count(), 1);
    const QString text = shown.last().plainText();
    for (const char* s : {"КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА", "Табурет", "Гвозди", "Доска", "73,00", "Розничная", "120,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    w.btnSelect->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(CostWindow, AnOrderLeftByAStoppedProgramGoesAtTheNextExclusiveStart) {
    const CostOrder left = createCostOrder(product, wholesale);
    b.insert(QStringLiteral("tPRMDocSakMat"), {{"id_doc", left.order}, {"id_product", left.line}, {"id_tovar", 1}});
    // A real order stays, whatever its number.
    const int real = b.productionOrder(QDateTime::currentDateTime(), 0, 0, {{"numdoc", 0}});
    b.orderItem(real, product, QStringLiteral("Табурет"), 1);
    shell::clearScratchTables(db::current());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakaz")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakTab")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakMat")).toInt(), 0);
}

} // namespace
