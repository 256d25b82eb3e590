// Each batch's kept balance (tOstPart) against the balance register it
// follows, through the writes that change the register and the repair of a
// balance put out of step.
#include "tests/fixtures/PostingFixture.h"

#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/params/ParApl.h"
#include "core/services/KeptBalancesCheck.h"
#include "core/util/Rounding.h"
#include "tests/fixtures/MessageHook.h"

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
    // The kept rows of the goods item in a kept table: batch, quantity, sum.
    Rows keptIn(const QString& table) {
        db::Query q(QStringLiteral("SELECT num_part, kolvo, summa FROM %1 WHERE id_tovar=%2 ORDER BY num_part")
                        .arg(table)
                        .arg(goods),
                    c());
        q.exec();
        Rows rows;
        while (q.next())
            rows.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()});
        return rows;
    }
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

// The count of changes (by which a group posting learns that another
// program changed the balances between its commits) rises with every
// transaction that writes the register, also one whose first write was
// rolled back to a savepoint; a transaction rolled back leaves it as it was.
TEST_F(KeptBalancesTest, EveryTransactionThatWritesTheRegisterCountsAChange) {
    const auto write = [&](double kolvo) {
        db::exec(QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES "
                                "(%1, 7, %2, %3, 10, %4)")
                     .arg(w1)
                     .arg(goods)
                     .arg(kolvo)
                     .arg(kolvo * 10),
                 {}, c());
    };
    const qint64 before = db::keptBalancesChanges(c());
    {
        db::Transaction tr(c());
        {
            db::Transaction first(c());
            write(1);
            first.rollback();
        }
        write(2);
        write(3);
        tr.commit();
    }
    const qint64 once = db::keptBalancesChanges(c());
    EXPECT_GT(once, before);
    {
        db::Transaction tr(c());
        write(4);
        tr.rollback();
    }
    EXPECT_EQ(db::keptBalancesChanges(c()), once);
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 7, 5, 50}}));
}

// A kept balance is what the recomputation makes of the same rows, whatever
// the rows and however they came: one statement each, or one statement for
// them all (a server's trigger sums a statement's rows first); and what the
// rows' removal leaves is nothing. Amounts below the last place quantities
// are compared at still count.
TEST_F(KeptBalancesTest, TheKeptBalanceIsWhatTheRecomputationMakesOfTheSameRows) {
    const struct {
        const char* name;
        std::vector<double> rows; // quantities of one batch, at a price of 1
        double kept;              // what it holds after them; 0: no row
    } cases[] = {
        // Below the 4 places quantities are compared at, twice.
        {"BelowTheFourthPlace", {1.00004, -1, 0.00004}, 0.00008},
        {"TakenWhole", {10, -3.3333, -6.6667}, 0},
        {"BelowAUnit", {0.0000004}, 0},
    };
    const auto insert = [&](const std::vector<double>& kolvo) {
        QStringList values;
        for (double k : kolvo)
            values << QStringLiteral("(%1, 9, %2, %3, 1, %3)").arg(w1).arg(goods).arg(k, 0, 'g', 17);
        db::exec(
            QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES ") +
                values.join(QStringLiteral(", ")),
            {}, c());
    };
    for (const auto& t : cases)
        for (const bool together : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (together ? " in one statement" : " one by one"));
            if (together)
                insert(t.rows);
            else
                for (double k : t.rows)
                    insert({k});
            EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
            const Rows kept = this->kept(goods);
            if (t.kept == 0) {
                EXPECT_TRUE(kept.empty());
            } else {
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_NEAR(kept[0][2], t.kept, 1e-12);
                EXPECT_NEAR(kept[0][3], t.kept, 1e-12);
            }
            db::exec(QStringLiteral("DELETE FROM tRegDvigToROL WHERE num_part=9"), {}, c());
            EXPECT_TRUE(this->kept(goods).empty());
            EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
        }
}

