// Stock snapshots, quantities, the goods lookup and settlement balances.
#include "tests/fixtures/PostingFixture.h"
#include "tests/fixtures/StatementPlans.h"

#include "core/db/Query.h"
#include "core/services/EventLog.h"
#include "core/stock/StockQueries.h"

#include <QRegularExpression>

#include <functional>

namespace lv::test {
namespace {

class StockTest : public PostingTest {
protected:
    int snapshotRows(int code) {
        return scalarInt(QStringLiteral("SELECT COUNT(*) FROM tOstTMP WHERE kod=%1").arg(code));
    }
    std::vector<QVariantMap> snapshot(int code) {
        return select(
            QStringLiteral("SELECT num_part, id_sklad, id_tovar, kolvo, cena, summa FROM tOstTMP WHERE kod=%1 "
                           "ORDER BY id_tovar, id_sklad, num_part")
                .arg(code));
    }
};

TEST_F(StockTest, SnapshotKeepsOnlyBatchesWithStock) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 3}}));
    mustPost(kind::Spisan, b.writeOff(day(2), w1, {{goods, 10}}));
    EXPECT_EQ(FillOstTMP(0, goods, day(9)), 0);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tOstTMP")), 0);

    mustPost(kind::Prichod, b.receipt(day(3), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 4}}));
    mustPost(kind::Spisan, b.writeOff(day(4), w1, {{goods, 4}}));
    mustPost(kind::Spisan, b.writeOff(day(6), w1, {{goods, 1}})); // after the snapshot's moment
    const int code = FillOstTMP(w1, goods, day(5));
    ASSERT_NE(code, 0);
    EXPECT_EQ(snapshot(code), (std::vector<QVariantMap>{{{"num_part", 4},
                                                         {"id_sklad", w1},
                                                         {"id_tovar", goods},
                                                         {"kolvo", 6.0},
                                                         {"cena", 10.0},
                                                         {"summa", 60.0}}}));
    EXPECT_EQ(FillOstTMP(w2, goods, day(5)), 0);
    const int again = FillOstTMP(-1, 0, day(9));
    EXPECT_NE(again, code);
    EXPECT_EQ(snapshotRows(again), 1);
    EXPECT_EQ(snapshotRows(code), 1); // earlier snapshots stay for their readers
}

// The snapshot is the goods-movement register's answer at any moment, also
// where the balance register says otherwise: rows written to one register
// alone (as the query editor may write them) count in the snapshot when
// they are movements, and not when they are the balance register's.
TEST_F(StockTest, SnapshotIsTheMovementsAnswerWhereTheRegistersPart) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}}));
    goodsRow("tRegDvigTMC", 0, 6, w1, goods, 5, 10, day(3));   // a movement the balance register lacks
    goodsRow("tRegDvigToROL", 0, 7, w1, goods, 7, 10, day(3)); // a balance no movement made
    goodsRow("tRegDvigTMC", 0, 5, w1, goods, -2, 10, day(6));  // a movement after the earlier moment
    const struct {
        QDateTime at;
        std::vector<std::pair<int, double>> batches; // batch, quantity
    } cases[] = {
        {day(2), {{5, 10}}},
        {day(4), {{5, 10}, {6, 5}}},
        {day(9), {{5, 8}, {6, 5}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.at.toString().toStdString());
        const int code = FillOstTMP(w1, goods, t.at);
        std::vector<std::pair<int, double>> batches;
        for (const QVariantMap& row : snapshot(code))
            batches.emplace_back(row.value(QStringLiteral("num_part")).toInt(),
                                 row.value(QStringLiteral("kolvo")).toDouble());
        EXPECT_EQ(batches, t.batches);
    }
}

