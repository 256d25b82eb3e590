// The production report over a small posted fixture: two orders made of
// nails bought at two batch prices, a board and a service, their items sold
// to two buyers of two projects and one of them returned.
#include "core/app/AplConf.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "platform/SelectionEdit.h"
#include "reports/RepProdLogic.h"
#include "reports/UnitRepProd.h"
#include "tests/fixtures/PostingFixture.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/reports/PeriodTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace lv;
using namespace lv::reports;
using namespace lv::reports::repprod;
using lv::test::day;

namespace {

class RepProdTest : public test::PostingTest {
protected:
    int board = 0, wholesale = 0, retail = 0, p1 = 0, p2 = 0, buyer2 = 0;
    int orderA = 0, orderB = 0, itemA = 0, itemB = 0, saleA = 0, saleB = 0, ret = 0;

    void SetUp() override {
        test::installReportProject(QStringLiteral("RepProizvod.html"));
        board = b.goods(QStringLiteral("Доска"));
        wholesale = b.priceType(QStringLiteral("Оптовая"));
        retail = b.priceType(QStringLiteral("Розничная"));
        p1 = b.project(QStringLiteral("Мебель"));
        p2 = b.project(QStringLiteral("Ремонт"));
        buyer2 = b.counterparty(QStringLiteral("Второй покупатель"));
        b.price(goods, wholesale, day(1, 0), 5);
        b.price(board, wholesale, day(1, 0), 60);
        b.price(service, retail, day(1, 0), 100);
        // Nails at two batch prices.
        mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 100, 2}}));
        mustPost(kind::Prichod, b.receipt(day(2), w1, supplier, {{goods, 100, 3}, {board, 10, 50}}));

        // Two stools of 10 nails, a board and a delivery each, for project 1.
        orderA = b.productionOrder(day(3), w1, w2, {{"id_proect", p1}});
        itemA =
            b.orderItem(orderA, productBase, QStringLiteral("Табурет"), 2,
                        {{"cena", 500.0}, {"summa", 1000.0}, {"id_type_cena", retail}, {"str_dop_info", "40 x 40"}});
        b.orderMaterial(orderA, itemA, goods, 10);
        b.orderMaterial(orderA, itemA, board, 1);
        b.orderMaterial(orderA, itemA, service, 1);
        mustPost(kind::ZakPro, orderA);
        // One box of 150 nails (the rest of the first batch and some of the
        // second), for project 2.
        orderB = b.productionOrder(day(4), w1, w2, {{"id_proect", p2}});
        itemB = b.orderItem(orderB, productBase, QStringLiteral("Ящик"), 1, {{"cena", 800.0}, {"summa", 800.0}});
        b.orderMaterial(orderB, itemB, goods, 150);
        mustPost(kind::ZakPro, orderB);

        // Both stools sold in project 1, the box to the second buyer in
        // project 2, one stool returned under project 2.
        saleA = b.sale(day(5), w2, buyer, {{itemA, 2, 600, 0, 1}}, {{"id_proect", p1}, {"id_sklad_gp", w2}});
        mustPost(kind::Raschod, saleA);
        saleB = b.sale(day(5, 12), w2, buyer2, {{itemB, 1, 900, 0, 1}}, {{"id_proect", p2}, {"id_sklad_gp", w2}});
        mustPost(kind::Raschod, saleB);
        ret = b.returnFromBuyer(day(6), w2, buyer, {{itemA, 1, 600, 0, 1}}, {{"id_proect", p2}});
        mustPost(kind::Vozwrat, ret);
    }

    static RepProdOptions period(int page, int type = Made) {
        RepProdOptions o;
        o.page = page;
        o.type = type;
        o.beg = day(1, 0);
        o.end = QDateTime(day(31).date(), QTime(23, 59, 59));
        o.priceTypeText = QStringLiteral("По себестоимости материалов");
        o.proectText = o.kaText = o.skladText = QStringLiteral("По всем");
        return o;
    }

    static double sum(const ui::ReportProject& rep, const char* column) {
        return test::columnSum(rep, QStringLiteral("RvDSMaster"), QString::fromLatin1(column));
    }
    static int rows(const ui::ReportProject& rep) { return rep.data().rowCount(QStringLiteral("RvDSMaster")); }

    int ostTmpRows() { return scalarInt(QStringLiteral("SELECT COUNT(*) FROM tOstTMP")); }
};