// What a run keeps in memory it counts in code as the engine counts the
// same rows: a row's units are the same number in both, halves and signs
// included, so that a batch a run holds is the batch the registers hold.
TEST_F(KeptBalancesTest, ARowCountsTheSameUnitsInCodeAsInTheEngine) {
    for (const double v : {0.0, 1.00004, -1.00004, 0.0000005, 0.0000015, -0.0000025, 2.675, 1.0 / 3, -2.0 / 3,
                           16.666666666666668, 33.333333333333336 * 3, 123456789.1234565, -987654321.5})
        EXPECT_EQ(db::kept::units(v),
                  qint64(db::scalar(QStringLiteral("SELECT %1")
                                        .arg(db::kept::unitsSql(QStringLiteral("CAST(:v AS DOUBLE PRECISION)"))),
                                    {{":v", v}}, c())
                             .toDouble()))
            << v;
}

// A balance shown to fewer places is rounded from its units as roundTo
// rounds its value: halves to even, signs alike, on either engine.
TEST_F(KeptBalancesTest, AValueRoundedFromItsUnitsIsTheValueRoundedInCode) {
    for (const int places : {0, 2, 4, 6})
        for (const double u : {0.0, 1.0, 49.0, 50.0, 51.0, 150.0, 250.0, -50.0, -150.0, -250.0, 5000.0, 15000.0,
                               -25000.0, 999999.0, 12345650.0, -12345650.0, 2675000.0, 123456789012.0, -987654321500.0})
            EXPECT_EQ(roundTo(db::kept::valueOf(qint64(u)), places),
                      db::scalar(QStringLiteral("SELECT %1")
                                     .arg(db::kept::valueSql(QStringLiteral("CAST(:u AS DOUBLE PRECISION)"), places)),
                                 {{":u", u}}, c())
                          .toDouble())
                << u << " units to " << places << " places";
}

// On a server the count rises once a transaction, told by nothing a session
// can set: a session that claims, in the setting an earlier build kept the
// transaction's mark in, to have counted this transaction's change already
// is counted all the same.
TEST_F(KeptBalancesTest, ASessionSettingHoldsNoCountBack) {
    LV_SERVER_ONLY();
    const qint64 before = db::keptBalancesChanges(c());
    {
        db::Transaction tr(c());
        db::exec(QStringLiteral("SELECT set_config('lv.kept_counted_in', txid_current()::text, false)"), {}, c());
        goodsRow("tRegDvigToROL", 0, 7, w1, goods, 2, 10, day(1));
        tr.commit();
    }
    EXPECT_EQ(db::keptBalancesChanges(c()), before + 1);
    EXPECT_EQ(kept(goods), (Rows{{double(w1), 7, 2, 20}}));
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

// The check as a user runs it: what it says of balances in step, of a
// batch out of step, and what each way of answering leaves.
TEST_F(KeptBalancesTest, TheCheckNamesTheBatchAndRebuildsItOnYes) {
    MessageHook hook;
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}}));
    EXPECT_TRUE(CheckKeptBalances(BalanceRebuild::Ask, c()));
    EXPECT_EQ(hook.last(), QStringLiteral("Остатки партий совпадают с движениями."));

    const QString code =
        db::scalar(QStringLiteral("SELECT kod FROM tTovar WHERE ID=%1").arg(goods), {}, c()).toString();
    const QString findings = QStringLiteral("Остатки партий не совпадают с движениями (расхождений: 1):\r«Гвозди» (код "
                                            "%1), склад «Основной склад», партия 5, цена 10,00: хранится 9 на сумму "
                                            "90,00, по движениям 10 на сумму 100,00")
                                 .arg(code);
    const struct {
        BalanceRebuild rebuild;
        std::optional<MsgResult> answer;
        QString said; // the last text shown
        bool mended;
    } cases[] = {
        {BalanceRebuild::Ask, MsgResult::No, findings + QStringLiteral("\rПересчитать остатки партий по движениям?"),
         false},
        {BalanceRebuild::Never, std::nullopt, findings, false},
        {BalanceRebuild::Ask, MsgResult::Yes,
         QStringLiteral("Остатки партий пересчитаны по движениям (исправлено расхождений: 1)."), true},
        {BalanceRebuild::Always, std::nullopt,
         QStringLiteral("Остатки партий пересчитаны по движениям (исправлено расхождений: 1)."), true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.said.toStdString());
        db::exec(QStringLiteral("UPDATE tOstPart SET kolvo=9, summa=90 WHERE num_part=5"), {}, c());
        hook.clear();
        if (t.answer)
            hook.answer(*t.answer);
        EXPECT_EQ(CheckKeptBalances(t.rebuild, c()), t.mended);
        EXPECT_EQ(hook.last(), t.said);
        EXPECT_EQ(kept(goods), t.mended ? (Rows{{double(w1), 5, 10, 100}}) : (Rows{{double(w1), 5, 9, 90}}));
        if (t.rebuild == BalanceRebuild::Always) {
            EXPECT_TRUE(hook.contains(findings));
        }
        EXPECT_EQ(c().transactionDepth(), 0);
    }
}

