// Taking goods out of stock batch by batch: order, splits, shortages and their
// texts, negative and empty batches, comparisons to 4 places.
#include "tests/fixtures/PostingFixture.h"

#include "core/params/ParApl.h"
#include "core/util/Format.h"

namespace lv::test {
namespace {

struct StockRow {
    int part;
    double kolvo;
    double cena;
    double nds = 0;
};

struct Taken {
    int part;
    double kolvo;
    double cena;
    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& t, std::ostream* os) {
    *os << "{part " << t.part << ", " << t.kolvo << " @ " << t.cena << "}";
}

struct WalkCase {
    const char* name;
    int order; // application parameter 16
    std::vector<StockRow> stock;
    double take;
    std::vector<Taken> rows; // the write-off's goods-movement rows when it posts
    const char* error;       // else its text, "%N" the number and "%D" the date
};

void PrintTo(const WalkCase& wc, std::ostream* os) {
    *os << wc.name;
}

const WalkCase kWalks[] = {
    {"LowestBatchFirst", 0, {{3, 5, 10}, {4, 10, 12}}, 7, {{3, -5, 10}, {4, -2, 12}}, nullptr},
    {"HighestBatchFirst", 1, {{3, 5, 10}, {4, 10, 12}}, 7, {{4, -7, 12}}, nullptr},
    {"HighestFirstSplit", 1, {{3, 5, 10}, {4, 3, 12}}, 7, {{4, -3, 12}, {3, -4, 10}}, nullptr},
    {"OneBatchAtTwoPrices", 0, {{3, 2, 10}, {3, 3, 11}}, 4, {{3, -2, 10}, {3, -2, 11}}, nullptr},
    {"ExactlyAll", 0, {{3, 5, 10}, {4, 2, 12}}, 7, {{3, -5, 10}, {4, -2, 12}}, nullptr},
    {"NegativeBatchIsEvenedOut", 0, {{3, -2, 10}, {4, 10, 12}}, 3, {{3, 2, 10}, {4, -5, 12}}, nullptr},
    {"SumsComparedToFourPlaces", 0, {{3, 0.1, 10}, {3, 0.2, 10}}, 0.3, {{3, -0.3, 10}}, nullptr},
    {"ZeroQuantityTakesNothing", 0, {}, 0, {}, nullptr},
    {"Short001",
     0,
     {{3, 5, 10}},
     7,
     {},
     "На складе нет 2 Гвозди!\rСписание ТМЦ №%N от %D не проведен!\rКОД ОШИБКИ: 001"},
    {"Short001Fraction",
     0,
     {{3, 5, 10}},
     5.25,
     {},
     "На складе нет 0,25 Гвозди!\rСписание ТМЦ №%N от %D не проведен!\rКОД ОШИБКИ: 001"},
    {"LastBatchEmptyAfterPartialTake",
     0,
     {{3, 5, 10}, {4, 4, 12}, {4, -4, 12}},
     7,
     {},
     "На складе нет 2 Гвозди!\rСписание ТМЦ №%N от %D не проведен!\rКОД ОШИБКИ: 001"},
    {"NeverMoved002",
     0,
     {},
     1,
     {},
     "На складе нет запрошенного товара!\rТовар: Гвозди\rСписание ТМЦ №%N от %D не проведен!\rКОД ОШИБКИ: 002"},
    {"AllBatchesEmpty003",
     0,
     {{3, 5, 10}, {3, -5, 10}},
     1,
     {},
     "На складе нет запрошенного товара!\rТовар: Гвозди\rСписание ТМЦ №%N от %D не проведен!\rКОД ОШИБКИ: 003"},
};

class BatchWalk : public PostingTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(BatchWalk, WriteOff) {
    const WalkCase& wc = GetParam();
    SetParApl(par::WriteOffOrder, QString::number(wc.order), c());
    for (const StockRow& s : wc.stock)
        openingStock(s.part, w1, goods, s.kolvo, s.cena, s.nds);
    const int id = b.writeOff(day(5), w1, {{goods, wc.take}});

