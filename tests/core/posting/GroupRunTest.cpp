// A group posting keeps the batches in memory for its run and writes its
// register rows together: what it leaves must be what posting the same
// documents again one by one, in its order, leaves.
#include "tests/fixtures/PostingFixture.h"

#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/params/ParApl.h"
#include "core/posting/GroupPosting.h"
#include "core/posting/PostingRun.h"
#include "core/services/KeptBalancesCheck.h"
#include "core/work/WorkJob.h"
#include "tests/fixtures/MessageHook.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace lv::test {
namespace {

// What a run leaves: every register's rows (without their IDs), the kept
// balances and which documents stand posted.
struct Outcome {
    std::map<QString, std::vector<QString>> tables;
    bool operator==(const Outcome&) const = default;
};

// The documents of a shop, posted, then changed before they are posted again.
struct Shop {
    int store = 0, shop = 0;    // warehouses
    int a = 0, b = 0;           // goods
    int r1 = 0, r2 = 0, r3 = 0; // receipts
    int s1 = 0, s2 = 0;         // sales
    int w1 = 0, w2 = 0;         // write-offs
    int t1 = 0;                 // transfer
    int v1 = 0;                 // return from buyer
    int service = 0;
};

struct Case {
    const char* name;
    // What is changed after the first posting, before the group posting.
    std::function<void(const Shop&)> change;
    // The shortage code that stops the run, or none.
    const char* code;
};

void setLine(const QString& table, int doc, const QString& assignments) {
    db::exec(QStringLiteral("UPDATE %1 SET %2 WHERE id_doc=%3").arg(table, assignments).arg(doc));
}

class GroupRunTest : public PostingTest, public ::testing::WithParamInterface<Case> {
protected:
    MessageHook hook;
    Shop s;

    void build(bool posted = true) {
        s.store = w1;
        s.shop = w2;
        s.service = service;
        s.a = goods;
        s.b = b.goods(QStringLiteral("Шурупы"));
        s.r1 = b.receipt(day(1, 9), w1, supplier, {{s.a, 10, 10, 5}, {s.b, 5, 20}});
        s.r2 = b.receipt(day(1, 11), w1, supplier, {{s.a, 5, 12}});
        // At one moment: the write-off goes first (its kind's number is
        // lower), while the sale's rows of that moment still stand.
        s.w1 = b.writeOff(day(2), w1, {{s.b, 2}});
        // Paid at once and with a service: settlement and service rows.
        s.s1 = b.sale(day(2), w1, buyer, {{s.a, 12, 15}, {s.b, 1, 30}, {service, 1, 40}},
                      {{"SumOplata", 100.0}, {"id_kassa", 1}});
        s.t1 = b.transfer(day(3), w1, w2, {{s.a, 2}});
        // A return reads the rows of its sale.
        s.v1 = b.returnFromBuyer(day(4), w1, buyer, {{s.a, 1, 15}, {service, 1, 40}}, {{"id_doc_real", s.s1}});
        s.s2 = b.sale(day(5), w2, buyer, {{s.a, 1, 18}});
        s.w2 = b.writeOff(day(6), w1, {{s.a, 2}});
        s.r3 = b.receipt(day(7), w2, supplier, {{s.b, 3, 25}});
        if (posted)
            for (auto [k, id] : docs())
                mustPost(k, id);
    }
    std::vector<std::pair<int, int>> docs() const {
        return {{kind::Prichod, s.r1}, {kind::Prichod, s.r2}, {kind::Spisan, s.w1},
                {kind::Raschod, s.s1}, {kind::Perem, s.t1},   {kind::Vozwrat, s.v1},
                {kind::Raschod, s.s2}, {kind::Spisan, s.w2},  {kind::Prichod, s.r3}};
    }

    void expectWhatOneByOneLeaves(const std::function<bool()>& runGroup, bool shown);