// The check also tells where the two goods registers part from the last
// period closing on, batch by batch and moment by moment: rows written to
// one register alone count, rows before the closing and the closing's own
// opening rows do not. The kept balances agree with their register all the
// while, and no rebuild of them joins the registers again.
TEST_F(KeptBalancesTest, TheCheckTellsWhereTheTwoRegistersPartAfterTheLastClosing) {
    MessageHook hook;
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}}));
    const QDateTime closing = db::dayStart(QDate(2024, 3, 2));
    SetParApl(par::DateZapret, closing);
    const auto oneRow = [&](const char* table, int kind, double kolvo, const QDateTime& at) {
        goodsRow(table, kind, 5, w1, goods, kolvo, 10, at);
    };
    oneRow("tRegDvigTMC", kind::Spisan, -1, day(1, 12)); // before the closing
    oneRow("tRegDvigToROL", kind::Opening, 10, closing); // the closing's opening row
    oneRow("tRegDvigTMC", kind::Spisan, -1, day(3));     // a movement alone
    oneRow("tRegDvigTMC", kind::Spisan, -3, day(4));     // both, differing
    oneRow("tRegDvigToROL", kind::Spisan, -2, day(4));
    oneRow("tRegDvigTMC", kind::Spisan, -4, day(5)); // both alike
    oneRow("tRegDvigToROL", kind::Spisan, -4, day(5));

    std::vector<QDateTime> at;
    for (const RegisterDifference& d : registerDifferences(c())) {
        EXPECT_EQ(d.key.part, 5);
        at.push_back(d.at);
    }
    EXPECT_EQ(at, (std::vector<QDateTime>{day(3), day(4)}));
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());

    for (const BalanceRebuild rebuild : {BalanceRebuild::Never, BalanceRebuild::Always}) {
        hook.clear();
        EXPECT_FALSE(CheckKeptBalances(rebuild, c()));
        const QString said = hook.last();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Остатки партий совпадают с движениями.\rДвижения товаров "
                                                   "расходятся с регистром партий после закрытия периода "
                                                   "(расхождений: 2), перепроведите документы этих дат:\r")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("партия 5, цена 10,00, 03.03.2024 10:00:00: в движениях -1 на сумму "
                                                 "-10,00, в регистре партий 0 на сумму 0,00")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("04.03.2024 10:00:00: в движениях -3 на сумму -30,00, в регистре "
                                                 "партий -2 на сумму -20,00")))
            << said.toStdString();
    }
}