// The snapshot takes the movements before its moment, to the millisecond,
// however far back the moment lies, and follows the register's rows as
// they are changed and removed.
TEST_F(StockTest, SnapshotTakesTheMovementsBeforeItsMomentToTheMillisecond) {
    const QDateTime at = day(5);
    goodsRow("tRegDvigTMC", 0, 5, w1, goods, 10, 10, day(1));
    goodsRow("tRegDvigTMC", 0, 5, w1, goods, -1, 10, at.addMSecs(-1)); // the last millisecond before
    goodsRow("tRegDvigTMC", 0, 5, w1, goods, -2, 10, at);              // the moment itself: after
    goodsRow("tRegDvigTMC", 0, 6, w1, goods, 4, 10, day(3));
    const auto batches = [&](const QDateTime& when) {
        std::vector<std::pair<int, double>> out; // batch, quantity
        const int code = FillOstTMP(w1, goods, when);
        for (const QVariantMap& row : snapshot(code))
            out.emplace_back(row.value(QStringLiteral("num_part")).toInt(),
                             row.value(QStringLiteral("kolvo")).toDouble());
        return out;
    };
    const auto run = [&](const char* sql) { return [this, sql] { db::exec(QString::fromLatin1(sql), {}, c()); }; };
    const struct {
        const char* name;
        std::function<void()> change; // on the register before the snapshot; empty: none
        QDateTime when;
        std::vector<std::pair<int, double>> batches;
    } cases[] = {
        {"AtTheMoment", {}, at, {{5, 9}, {6, 4}}},
        {"AMillisecondLater", {}, at.addMSecs(1), {{5, 7}, {6, 4}}},
        {"BeforeAnyMovement", {}, day(1), {}},
        {"BetweenTheReceipts", {}, day(2), {{5, 10}}},
        {"ARowChanged", run("UPDATE tRegDvigTMC SET kolvo=3, summa=30 WHERE num_part=6"), at, {{5, 9}, {6, 3}}},
        {"ARowRemoved", run("DELETE FROM tRegDvigTMC WHERE num_part=6"), at, {{5, 9}}},
        // A batch that holds nothing now keeps no balance: what it held at
        // the moment is what moved after it, turned.
        {"ABatchEmptiedAfterTheMoment",
         [&] { goodsRow("tRegDvigTMC", 0, 5, w1, goods, -7, 10, day(7)); },
         at,
         {{5, 9}}},
        {"TheEmptiedBatchAfterItsLastMovement", {}, day(8), {}},
        {"ABatchThatMovedOnlyAfterTheMoment",
         [&] { goodsRow("tRegDvigTMC", 0, 8, w1, goods, 3, 10, day(7)); },
         at,
         {{5, 9}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        if (t.change)
            t.change();
        EXPECT_EQ(batches(t.when), t.batches);
    }
}

// On the file the snapshot groups the kept balances with the movements
// after its moment, those read along the register's index by date: a join
// of the two scanned the movements' sums again for every kept balance
// (seconds for a moment half a year back in a shop of ten years).
TEST_F(StockTest, TheSnapshotReadsTheMovementsAfterItsMomentOnceOnTheFile) {
    LV_FILE_ONLY(); // SQLite's own plans
    openingStock(1, w1, goods, 5, 10);
    StatementLog log(db::current(), [](const char* sql) { return qstrncmp(sql, "INSERT INTO tOstTMP", 19) == 0; });
    ASSERT_NE(FillOstTMP(0, 0, day(5)), 0);
    const QStringList plans = log.plans();
    ASSERT_EQ(plans.size(), 1);
    EXPECT_TRUE(plans[0].contains(QStringLiteral("SEARCH B USING INDEX ix_tRegDvigTMC_dt_record"))) << plans[0].toStdString();
    EXPECT_FALSE(plans[0].contains(QStringLiteral("JOIN"))) << plans[0].toStdString();
}

TEST_F(StockTest, SnapshotOfAGroupTakesItsSubGroups) {
    const int g1 = b.goodsGroup(QStringLiteral("Мебель"));
    const int g2 = b.goodsGroup(QStringLiteral("Стулья"), g1);
    const int g3 = b.goodsGroup(QStringLiteral("Деревянные"), g2);
    const int g4 = b.goodsGroup(QStringLiteral("Дуб"), g3);
    const int g5 = b.goodsGroup(QStringLiteral("Морёный"), g4);
    std::map<int, int> inGroup;
    for (int g : {g1, g2, g3, g4, g5}) {
        inGroup[g] = b.goods(QStringLiteral("Товар %1").arg(g), {{"ParentID", g}});
        openingStock(1, w1, inGroup[g], 1, 10);
    }
    const auto goodsOf = [&](int code) {
        std::vector<int> ids;
        for (const QVariantMap& r : snapshot(code))
            ids.push_back(r["id_tovar"].toInt());
        return ids;
    };
    EXPECT_EQ(goodsOf(FillOstTMP(0, -g3, day(5))), (std::vector<int>{inGroup[g3], inGroup[g4], inGroup[g5]}));
    EXPECT_EQ(goodsOf(FillOstTMP(0, -g5, day(5))), (std::vector<int>{inGroup[g5]}));
    EXPECT_EQ(goodsOf(FillOstTMP(0, -g1, day(5))).size(), 5u);
    EXPECT_EQ(goodsOf(FillOstTMP(0, -999, day(5))).size(), 5u); // no such group: no filter
}

TEST_F(StockTest, QuantitiesOnAMoment) {
    EXPECT_EQ(GetStockQty(0, 0, day(9)), 0);
    EXPECT_EQ(GetReservedQty(0, day(9)), 0);
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}));
    mustPost(kind::Prichod, b.receipt(day(2), w2, supplier, {{goods, 2.5, 10}}));
    mustPost(kind::Reserv, b.reserve(day(3), w1, buyer, {{goods, 4, 15}}));
    mustPost(kind::Reserv, b.reserve(day(4), w2, buyer, {{goods, 1, 15}}));
    EXPECT_DOUBLE_EQ(GetStockQty(goods, 0, day(9)), 12.5);
    EXPECT_DOUBLE_EQ(GetStockQty(goods, w2, day(9)), 2.5);
    EXPECT_DOUBLE_EQ(GetStockQty(goods, 0, day(1, 12)), 10);
    EXPECT_DOUBLE_EQ(GetReservedQty(goods, day(9)), 5);
    EXPECT_DOUBLE_EQ(GetReservedQty(goods, day(3, 12)), 4);
}