TEST_F(RepProdTest, MadeGoodsCarryTheirMaterialAndServiceCost) {
    struct Case {
        const char* what;
        int priceType;
        int proect;
        int rows;
        double summa, sumMat, sumUsl;
    };
    // At cost: a stool's materials cost 10×2 + 50 = 70, the box's 80×2 + 70×3
    // = 370. At the wholesale type: 10×5 + 60 = 110 and 150×5 = 750. The
    // delivery is priced at the stool's own (retail) type: 100 a stool.
    const Case cases[] = {
        {"at cost", 0, 0, 2, 1800, 2 * 70 + 370, 200},
        {"at a price type", wholesale, 0, 2, 1800, 2 * 110 + 750, 200},
        {"one project", 0, p2, 1, 800, 370, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepProdOptions o = period(Production);
        o.priceType = c.priceType;
        o.proect = c.proect;
        auto rep = RepProdLogic::report(o);
        EXPECT_EQ(rep->reportName(), QStringLiteral("RepPRO_F3"));
        EXPECT_EQ(rows(*rep), c.rows);
        EXPECT_NEAR(sum(*rep, "Summa"), c.summa, 1e-6);
        EXPECT_NEAR(sum(*rep, "SumMat"), c.sumMat, 1e-6);
        EXPECT_NEAR(sum(*rep, "SumUsl"), c.sumUsl, 1e-6);
    }
    // The cost at cost equals what the posting took out of stock.
    const double taken =
        db::scalar(QStringLiteral("SELECT -SUM(kolvo*cena) FROM tRegDvigTMC WHERE kod_vid_doc=%1").arg(kind::ZakPro))
            .toDouble();
    EXPECT_NEAR(sum(*RepProdLogic::report(period(Production)), "SumMat"), taken, 1e-6);

    RepProdOptions o = period(Production);
    o.showParams = true;
    const QString text = RepProdLogic::report(o)->render()->plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Табурет")) && text.contains(QStringLiteral("40 x 40")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 800,00"))) << text.toStdString();
    o.showParams = false;
    EXPECT_FALSE(RepProdLogic::report(o)->render()->plainText().contains(QStringLiteral("40 x 40")));
}

TEST_F(RepProdTest, MaterialsOncePerPriceAndNoStagedRowLeft) {
    auto atCost = RepProdLogic::report(period(Production, Materials));
    EXPECT_EQ(atCost->reportName(), QStringLiteral("MatPRO_F4"));
    // Nails at their two batch prices, the board once; the service is no stock.
    EXPECT_EQ(test::sumsBy(*atCost, QStringLiteral("RvDSMaster"), {QStringLiteral("name"), QStringLiteral("cena")},
                           QStringLiteral("kolvo")),
              (QHash<QString, double>{{QStringLiteral("Гвозди|2"), 100},
                                      {QStringLiteral("Гвозди|3"), 70},
                                      {QStringLiteral("Доска|50"), 2}}));
    EXPECT_NEAR(sum(*atCost, "summa"), 510, 1e-6);

    // An old snapshot of another run keeps its rows.
    db::exec(QStringLiteral("INSERT INTO tOstTMP (kod, num_part, id_sklad, id_tovar, kolvo, cena) "
                            "VALUES (7, 1, 1, %1, 1, 1)")
                 .arg(goods));
    RepProdOptions o = period(Production, Materials);
    o.priceType = wholesale;
    auto priced = RepProdLogic::report(o);
    EXPECT_EQ(test::sumsBy(*priced, QStringLiteral("RvDSMaster"), {QStringLiteral("name"), QStringLiteral("cena")},
                           QStringLiteral("summa")),
              (QHash<QString, double>{{QStringLiteral("Гвозди|5"), 850}, {QStringLiteral("Доска|60"), 120}}));
    EXPECT_EQ(ostTmpRows(), 1);

    // A material without a price of the type gets none, and a project narrows.
    o.priceType = retail;
    o.proect = p2;
    auto unpriced = RepProdLogic::report(o);
    ASSERT_EQ(rows(*unpriced), 1);
    EXPECT_TRUE(test::rowsOf(*unpriced, QStringLiteral("RvDSMaster")).rows[0][3].isNull());
    EXPECT_EQ(ostTmpRows(), 1);
}