// Past the first batches named, how many more; a batch of goods the book no
// longer has is named by its ID.
TEST_F(KeptBalancesTest, TheFindingsNameTheFirstBatchesThenHowManyMore) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}}));
    mustPost(kind::Prichod, b.receipt(day(2), w2, supplier, {{goods, 4, 12}}, {{"NumPart", 6}}));
    db::exec(QStringLiteral("DELETE FROM tOstPart"), {}, c());
    db::exec(QStringLiteral("INSERT INTO tOstPart (id_tovar, id_sklad, num_part, cena, NDSinSumma, kolvo, summa, "
                            "NDS_summa) VALUES (999999, %1, 7, 1, 0, 2, 2, 0)")
                 .arg(w1),
             {}, c());
    const std::vector<db::BalanceDifference> differ = keptBalanceDifferencesNow(c());
    ASSERT_EQ(differ.size(), 3u);
    const QStringList lines = keptBalancesFindings(differ, 2, c()).split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Остатки партий не совпадают с движениями (расхождений: 3):"));
    EXPECT_EQ(lines[3], QStringLiteral("и еще расхождений: 1."));
    const QString all = keptBalancesFindings(differ, 20, c());
    EXPECT_TRUE(all.contains(QStringLiteral("товар с ID 999999 (нет в справочнике), склад «Основной склад», партия 7, "
                                            "цена 1,00: хранится 2 на сумму 2,00, по движениям 0 на сумму 0,00")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("склад «Магазин», партия 6, цена 12,00: хранится 0 на сумму 0,00, по "
                                            "движениям 4 на сумму 48,00")))
        << all.toStdString();
    db::rebuildKeptBalances(c());
}

// Each register keeps balances of its own rows alone, by the one rule:
// rows written to either register by statements of their own (as the query
// editor may write them) move that register's kept balances and leave the
// other's as they were; a kept balance put out of step is named with its
// register and made again from its rows.
TEST_F(KeptBalancesTest, EachRegisterKeepsTheBalancesOfItsOwnRowsAlone) {
    for (const db::kept::Register of : db::kept::kRegisters) {
        const QString reg = db::kept::registerOf(of);
        const QString mine = db::kept::tableOf(of);
        const QString other = db::kept::tableOf(of == db::kept::Register::Balances ? db::kept::Register::Movements
                                                                                   : db::kept::Register::Balances);
        SCOPED_TRACE(reg.toStdString());
        const Rows otherBefore = keptIn(other);
        for (const auto& [part, kolvo] : {std::pair{7, 3.0}, std::pair{8, 2.0}})
            goodsRow(reg.toLatin1().constData(), 0, part, w1, goods, kolvo, 10, day(2));
        EXPECT_EQ(keptIn(mine), (Rows{{7, 3, 30}, {8, 2, 20}})); // batch, quantity, sum
        db::exec(QStringLiteral("UPDATE %1 SET kolvo=1, summa=10 WHERE num_part=8").arg(reg), {}, c());
        EXPECT_EQ(keptIn(mine), (Rows{{7, 3, 30}, {8, 1, 10}}));
        EXPECT_EQ(keptIn(other), otherBefore);
        EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());

        db::exec(QStringLiteral("UPDATE %1 SET kolvo=5 WHERE num_part=7").arg(mine), {}, c());
        const std::vector<db::BalanceDifference> differ = db::keptBalanceDifferences(c());
        ASSERT_EQ(differ.size(), 1u);
        EXPECT_EQ(differ[0].of, of);
        ASSERT_TRUE(differ[0].kept && differ[0].fromMovements);
        EXPECT_EQ(differ[0].kept->kolvo, 5);
        EXPECT_EQ(differ[0].fromMovements->kolvo, 3);
        db::rebuildKeptBalances(c());
        EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());

        db::exec(QStringLiteral("DELETE FROM %1 WHERE num_part IN (7, 8)").arg(reg), {}, c());
        EXPECT_TRUE(keptIn(mine).empty());
        EXPECT_EQ(keptIn(other), otherBefore);
    }
}