TEST_F(StockTest, LookupByCodeArticleOrBarcode) {
    const int zero = b.goods(QStringLiteral("Без кода"), {{"kod", 0}});
    const int coded =
        b.goods(QStringLiteral("Клей"),
                {{"kod", 12}, {"artikul", QStringLiteral("КЛ-12")}, {"shtrich", QStringLiteral("4600000000012")}});
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{coded, 7, 10}}));
    mustPost(kind::Reserv, b.reserve(day(2), w1, buyer, {{coded, 2, 15}}));

    TTovarLookup r;
    FindTovarByCode(QStringLiteral("12a"), 0, r, day(5));
    EXPECT_EQ(r.ID, zero);
    FindTovarByCode(QStringLiteral("12"), 0, r, day(5));
    EXPECT_EQ(r.ID, coded);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.name, QStringLiteral("Клей"));
    EXPECT_DOUBLE_EQ(r.stock, 7);
    EXPECT_DOUBLE_EQ(r.reserved, 2);
    r = {};
    FindTovarByCode(QStringLiteral("кл-12"), 1, r, day(5));
    EXPECT_EQ(r.ID, coded);
    r = {};
    FindTovarByCode(QStringLiteral("4600000000012"), 2, r, day(5));
    EXPECT_EQ(r.ID, coded);

    // A barcode of a produced item.
    const int order = b.productionOrder(day(2), w1, w1);
    const int item =
        b.orderItem(order, productBase, QStringLiteral("Табурет"), 2, {{"shtrich", QStringLiteral("2900000000017")}});
    b.orderMaterial(order, item, coded, 1);
    mustPost(kind::ZakPro, order);
    FindTovarByCode(QStringLiteral("2900000000017"), 2, r, day(5));
    EXPECT_EQ(r.ID, item);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.name, QStringLiteral("Табурет"));
    EXPECT_DOUBLE_EQ(r.stock, 2);
    EXPECT_DOUBLE_EQ(r.reserved, 0);

    // Not found: ID -1, the rest as it was.
    FindTovarByCode(QStringLiteral("0000"), 2, r, day(5));
    EXPECT_EQ(r.ID, -1);
    EXPECT_EQ(r.name, QStringLiteral("Табурет"));
    FindTovarByCode(QStringLiteral("2900000000017"), 1, r, day(5));
    EXPECT_EQ(r.ID, -1);
}