    const bool ok = post(kind::Spisan, id);
    std::vector<Taken> rows;
    for (const QVariantMap& r : select(QStringLiteral("SELECT num_part, kolvo, cena, summa FROM tRegDvigTMC WHERE "
                                                      "kod_vid_doc=3 AND id_doc=%1 ORDER BY ID")
                                           .arg(id))) {
        rows.push_back({r["num_part"].toInt(), r["kolvo"].toDouble(), r["cena"].toDouble()});
        EXPECT_DOUBLE_EQ(r["summa"].toDouble(), r["kolvo"].toDouble() * r["cena"].toDouble());
    }
    if (!wc.error) {
        ASSERT_TRUE(ok) << lastError().toStdString();
        EXPECT_EQ(rows, wc.rows);
    } else {
        EXPECT_FALSE(ok);
        const QString number =
            QString::number(scalarInt(QStringLiteral("SELECT numdoc FROM tDocSpisan WHERE ID=%1").arg(id)));
        EXPECT_EQ(lastError(), QString::fromUtf8(wc.error)
                                   .replace(QLatin1String("%N"), number)
                                   .replace(QLatin1String("%D"), QStringLiteral("05.03.2024")));
        EXPECT_TRUE(rows.empty());
        EXPECT_FALSE(isPosted(kind::Spisan, id));
    }
    EXPECT_EQ(c().transactionDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

TEST_F(PostingTest, LaterLinesSeeWhatEarlierLinesTook) {
    // 0.3 in stock; after a line of 0.1 the batch sums to a hair below 0.2 in
    // binary, which must still cover a line of 0.2.
    openingStock(3, w1, goods, 0.3, 10);
    const int exact = b.writeOff(day(5), w1, {{goods, 0.1}, {goods, 0.2}});
    mustPost(kind::Spisan, exact);
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Spisan, exact),
              (std::vector<double>{-0.1, -0.2}));

    // And once the batch is used up, a third line finds it empty.
    const int more = b.writeOff(day(5), w1, {{goods, 0.0001}});
    EXPECT_FALSE(post(kind::Spisan, more));
    EXPECT_TRUE(lastError().endsWith(QStringLiteral("КОД ОШИБКИ: 003"))) << lastError().toStdString();
}

TEST_F(PostingTest, VatOfABatchIsSharedByQuantity) {
    openingStock(3, w1, goods, 4, 10, 8);  // VAT 2 per unit
    openingStock(4, w1, goods, 10, 12, 5); // VAT 0.5 per unit
    const int id = b.writeOff(day(5), w1, {{goods, 6}});
    mustPost(kind::Spisan, id);
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("NDS_summa"), kind::Spisan, id),
              (std::vector<double>{-8, -1}));
}

TEST_F(PostingTest, ShortageTextsNameTheKind) {
    const int sale = b.sale(day(5), w1, buyer, {{goods, 2, 15}});
    EXPECT_FALSE(post(kind::Raschod, sale));
    EXPECT_EQ(lastError(), QStringLiteral("На складе нет запрошенного товара!\rТовар: Гвозди\rРеализация №1 от "
                                          "05.03.2024 не проведен!\rКОД ОШИБКИ: 002"));
    openingStock(3, w1, goods, 1, 10);
    EXPECT_FALSE(post(kind::Raschod, sale));
    EXPECT_EQ(lastError(),
              QStringLiteral("На складе нет 1 Гвозди!\rРЕАЛИЗАЦИЯ ТМЦ №1 от 05.03.2024 не проведен!\rКОД ОШИБКИ: 001"));

    const int back = b.returnToSupplier(day(5), w2, supplier, {{goods, 1, 10}});
    EXPECT_FALSE(post(kind::VzrPost, back));
    EXPECT_EQ(lastError(), QStringLiteral("На складе нет запрошенного товара!\rТовар: Гвозди\rВозврат ТМЦ поставщику "
                                          "№1 от 05.03.2024 не проведен!\rКОД ОШИБКИ: 002"));
    EXPECT_TRUE(written(kind::VzrPost, back).empty()); // no settlement rows either

    const int move = b.transfer(day(5), w2, w1, {{goods, 1}});
    EXPECT_FALSE(post(kind::Perem, move));
    EXPECT_TRUE(
        lastError().contains(QStringLiteral("\rПеремещение ТМЦ №1 от 05.03.2024 не проведен!\rКОД ОШИБКИ: 002")));

    const int order = b.productionOrder(day(5), w1, w2);
    b.orderMaterial(order, b.orderItem(order, productBase, QStringLiteral("Табурет"), 2), goods, 1);
    EXPECT_FALSE(post(kind::ZakPro, order));
    EXPECT_EQ(lastError(), QStringLiteral("На складе нет 1 Гвозди!\rЗаказ на производство №1 от 05.03.2024 не "
                                          "проведен!\rКОД ОШИБКИ: 001"));
    EXPECT_TRUE(written(kind::ZakPro, order).empty());
}

} // namespace
} // namespace lv::test