    Outcome outcome() {
        Outcome o;
        std::vector<QString> tables;
        for (const RegisterColumn& r : registerColumns())
            tables.push_back(QString::fromLatin1(r.table));
        tables.push_back(QStringLiteral("tOstPart"));
        for (const QString& t : tables) {
            std::vector<QString>& rows = o.tables[t];
            for (const QVariantMap& row : select(QStringLiteral("SELECT * FROM %1").arg(t))) {
                QStringList cells;
                for (auto it = row.begin(); it != row.end(); ++it) {
                    if (it.key().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                        continue;
                    const QVariant& v = it.value();
                    // Sums kept in another order differ in their last bits.
                    const bool real = v.metaType().id() == QMetaType::Double;
                    cells << it.key().toLower() + QLatin1Char('=') +
                                 (real ? QString::number(std::round(v.toDouble() * 1e6) / 1e6, 'f', 6) : v.toString());
                }
                rows.push_back(cells.join(QLatin1Char(' ')));
            }
            std::sort(rows.begin(), rows.end());
        }
        for (auto [k, id] : docs())
            o.tables[QStringLiteral("posted")].push_back(
                QStringLiteral("%1/%2=%3, current %4")
                    .arg(k)
                    .arg(id)
                    .arg(isPosted(k, id) ? 1 : 0)
                    .arg(db::scalar(
                             QStringLiteral("SELECT fl_actual FROM %1 WHERE ID=%2").arg(GetDocTableName(k)).arg(id))
                             .toInt()));
        return o;
    }
};

// A group posting that commits after its first document and every fifth
// after it, and lets another program change the registers after its first
// commit.
class RunWithAChangeBetween : public TThreadGroupProvDoc {
public:
    RunWithAChangeBetween(const QDateTime& from, const QDateTime& to, std::function<void()> change)
        : TThreadGroupProvDoc(from, to), m_change(std::move(change)) {
        m_documentsPerCommit = 1;
    }

private:
    void betweenCommits() override {
        if (m_change)
            std::exchange(m_change, nullptr)();
    }
    std::function<void()> m_change;
};

// Runs the group posting of the whole month committing as often as it may;
// answers whether it posted everything.
bool runCommittingOften(const QDateTime& from, const QDateTime& to) {
    RunWithAChangeBetween job(from, to, nullptr);
    setLastError(QString());
    runJobHeadless(job, QString());
    return job.errors() == 0;
}

// Posts the documents again one by one, in the group posting's order, up
// to the first failure, and undoes it; then `runGroup` must leave the same.
void GroupRunTest::expectWhatOneByOneLeaves(const std::function<bool()>& runGroup, bool shown) {
    Outcome oneByOne;
    QString failure;
    {
        db::Transaction tr(c());
        for (auto [k, id] : docs())
            if (!posting::postDocument(k, id, true, posting::LaterMoves::Allowed, c())) {
                failure = lastError();
                break;
            }
        oneByOne = outcome();
    }
    const bool succeeds = GetParam().code == nullptr;
    ASSERT_EQ(failure.isEmpty(), succeeds) << failure.toStdString();
    if (!succeeds) {
        EXPECT_TRUE(failure.endsWith(QStringLiteral("КОД ОШИБКИ: ") + QLatin1String(GetParam().code)))
            << failure.toStdString();
    }

    EXPECT_EQ(runGroup(), succeeds);
    const Outcome group = outcome();
    for (const auto& [table, rows] : oneByOne.tables)
        EXPECT_EQ(group.tables.at(table), rows) << table.toStdString();
    if (!succeeds && shown) {
        EXPECT_TRUE(hook.contains(failure + QStringLiteral("\r----------------\rВНИМАНИЕ: Указанный документ "
                                                           "распроведен!")));
    }
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
}

TEST_P(GroupRunTest, LeavesWhatPostingOneByOneLeaves) {
    build();
    GetParam().change(s);
    expectWhatOneByOneLeaves([&] { return RunGroupPosting(day(1, 0), day(31)); }, true);
}

// Writing its rows at each of several commits, the run looks each time at
// the rows its documents stood with.
TEST_P(GroupRunTest, LeavesTheSameCommittingOften) {
    build();
    GetParam().change(s);
    expectWhatOneByOneLeaves([&] { return runCommittingOften(day(1, 0), day(31)); }, false);
}

const Case kCases[] = {
    {"NothingChanged", [](const Shop&) {}, nullptr},
    // More in the second receipt: every later take of it moves.
    {"ALargerReceipt",
     [](const Shop& s) { setLine(QStringLiteral("tTabPrichod"), s.r2, QStringLiteral("kolvo=8, summa=96")); }, nullptr},
    // The sale crosses into a batch below zero, taken first (highest batch
    // first): the line needs that much more from the others.
    {"ABatchBelowZero",
     [](const Shop& s) {
         setLine(QStringLiteral("tTabPrichod"), s.r2, QStringLiteral("kolvo=8, summa=96"));
         SetParApl(par::WriteOffOrder, QStringLiteral("1"));
         for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
             db::exec(QStringLiteral("INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, "
                                     "kolvo, cena, summa, NDS_summa, NDSinSumma) VALUES (:d, 999, %2, %3, 0, 0, -1, "
                                     "9, -9, 0, 0)")
                          .arg(QLatin1String(reg))
                          .arg(s.store)
                          .arg(s.a),
                      {{":d", day(1, 0)}});
     },
     nullptr},
    // The first receipt dearer: it and what takes its batches move, the rest
    // stand.
    {"AFirstReceiptDearer",
     [](const Shop& s) { setLine(QStringLiteral("tTabPrichod"), s.r1, QStringLiteral("cena=cena*2, summa=summa*2")); },
     nullptr},
    // Only the money or the services change: the goods rows as they stood
    // go with the others.
    {"APaymentChanged",
     [](const Shop& s) {
         db::exec(
             QStringLiteral("UPDATE %1 SET SumOplata=60 WHERE ID=%2").arg(GetDocTableName(kind::Raschod)).arg(s.s1));
     },
     nullptr},
    {"AServiceLineChanged",
     [](const Shop& s) {
         db::exec(
             QStringLiteral("UPDATE tTabVozwrat SET cena=45 WHERE id_doc=%1 AND id_tovar=%2").arg(s.v1).arg(s.service));
     },
     nullptr},
    // A document no longer current is marked so again by its posting, even
    // when the run stops at a shortage after it.
    {"ADocumentNotCurrentBeforeAShortage",
     [](const Shop& s) {
         db::exec(QStringLiteral("UPDATE %1 SET fl_actual=0 WHERE ID=%2").arg(GetDocTableName(kind::Spisan)).arg(s.w1));
         setLine(QStringLiteral("tTabPrichod"), s.r2, QStringLiteral("kolvo=1, summa=12"));
     },
     "001"},
    // Too little left for the sale: the run stops there, the sale unposted.
    {"AShortageMidway",
     [](const Shop& s) { setLine(QStringLiteral("tTabPrichod"), s.r2, QStringLiteral("kolvo=1, summa=12")); }, "001"},
    // The write-off from a warehouse the goods never reached by then.
    {"GoodsNeverThere",
     [](const Shop& s) {
         db::exec(QStringLiteral("UPDATE %1 SET id_sklad=%2 WHERE ID=%3")
                      .arg(GetDocTableName(kind::Spisan))
                      .arg(s.shop)
                      .arg(s.w1));
     },
     "002"},
    // Every batch of the goods there taken whole before the write-off.
    {"EveryBatchTaken",
     [](const Shop& s) {
         setLine(GetDocTabTableName(kind::Spisan), s.w1, QStringLiteral("kolvo=4"));
         setLine(GetDocTabTableName(kind::Spisan), s.w2, QStringLiteral("id_tovar=%1").arg(s.b));
     },
     "003"},
    // A receipt line may leave its sums empty: its rows carry none, the same
    // rows whichever way it posts.
    {"AReceiptLineWithoutSums",
     [](const Shop& s) { setLine(QStringLiteral("tTabPrichod"), s.r3, QStringLiteral("summa=NULL, ndsSumma=NULL")); },
     nullptr},
};

// The first receipt made dearer: it moves, and so do the documents that
// take its batches; the transfer takes the second receipt's batch and
// stands as it stood.
class GroupRunStandingRowsTest : public GroupRunTest {
protected:
    // The IDs of a document's rows in the full goods register.
    std::vector<qint64> goodsRowIds(int kind, int id) {
        std::vector<qint64> ids;
        for (const QVariantMap& row :
             select(QStringLiteral("SELECT ID FROM tRegDvigTMC WHERE kod_vid_doc=%1 AND id_doc=%2 ORDER BY ID")
                        .arg(kind)
                        .arg(id)))
            ids.push_back(row.value(QStringLiteral("ID")).toLongLong());
        return ids;
    }