TEST_F(RepProdTest, SalesJoinEachRowToItsOwnDocument) {
    // The sale and the return share their ID in their own tables: a return
    // read as a sale would land under the sale's project.
    ASSERT_EQ(saleA, ret);
    struct Case {
        const char* what;
        int ka;
        int proect;
        int rows;
        double kolvo, summa;
    };
    const Case cases[] = {
        {"every sale and return", 0, 0, 3, 2, 1200 + 900 - 600},
        {"project 1", 0, p1, 1, 2, 1200},
        {"project 2", 0, p2, 2, 0, 900 - 600},
        {"the first buyer", buyer, 0, 2, 1, 600},
        {"the first buyer in project 1", buyer, p1, 1, 2, 1200},
        {"the second buyer in project 1", buyer2, p1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepProdOptions o = period(Sales);
        o.ka = c.ka;
        o.proect = c.proect;
        auto rep = RepProdLogic::report(o);
        EXPECT_EQ(rep->reportName(), QStringLiteral("RepRealProd"));
        EXPECT_EQ(rows(*rep), c.rows);
        EXPECT_NEAR(sum(*rep, "kolvo"), c.kolvo, 1e-6);
        EXPECT_NEAR(sum(*rep, "Summa"), c.summa, 1e-6);
    }
    // The cost recorded with the sales: 2 stools and a box sold, a stool back.
    const double recorded = db::scalar(QStringLiteral("SELECT SUM(kolvo*cena_sebest) FROM tPRMRegRealProd")).toDouble();
    EXPECT_NEAR(sum(*RepProdLogic::report(period(Sales)), "SumMat"), recorded, 1e-6);
    EXPECT_NEAR(recorded, 2 * 70 + 370 - 70, 1e-6);
}

TEST_F(RepProdTest, StockOfMadeGoodsOnADate) {
    struct Case {
        const char* what;
        QDateTime at;
        int price;
        int sklad;
        int rows;
        double kolvo, summa;
    };
    const Case cases[] = {
        {"before any sale, at sale prices", day(4, 23), SalePrice, 0, 2, 3, 1000 + 800},
        {"after the return, at sale prices", day(10, 23), SalePrice, 0, 1, 1, 500},
        {"after the return, at cost", day(10, 23), CostPrice, 0, 1, 1, 70},
        {"another warehouse", day(10, 23), SalePrice, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepProdOptions o = period(Stock);
        o.stockDate = c.at;
        o.stockPrice = c.price;
        o.sklad = c.sklad < 0 ? w1 : c.sklad;
        auto rep = RepProdLogic::report(o);
        EXPECT_EQ(rep->reportName(), QStringLiteral("RepOST_F2"));
        EXPECT_EQ(rows(*rep), c.rows);
        EXPECT_NEAR(sum(*rep, "kolvo"), c.kolvo, 1e-6);
        EXPECT_NEAR(sum(*rep, "summa"), c.summa, 1e-6);
    }
}

TEST_F(RepProdTest, WindowRunsEachPageForAPeriodEndingToday) {
    // Made late today: a period ending today covers it.
    const int today = b.productionOrder(QDateTime(QDate::currentDate(), QTime(23, 30)), w1, w2);
    const int item = b.orderItem(today, productBase, QStringLiteral("Полка"), 1, {{"cena", 300.0}, {"summa", 300.0}});
    b.orderMaterial(today, item, goods, 1);
    mustPost(kind::ZakPro, today);

    gPerRepSaleBeg = day(1, 0);
    gPerRepSaleEnd = QDateTime(QDate::currentDate(), QTime(0, 0));
    gSelectRepPagePro = Sales;
    test::ReportHook shown;
    {
        auto* window = new TfrmRepProd;
        TfrmRepProd& w = *window;
        EXPECT_EQ(w.PageReport->currentIndex(), Sales);
        EXPECT_EQ(w.DT_End_Pro->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
        w.PageReport->setCurrentIndex(Production);
        w.btnMakeRep->click();
        ASSERT_EQ(shown.count(), 1);
        EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("Полка")));

        // Material consumption shows no parameters; back to production they
        // may be shown again, not ticked.
        w.cbParPro->setChecked(true);
        w.cbTypeRep->setCurrentIndex(Materials);
        EXPECT_FALSE(w.cbParPro->isEnabled() || w.cbParPro->isChecked());
        w.btnMakeRep->click();
        w.cbTypeRep->setCurrentIndex(Made);
        EXPECT_TRUE(w.cbParPro->isEnabled());
        EXPECT_FALSE(w.cbParPro->isChecked());

        w.PageReport->setCurrentIndex(Sales);
        w.btnMakeRep->click();
        w.PageReport->setCurrentIndex(Stock);
        w.btnMakeRep->click();
        ASSERT_EQ(shown.count(), 4);
        EXPECT_TRUE(shown.last().plainText().contains(QStringLiteral("Полка")));
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(gSelectRepPagePro, Stock);
}

TEST_F(RepProdTest, TheMaterialPriceStartsAtReceiptAndClearsToCost) {
    TfrmRepProd w;
    // Both texts mean no price type: the materials at what was recorded.
    EXPECT_EQ(w.leTC_MatPro->text(), QStringLiteral("По поступлению на склад"));
    EXPECT_EQ(w.leTC_MatPro->tag(), 0);
    EXPECT_EQ(w.options().priceTypeText, QStringLiteral("По поступлению на склад"));
    w.leTC_MatPro->clear();
    EXPECT_EQ(w.leTC_MatPro->text(), QStringLiteral("По себестоимости материалов"));
    EXPECT_EQ(w.leTC_Mat->text(), QStringLiteral("По себестоимости материалов"));
}

} // namespace