// A balance that comes to nothing leaves no row, whichever write of either
// register brings it there (the file drops it the moment its sums come to
// nothing, not at every row), and one brought back from nothing is made
// again.
TEST_F(KeptBalancesTest, ABalanceThatComesToNothingLeavesNoRow) {
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> rows; // batch, quantity at a price of 10
        const char* then;                         // a statement on the register's rows after them
        Rows kept;                                // batch, quantity, sum
    } cases[] = {
        {"AFirstRowOfNothing", {{7, 0.00000004}}, nullptr, {}},
        {"TakenByALaterRow", {{7, 3}, {7, -3}}, nullptr, {}},
        {"BackFromNothing", {{7, 3}, {7, -3}, {7, 2}}, nullptr, {{7, 2, 20}}},
        {"ChangedToNothing", {{7, 3}}, "UPDATE %1 SET kolvo=0, summa=0 WHERE num_part=7", {}},
        {"MovedToAnotherBatch", {{7, 3}}, "UPDATE %1 SET num_part=8 WHERE num_part=7", {{8, 3, 30}}},
        {"ChangedToNothingBesideAnother",
         {{7, 3}, {8, 1}},
         "UPDATE %1 SET kolvo=0, summa=0 WHERE num_part=8",
         {{7, 3, 30}}},
        {"Deleted", {{7, 3}, {8, 1}}, "DELETE FROM %1 WHERE num_part=7", {{8, 1, 10}}},
    };
    for (const db::kept::Register of : db::kept::kRegisters) {
        const QString reg = db::kept::registerOf(of);
        const QString table = db::kept::tableOf(of);
        for (const auto& t : cases) {
            SCOPED_TRACE(reg.toStdString() + " " + t.name);
            for (const auto& [part, kolvo] : t.rows)
                goodsRow(reg.toLatin1().constData(), 0, part, w1, goods, kolvo, 10, day(2));
            if (t.then)
                db::exec(QString::fromLatin1(t.then).arg(reg), {}, c());
            EXPECT_EQ(keptIn(table), t.kept);
            EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
            db::exec(QStringLiteral("DELETE FROM %1 WHERE id_tovar=%2").arg(reg).arg(goods), {}, c());
            EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {}, c()).toInt(), 0);
        }
    }
}

// A shop's server holds thousands of kept balances: a posting of a few lines
// (a sale's thirty, say) reads those it moves along their keys' index, under the write lock, and
// never reads them all (which made every posting cost the more, the larger
// the stock). A session of its own, as a till program's: its first posting
// plans the functions that keep the balances.
TEST_F(KeptBalancesTest, APostingReadsOnlyTheBalancesItMovesOnAServer) {
    if (!c().isServer())
        GTEST_SKIP() << "the file keeps a balance row by row along the index";
    const int stockedBatches = 3000;
    for (const char* reg : {"tRegDvigToROL", "tRegDvigTMC"})
        db::exec(QStringLiteral("INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, "
                                "cena, summa, NDS_summa, NDSinSumma) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                "i + 1 FROM n WHERE i < %2) SELECT :d, 1000 + i, %3, %4, 0, 0, 1, 1, 1, 0, 0 FROM n")
                     .arg(QLatin1String(reg))
                     .arg(stockedBatches)
                     .arg(w2)
                     .arg(goods),
                 {{":d", day(1)}}, c());
    for (const QString& t : {QStringLiteral("tOstPart"), QStringLiteral("tOstTMC")})
        db::exec(QStringLiteral("ANALYZE ") + t, {}, c());
    // A sale's worth of lines, a batch each.
    const int receipt = b.receipt(day(2), w1, supplier, std::vector<Line>(30, Line{goods, 2, 10}));

    const auto till = db::openSeparate(folder.location());
    // What this session's reads of the kept balances have been so far.
    const auto readsOfKept = [&](const char* how) {
        db::exec(QStringLiteral("SELECT pg_stat_force_next_flush()"), {}, *till);
        return db::scalar(QStringLiteral("SELECT SUM(%1) FROM pg_stat_user_tables WHERE relname IN ('tostpart', "
                                         "'tosttmc')")
                              .arg(QLatin1String(how)),
                          {}, *till)
            .toLongLong();
    };
    const qint64 wholeBefore = readsOfKept("seq_scan");
    const qint64 alongIndexBefore = readsOfKept("idx_scan");
    ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true, *till)) << lastError().toStdString();
    EXPECT_EQ(readsOfKept("seq_scan"), wholeBefore) << "the kept balances read whole";
    EXPECT_GT(readsOfKept("idx_scan"), alongIndexBefore);
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
}

} // namespace
} // namespace lv::test