    // Whether the transfer's rows are written again by `runGroup` (the
    // receipt's always are).
    bool transferWrittenAgain(const std::function<bool()>& runGroup) {
        build();
        setLine(QStringLiteral("tTabPrichod"), s.r1, QStringLiteral("cena=cena*2, summa=summa*2"));
        const std::vector<qint64> before = goodsRowIds(kind::Perem, s.t1);
        const std::vector<qint64> receipt = goodsRowIds(kind::Prichod, s.r1);
        EXPECT_FALSE(before.empty());
        EXPECT_TRUE(runGroup()) << lastError().toStdString();
        EXPECT_NE(goodsRowIds(kind::Prichod, s.r1), receipt);
        EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
        const std::vector<qint64> after = goodsRowIds(kind::Perem, s.t1);
        EXPECT_EQ(after.size(), before.size());
        return after != before;
    }
};

// The run finds the transfer standing as it stood and keeps its rows, in one
// commit or in several (the first commit holds the moved receipt alone).
TEST_F(GroupRunStandingRowsTest, KeepsTheRowsOfADocumentThatStandsInOneCommit) {
    EXPECT_FALSE(transferWrittenAgain([&] { return RunGroupPosting(day(1, 0), day(31)); }));
}

TEST_F(GroupRunStandingRowsTest, KeepsTheRowsOfADocumentThatStandsCommittingOften) {
    EXPECT_FALSE(transferWrittenAgain([&] { return runCommittingOften(day(1, 0), day(31)); }));
}

class GroupRunBalancesTest : public GroupRunTest {};

// The run keeps the kept balances in step as it deletes and writes rows: a
// balance put out of step by hand before it is out of step by as much after
// it (the run never reads the whole history), and the balances' check
// rebuilds it from the movements.
TEST_F(GroupRunBalancesTest, KeepsTheBalancesAsItGoesAndLeavesTheirRepairToTheCheck) {
    build();
    db::exec(
        QStringLiteral("UPDATE tOstPart SET kolvo=kolvo+7 WHERE id_tovar=%1 AND id_sklad=%2").arg(s.b).arg(s.shop));
    const auto differences = [&] {
        std::vector<double> out;
        for (const db::BalanceDifference& d : db::keptBalanceDifferences(c()))
            out.push_back((d.kept ? d.kept->kolvo : 0) - (d.fromMovements ? d.fromMovements->kolvo : 0));
        return out;
    };
    ASSERT_EQ(differences(), std::vector<double>{7});
    EXPECT_TRUE(RunGroupPosting(day(1, 0), day(31))) << lastError().toStdString();
    EXPECT_EQ(differences(), std::vector<double>{7});
    EXPECT_TRUE(CheckKeptBalances(BalanceRebuild::Always, c()));
    EXPECT_TRUE(differences().empty());
}

// Between two commits of a group posting another program unposts a document
// from before the run's period: the run's batches follow the change, though
// an unposting adds no row to the register. The run starts on day 2 and
// commits after its first document (a write-off of the other goods item),
// before the sale of 12 that the receipts of day 1 (10 and 5) cover.
class GroupRunChangeBetweenCommitsTest : public GroupRunTest {
protected:
    // Runs the group posting with `kind`'s document `id` unposted by another
    // connection after the run's first commit. Answers the run's last error
    // (empty when it posted everything).
    QString runUnpostingBetween(int kind, int id) {
        const db::Location where = folder.location();
        RunWithAChangeBetween job(day(2, 0), day(31), [&] {
            const auto other = db::openSeparate(where);
            EXPECT_TRUE(posting::postDocument(kind, id, false, posting::LaterMoves::Allowed, *other))
                << lastError().toStdString();
        });
        setLastError(QString());
        runJobHeadless(job, QString());
        EXPECT_FALSE(isPosted(kind, id));
        return job.errors() == 0 ? QString() : lastError();
    }
};

TEST_F(GroupRunChangeBetweenCommitsTest, AReceiptUnpostedLeavesTheSaleShort) {
    build();
    const QString error = runUnpostingBetween(kind::Prichod, s.r2);
    EXPECT_TRUE(error.endsWith(QStringLiteral("КОД ОШИБКИ: 001"))) << error.toStdString();
    EXPECT_FALSE(isPosted(kind::Raschod, s.s1));
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
}

TEST_F(GroupRunChangeBetweenCommitsTest, AWriteOffUnpostedLetsTheSaleThrough) {
    build();
    // Four of the goods written off on day 1, after the receipts: posted
    // behind the sale it leaves short, so the run would stop at the sale.
    const int early = b.writeOff(day(1, 12), s.store, {{s.a, 4}});
    ASSERT_TRUE(posting::postDocument(kind::Spisan, early, true, posting::LaterMoves::Allowed, c()))
        << lastError().toStdString();
    EXPECT_EQ(runUnpostingBetween(kind::Spisan, early), QString());
    for (auto [k, id] : docs())
        EXPECT_TRUE(isPosted(k, id)) << k << "/" << id;
    EXPECT_EQ(test::rowCount(QStringLiteral("tOstPart"), QStringLiteral("kolvo<0")), 0);
    EXPECT_TRUE(db::keptBalanceDifferences(c()).empty());
}

// Between two commits of a group posting another program posts again, or
// unposts, a document the run has yet to reach, whatever registers its
// posting writes (settlements, services, reserves, goods): the run leaves it
// with one set of rows, posted again, or as the other program left it,
// unposted and without rows.
class GroupRunOtherProgramTest : public GroupRunTest {};

TEST_F(GroupRunOtherProgramTest, LeavesWhatTheOtherProgramPostedOrUnpostedAsItStands) {
    build();
    const struct {
        const char* name;
        int kind;
        int id;
    } cases[] = {
        {"CashOrder", kind::KasOrder, b.cashOrder(day(8), buyer, 50, 0, 1)},
        {"ServicesSale", kind::Raschod, b.sale(day(8), s.store, buyer, {{service, 1, 40}})},
        {"Reserve", kind::Reserv, b.reserve(day(8), s.store, buyer, {{s.b, 1, 30}})},
        {"BankStatement", kind::VipBank, b.bankLine(day(8), buyer, 70)},
        {"GoodsDocument", kind::Spisan, b.writeOff(day(8), s.store, {{s.b, 1}})},
    };
    for (const auto& t : cases)
        mustPost(t.kind, t.id);
    const db::Location where = folder.location();
    for (const auto& t : cases)
        for (const bool unposted : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (unposted ? ", unposted" : ", posted again"));
            using Rows = std::map<QString, std::vector<double>>;
            const Rows once = written(t.kind, t.id);
            ASSERT_FALSE(once.empty());
            // The run commits after its first document; the other program
            // changes the document then, days before the run reaches it.
            RunWithAChangeBetween job(day(1, 0), day(31), [&] {
                const auto other = db::openSeparate(where);
                EXPECT_TRUE(posting::postDocument(t.kind, t.id, !unposted, posting::LaterMoves::Allowed, *other))
                    << lastError().toStdString();
            });
            setLastError(QString());
            runJobHeadless(job, QString());
            EXPECT_EQ(job.errors(), 0) << lastError().toStdString();
            EXPECT_EQ(isPosted(t.kind, t.id), !unposted);
            EXPECT_EQ(written(t.kind, t.id), unposted ? Rows{} : once);
            if (unposted)
                mustPost(t.kind, t.id);
        }
}

// Documents posted in one transaction through a PostingBatch: each posts or
// is refused as PostDocument posts it alone, and the registers end the same.
// A write-off posted behind later movements it would leave short is refused
// after the batch stored the rows before it: the rollback of its unit takes
// them, and the batch holds them again.
class PostingBatchTest : public GroupRunTest {};

TEST_F(PostingBatchTest, PostsWhatPostingOneByOneDoes) {
    build(false);
    const int late = b.writeOff(day(2, 12), s.store, {{s.a, 3}});
    std::vector<std::pair<int, int>> order = docs();
    order.insert(order.end() - 1, {kind::Spisan, late});
    const auto postAll = [&](const std::function<bool(int, int)>& post) {
        std::vector<QString> results;
        for (auto [k, id] : order)
            results.push_back(post(k, id) ? QStringLiteral("posted") : lastError());
        return results;
    };
    std::vector<QString> alone, batched;
    Outcome oneByOne;
    {
        db::Transaction tr(c());
        alone = postAll([&](int k, int id) { return PostDocument(k, id, true, c()); });
        oneByOne = outcome();
    }
    ASSERT_TRUE(alone[order.size() - 2].startsWith(QStringLiteral("Нарушение последовательности документов!")))
        << alone[order.size() - 2].toStdString();
    {
        db::Transaction tr(c());
        PostingBatch batch(day(1, 0), c());
        batched = postAll([&](int k, int id) { return batch.post(k, id); });
        batch.store();
        tr.commit();
    }
    EXPECT_EQ(batched, alone);
    const Outcome after = outcome();
    for (const auto& [table, rows] : oneByOne.tables)
        EXPECT_EQ(after.tables.at(table), rows) << table.toStdString();
}

// A sale made from a reserve posted earlier in the same batch releases it,
// as posting the two alone does: the reserve's mark the batch holds does not
// come back after the release.
TEST_F(PostingBatchTest, ASaleReleasesAReservePostedEarlierInTheBatch) {
    build(false);
    const int reserve = b.reserve(day(1, 12), s.store, buyer, {{s.a, 2, 15}});
    const int sale =
        b.sale(day(2, 12), s.store, buyer, {{s.a, 2, 15}}, {{"id_DocOsn", reserve}, {"typeDocOsn", kind::Reserv}});
    {
        db::Transaction tr(c());
        PostingBatch batch(day(1, 0), c());
        for (auto [k, id] :
             std::vector<std::pair<int, int>>{{kind::Prichod, s.r1}, {kind::Reserv, reserve}, {kind::Raschod, sale}})
            EXPECT_TRUE(batch.post(k, id)) << lastError().toStdString();
        batch.store();
        tr.commit();
    }
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_FALSE(isPosted(kind::Reserv, reserve));
    EXPECT_EQ(test::rowCount(QStringLiteral("tRegReservTov")), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
} // namespace lv::test
