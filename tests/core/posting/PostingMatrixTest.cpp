// Every posting kind writes exactly its registers with their signs, and
// unposting takes every row away again.
#include "tests/fixtures/PostingFixture.h"

#include <functional>

namespace lv::test {
namespace {

using Expected = std::map<QString, std::vector<double>>;

// What a case builds its document from.
struct World {
    Builder& b;
    // Filled by position from the braced list that ends world(). All of these are int, so a
    // changed order here would still compile and quietly swap ids.
    int w1, w2, supplier, buyer, goods, service, productBase, item, sale0;
};

// One row of the table. make only creates the document and returns its id; the test body posts it
// under kind, so a document already posted by make would spoil the check.
struct MatrixCase {
    const char* name;
    int kind;
    std::function<int(World&)> make;
    Expected expected; // register -> quantities (sums for settlements) in the order written
};

// Later than the documents of world(), which fall on days 1 and 2, so a case that takes goods or
// an item finds them in stock.
const QDateTime at = day(3);

const MatrixCase kCases[] = {
    {"Receipt",
     kind::Prichod,
     [](World& w) {
         // 5*10 for the goods plus 1*100 for the service gives the settlement row 150, and the 20
         // paid follows as a second row with the opposite sign. The service adds nothing to the
         // two stock registers.
         return w.b.receipt(at, w.w1, w.supplier, {{w.goods, 5, 10}, {w.service, 1, 100}}, {{"SumOplata", 20.0}});
     },
     {{"tRegDvigTMC", {5}}, {"tRegDvigToROL", {5}}, {"tRegDvigBabos", {150, -20}}}},
    {"Transfer",
     kind::Perem,
     [](World& w) {
         return w.b.transfer(at, w.w1, w.w2, {{w.goods, 3}});
     },
     {{"tRegDvigTMC", {-3, 3}}, {"tRegDvigToROL", {-3, 3}}}},
    {"WriteOff",
     kind::Spisan,
     [](World& w) {
         return w.b.writeOff(at, w.w1, {{w.goods, 2}});
     },
     {{"tRegDvigTMC", {-2}}, {"tRegDvigToROL", {-2}}}},
    {"Sale",
     kind::Raschod,
     [](World& w) {
         // Goods, service and item each go to registers of their own. The total is 2*15 + 50 + 40
         // = 120, written as -120 and followed by the payment of 30.
         return w.b.sale(at, w.w1, w.buyer, {{w.goods, 2, 15}, {w.service, 1, 50}, {w.item, 1, 40, 0, 1}},
                         {{"SumOplata", 30.0}});
     },
     {{"tRegDvigTMC", {-2}},
      {"tRegDvigToROL", {-2}},
      {"tRegRealTov", {2}},
      {"tRegUslug", {1}},
      {"tPRMRegDvigProd", {-1}},
      {"tPRMRegDvigToROL", {-1}},
      {"tPRMRegRealProd", {1}},
      {"tRegDvigBabos", {-120, 30}}}},
    {"Reserve",
     kind::Reserv,
     [](World& w) {
         // Takes four of the five units world() leaves. Only the reservation register is expected,
         // so the stock registers must get no row.
         return w.b.reserve(at, w.w1, w.buyer, {{w.goods, 4, 15}});
     },
     {{"tRegReservTov", {4}}}},
    {"BankLine", kind::VipBank, [](World& w) { return w.b.bankLine(at, w.buyer, 500); }, {{"tRegDvigBabos", {500}}}},
    {"CashOrder",
     kind::KasOrder,
     [](World& w) { return w.b.cashOrder(at, w.supplier, 200, 1, 1); },
     {{"tRegDvigBabos", {-200}}}},
    {"ReturnToSupplier",
     kind::VzrPost,
     [](World& w) {
         // 10 + 100 = 110 is written with the sign opposite to a receipt's, and SumOplata again
         // makes the second row.
         return w.b.returnToSupplier(at, w.w1, w.supplier, {{w.goods, 1, 10}, {w.service, 1, 100}},
                                     {{"SumOplata", 10.0}});
     },
     {{"tRegDvigTMC", {-1}}, {"tRegDvigToROL", {-1}}, {"tRegUslug", {1}}, {"tRegDvigBabos", {-110, 10}}}},
    {"ReturnFromBuyer",
     kind::Vozwrat,
     [](World& w) {
         // Points at the sale posted by world(), and the register signs are those of Sale
         // reversed. The settlement is 15 + 50 + 40 = 105 in a single row, as no SumOplata is
         // given.
         return w.b.returnFromBuyer(at, w.w1, w.buyer, {{w.goods, 1, 15}, {w.service, 1, 50}, {w.item, 1, 40, 0, 1}},
                                    {{"id_doc_real", w.sale0}, {"dt_doc_real", day(2, 9)}});
     },
     {{"tRegDvigTMC", {1}},
      {"tRegDvigToROL", {1}},
      {"tRegRealTov", {-1}},
      {"tRegUslug", {-1}},
      {"tPRMRegDvigProd", {1}},
      {"tPRMRegDvigToROL", {1}},
      {"tPRMRegRealProd", {-1}},
      {"tRegDvigBabos", {105}}}},
    {"ProductionOrder",
     kind::ZakPro,
     [](World& w) {
         const int order = w.b.productionOrder(at, w.w1, w.w2);
         // The item comes first because each material is tied to its id. Material quantities are
         // per unit of the item; with one unit made they are also the totals, 1 of goods and 2 of
         // service.
         const int item = w.b.orderItem(order, w.productBase, QStringLiteral("Табурет сосновый"), 1);
         w.b.orderMaterial(order, item, w.goods, 1);
         w.b.orderMaterial(order, item, w.service, 2);
         return order;
     },
     {{"tRegDvigTMC", {-1}},
      {"tRegDvigToROL", {-1}},
      {"tPRMRegDvigProd", {1}},
      {"tPRMRegDvigToROL", {1}},
      {"tRegUslug", {2}}}},
    {"Disassembly",
     kind::DisasPRM,
     [](World& w) {
         // Taking one item apart gives back the 1.5 units of goods that world() spent on each.
         return w.b.disassembly(at, {{w.item, 1}});
     },
     {{"tPRMRegDvigProd", {-1}}, {"tPRMRegDvigToROL", {-1}}, {"tRegDvigTMC", {1.5}}, {"tRegDvigToROL", {1.5}}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatrixCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const MatrixCase& mc, std::ostream* os) {
    *os << mc.name;
}

class PostingMatrix : public PostingTest, public ::testing::WithParamInterface<MatrixCase> {
protected:
    // The world every case starts from: 10 units of goods received into
    // warehouse 1; a production order made 2 items of 1.5 units each; a sale
    // sold 2 units and 1 item. Left: 5 units and 1 item in warehouse 1.
    World world() {
        // The sequence matters: the production order uses goods from this receipt, and the sale
        // takes an item that order made. Goods go 10 - 2*1.5 - 2 = 5.
        mustPost(kind::Prichod, b.receipt(day(1, 9), w1, supplier, {{goods, 10, 10}}));
        const int order = b.productionOrder(day(1, 11), w1, w1);
        const int item = b.orderItem(order, productBase, QStringLiteral("Табурет дубовый"), 2);
        b.orderMaterial(order, item, goods, 1.5);
        mustPost(kind::ZakPro, order);
        const int sale0 = b.sale(day(2, 9), w1, buyer, {{goods, 2, 15}, {item, 1, 40, 0, 1}});
        mustPost(kind::Raschod, sale0);
        return {b, w1, w2, supplier, buyer, goods, service, productBase, item, sale0};
    }
};

TEST_P(PostingMatrix, WritesItsRegistersAndUnpostsCleanly) {
    World w = world();
    const MatrixCase& mc = GetParam();
    const int id = mc.make(w);

    ASSERT_TRUE(post(mc.kind, id)) << lastError().toStdString();
    // The whole maps are compared, so rows in a register the case does not list fail the test too.
    // Exact equality of doubles works because the quantities are whole numbers or halves.
    EXPECT_EQ(written(mc.kind, id), mc.expected);
    EXPECT_TRUE(isPosted(mc.kind, id));
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT fl_actual FROM %1 WHERE ID=%2").arg(GetDocTableName(mc.kind)).arg(id)),
              1);
    // The balance register repeats the history row for row.
    const QString cols = QStringLiteral("dt_record, num_part, id_sklad, id_tovar, kolvo, cena, summa, NDS_summa, "
                                        "NDSinSumma");
    // Ordering by ID pairs the rows as they were written, so a transfer's -3 and 3 line up in both
    // tables. Kinds that move no stock compare two empty results.
    const QString doc = QStringLiteral(" WHERE kod_vid_doc=%1 AND id_doc=%2 ORDER BY ID").arg(mc.kind).arg(id);
    EXPECT_EQ(select(QStringLiteral("SELECT %1 FROM tRegDvigTMC").arg(cols) + doc),
              select(QStringLiteral("SELECT %1 FROM tRegDvigToROL").arg(cols) + doc));

    ASSERT_TRUE(unpost(mc.kind, id)) << lastError().toStdString();
    EXPECT_TRUE(written(mc.kind, id).empty());
    EXPECT_FALSE(isPosted(mc.kind, id));
    EXPECT_EQ(c().transactionDepth(), 0);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(EveryKind, PostingMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MatrixCase>& i) { return std::string(i.param.name); });

// Runs on the plain fixture without world(), which is why the registers can be expected to be
// wholly empty at the end.
TEST_F(PostingTest, KindsWithoutRegistersAreNotPosted) {
    for (int k : {int(kind::PP), int(kind::Schet), int(kind::SakPost), 0, 15}) {
        // Only the three named kinds get a real document. For 0 and 15 any id serves, since the
        // refusal has to come from the kind.
        const int id = (k == kind::PP || k == kind::Schet || k == kind::SakPost) ? b.document(k, day(3)) : 1;
        EXPECT_FALSE(post(k, id)) << k;
        EXPECT_FALSE(unpost(k, id)) << k;
    }
    // A refused call must leave no entry in the action list either, not just no register rows.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers")), 0);
    for (const RegisterColumn& r : registerColumns())
        EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(r.table))), 0) << r.table;
}

} // namespace
} // namespace lv::test