TEST_F(StockTest, CounterpartyBalances) {
    const int top = b.counterpartyGroup(QStringLiteral("Поставщики"));
    const int sub = b.counterpartyGroup(QStringLiteral("Местные"), top);
    const int first = b.counterparty(QStringLiteral("Лесопилка"), top);
    const int second = b.counterparty(QStringLiteral("Столярка"), sub);
    mustPost(kind::Prichod, b.receipt(day(1), w1, first, {{goods, 100, 10}}, {{"SumOplata", 400.0}, {"id_kassa", 2}}));
    mustPost(kind::Prichod, b.receipt(day(2), w1, second, {{goods, 10, 5}}));
    mustPost(kind::VipBank, b.bankLine(day(3), second, 20, 1));

    EXPECT_DOUBLE_EQ(GetSaldoKA(first, -2, false, day(9)), 600);
    EXPECT_DOUBLE_EQ(GetSaldoKA(first, 0, false, day(9)), 1000);
    EXPECT_DOUBLE_EQ(GetSaldoKA(first, -1, false, day(9)), 0);
    EXPECT_DOUBLE_EQ(GetSaldoKA(first, 2, false, day(9)), -400);
    EXPECT_DOUBLE_EQ(GetSaldoKA(first, 7, false, day(9)), 0);
    EXPECT_DOUBLE_EQ(GetSaldoKA(first, 7, true, day(9)), -400); // every cash desk
    EXPECT_DOUBLE_EQ(GetSaldoKA(first, 0, true, day(9)), 600);  // no place limit
    EXPECT_DOUBLE_EQ(GetSaldoKA(second, -2, false, day(9)), 30);
    EXPECT_DOUBLE_EQ(GetSaldoKA(-sub, -2, false, day(9)), 30);
    EXPECT_DOUBLE_EQ(GetSaldoKA(-top, -2, false, day(9)), 630);
    EXPECT_DOUBLE_EQ(GetSaldoKA(0, -2, false, day(9)), 630);
    EXPECT_DOUBLE_EQ(GetSaldoKA(0, -2, false, day(2, 12)), 650);
    EXPECT_DOUBLE_EQ(GetSaldoKA(buyer, -2, false, day(9)), 0);
}

// Balances are sums of one column over one element up to a moment, and the
// last movement is the greatest of one column: each is read from its
// register's index alone, whatever the filter, so that it costs the same on a
// register of a million rows.
TEST_F(StockTest, BalancesAreReadFromTheIndexAlone) {
    LV_FILE_ONLY(); // SQLite's own plans
    const int top = b.counterpartyGroup(QStringLiteral("Все"));
    // Reads of a register; the group lookups beside them are not at issue.
    StatementLog log(db::current(), [](const char* sql) {
        return qstrncmp(sql, "SELECT", 6) == 0 && (strstr(sql, "FROM tReg") || strstr(sql, "FROM tPRMReg"));
    });
    GetSaldoKA(supplier, -2, false, day(9));
    GetSaldoKA(supplier, -1, false, day(9));
    GetSaldoKA(supplier, 7, true, day(9));
    GetSaldoKA(-top, 0, false, day(9));
    GetSaldoKA(0, -2, false, day(9));
    GetStockQty(goods, w1, day(9));
    GetStockQty(goods, 0, day(9));
    GetReservedQty(goods, day(9));
    GetProductQty(goods, w1, day(9));
    GetProductQty(goods, 0, day(9));
    GetLastMoveDate();
    const QStringList plans = log.plans();
    EXPECT_EQ(plans.size(), 11);
    for (const QString& plan : plans) {
        EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX ix_tReg")) ||
                    plan.contains(QStringLiteral("COVERING INDEX ix_tPRMReg")))
            << plan.toStdString();
        // The goods' stock adds their batches' kept balances, a row a batch,
        // found by their key.
        QString rest = plan;
        rest.remove(QRegularExpression(QStringLiteral("SEARCH \\w+ USING INDEX ix_tOstPart_\\w+ \\(id_tovar=\\?( AND "
                                                      "id_sklad=\\?)?\\)")));
        EXPECT_FALSE(rest.contains(QStringLiteral(" USING INDEX "))) << plan.toStdString();
    }
}

} // namespace
} // namespace lv::test