namespace lv::test {
namespace {

// A document's batches are read once for all its lines: a second line of
// the same goods must go on from where the first stopped.
TEST_F(PostingTest, LinesOfTheSameGoodsShareTheBatches) {
    SetParApl(par::WriteOffOrder, QStringLiteral("1"), c());
    openingStock(3, w1, goods, 5, 10);
    openingStock(4, w1, goods, 3, 12);
    const int sale = b.sale(day(5), w1, buyer, {{goods, 2, 20}, {goods, 4, 20}});
    mustPost(kind::Raschod, sale);
    EXPECT_EQ(select(QStringLiteral("SELECT num_part, kolvo FROM tRegRealTov ORDER BY ID")),
              (std::vector<QVariantMap>{{{"num_part", 4}, {"kolvo", 2.0}},
                                        {{"num_part", 4}, {"kolvo", 1.0}},
                                        {{"num_part", 3}, {"kolvo", 3.0}}}));

    // Moving goods within one warehouse leaves its batches as they were, so
    // every line finds the same stock.
    SetParApl(par::WriteOffOrder, QStringLiteral("0"), c());
    openingStock(5, w2, goods, 4, 9);
    const int move = b.transfer(day(6), w2, w2, {{goods, 3}, {goods, 3}});
    mustPost(kind::Perem, move);
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Perem, move),
              (std::vector<double>{-3, 3, -3, 3}));
}

// Posting a posted document again takes from its batches what they held
// before its first posting: its own old rows do not count, though the
// batches may be read before those rows are removed. Each document takes a
// batch whole and a part of the next, so counting its old rows would fall
// short or move it to other batches.
TEST_F(PostingTest, APostedDocumentPostedAgainTakesTheSameBatches) {
    // Each takes 7 of the 9 in store at the warehouse w1.
    const auto make = [&](int k) {
        switch (k) {
        case kind::Raschod:
            return b.sale(day(5), w1, buyer, {{goods, 7, 20}});
        case kind::Spisan:
            return b.writeOff(day(5), w1, {{goods, 7}});
        case kind::Perem:
            return b.transfer(day(5), w1, w2, {{goods, 7}});
        default:
            return b.returnToSupplier(day(5), w1, supplier, {{goods, 7, 10}});
        }
    };
    const std::vector<std::pair<const char*, int>> cases = {{"sale", kind::Raschod},
                                                            {"write-off", kind::Spisan},
                                                            {"transfer", kind::Perem},
                                                            {"return to supplier", kind::VzrPost}};
    for (const auto& [name, k] : cases) {
        SCOPED_TRACE(name);
        db::exec(QStringLiteral("DELETE FROM tRegDvigTMC"), {}, c());
        db::exec(QStringLiteral("DELETE FROM tRegDvigToROL"), {}, c());
        openingStock(3, w1, goods, 5, 10);
        openingStock(4, w1, goods, 4, 12);
        const int id = make(k);
        mustPost(k, id);
        const auto first = written(k, id);
        const auto parts = values(QStringLiteral("tRegDvigToROL"), QStringLiteral("num_part"), k, id);
        mustPost(k, id);
        EXPECT_EQ(written(k, id), first);
        EXPECT_EQ(values(QStringLiteral("tRegDvigToROL"), QStringLiteral("num_part"), k, id), parts);
        const QString left = QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigToROL WHERE id_sklad=%1").arg(w1);
        EXPECT_DOUBLE_EQ(db::scalar(left, {}, c()).toDouble(), 2);
    }
}

} // namespace
} // namespace lv::test
