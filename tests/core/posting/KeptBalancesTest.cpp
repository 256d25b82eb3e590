// Each batch's kept balance (tOstPart) against the balance register it
// follows, through the writes that change the register and the repair of a
// balance put out of step.
#include "tests/fixtures/PostingFixture.h"

#include "core/db/SchemaBuilder.h"

namespace lv::test {
namespace {

class KeptBalancesTest : public PostingTest {
protected:
    // The kept rows of one goods item: warehouse, batch, quantity and sum.
    std::vector<std::vector<double>> kept(int tovar) {
        db::Query q(QStringLiteral("SELECT id_sklad, num_part, kolvo, summa FROM tOstPart WHERE id_tovar=%1 "
                                   "ORDER BY id_sklad, num_part")
                        .arg(tovar),
                    c());
        q.exec();
        std::vector<std::vector<double>> rows;
        while (q.next())
            rows.push_back(
                {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
        return rows;
    }
    using Rows = std::vector<std::vector<double>>;
};

TEST_F(KeptBalancesTest, EachWriteOfTheRegisterMovesItsBatchesBalances) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}}));
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 5, 10, 100}}));

    const int sale = b.sale(day(5), w1, buyer, {{goods, 3, 15}});
    mustPost(kind::Raschod, sale);
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 5, 7, 70}}));

    // A batch taken whole has no row left; the other warehouse has it now.
    const int transfer = b.transfer(day(6), w1, w2, {{goods, 7}});
    mustPost(kind::Perem, transfer);
    EXPECT_EQ(kept(goods), (Rows{{double(w2), 5, 7, 70}}));

    // Unposted, re-posted: as before each.
    ASSERT_TRUE(unpost(kind::Perem, transfer));
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 5, 7, 70}}));
    mustPost(kind::Perem, transfer);
    mustPost(kind::Perem, transfer);
    EXPECT_EQ(kept(goods), (Rows{{double(w2), 5, 7, 70}}));

    // The register changed by a statement of its own, as the query editor
    // may change it: the balances follow.
    db::exec(QStringLiteral("UPDATE tRegDvigToROL SET kolvo=kolvo-1, summa=summa-10 WHERE kod_vid_doc=%1 AND "
                            "id_doc=%2 AND id_sklad=%3")
                 .arg(kind::Perem)
                 .arg(transfer)
                 .arg(w2),
             {}, c());
    EXPECT_EQ(kept(goods), (Rows{{double(w2), 5, 6, 60}}));
    db::exec(
        QStringLiteral("DELETE FROM tRegDvigToROL WHERE kod_vid_doc=%1 AND id_doc=%2").arg(kind::Perem).arg(transfer),
        {}, c());
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 5, 7, 70}}));
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
}

TEST_F(KeptBalancesTest, ABalanceOutOfStepIsNamedAndRebuilt) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}}));
    mustPost(kind::Prichod, b.receipt(day(2), w2, supplier, {{goods, 4, 12}}, {{"NumPart", 6}}));
    // One balance changed, one gone, one that no row holds.
    db::exec(QStringLiteral("UPDATE tOstPart SET kolvo=9 WHERE num_part=5"), {}, c());
    db::exec(QStringLiteral("DELETE FROM tOstPart WHERE num_part=6"), {}, c());
    db::exec(QStringLiteral("INSERT INTO tOstPart (id_tovar, id_sklad, num_part, cena, NDSinSumma, kolvo, summa, "
                            "NDS_summa) VALUES (%1, %2, 7, 1, 0, 2, 2, 0)")
                 .arg(goods)
                 .arg(w1),
             {}, c());

    const std::vector<db::BalanceDifference> differ = db::keptBalanceDifferences(c());
    ASSERT_EQ(differ.size(), 3u);
    std::map<int, std::pair<double, double>> byBatch; // batch: kept, from the register
    for (const db::BalanceDifference& d : differ) {
        const db::KeptBalance& k = d.kept ? *d.kept : *d.fromMovements;
        EXPECT_EQ(k.tovar, goods);
        byBatch[k.part] = {d.kept ? d.kept->kolvo : 0.0, d.fromMovements ? d.fromMovements->kolvo : 0.0};
    }
    EXPECT_EQ(byBatch, (std::map<int, std::pair<double, double>>{{5, {9, 10}}, {6, {0, 4}}, {7, {2, 0}}}));

    db::rebuildKeptBalances(c());
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 5, 10, 100}, {double(w2), 6, 4, 48}}));
}

} // namespace
} // namespace lv::test
