// The statements a connection keeps prepared for texts that vary (a table's
// name pasted in, a list window's query): at most a cap of them, the one used
// longest ago let go of first, never one still read or awaited.
#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/db/pg/PgConnection.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lv;

namespace {

constexpr size_t kCap = db::Connection::kKeptStatements;

// A read of its own text for each `n`, answering n + v.
db::Read numbered(db::Connection& c, int n, int v) {
    return db::Read(c, QStringLiteral("SELECT %1 + :v").arg(n), {{QStringLiteral(":v"), v}});
}

qint64 answer(db::Read& r) {
    db::Rows q = r.take();
    return q->next() ? q->intAt(0) : -1;
}

// Reads `count` texts never read before (from `from` on), each answering right.
void readDistinct(db::Connection& c, int from, int count) {
    for (int n = from; n < from + count; ++n) {
        db::Read r = numbered(c, n, 1);
        ASSERT_EQ(answer(r), n + 1) << n;
    }
}

// The statements prepared on the server for the connection's session.
qint64 preparedOnServer(db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements"), {}, c).toLongLong();
}

} // namespace

TEST(DbLayer, ManyDistinctReadsKeepAtMostTheCapAndADroppedOneAnswersAgain) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    readDistinct(c, 0, int(kCap) + 60);
    EXPECT_LE(c.keptStatements(), kCap);
    if (test::onServer()) {
        EXPECT_LE(preparedOnServer(c), qint64(kCap));
    }
    // The first ones were let go of: asked again, they are prepared anew and
    // answer as before, with other values too.
    for (int n = 0; n < 5; ++n) {
        db::Read r = numbered(c, n, 40);
        EXPECT_EQ(answer(r), n + 40) << n;
    }
    EXPECT_LE(c.keptStatements(), kCap);
    if (test::onServer()) {
        EXPECT_LE(preparedOnServer(c), qint64(kCap));
    }
}

// What a reader still walks, what it holds on to, and what was kept until the
// connection closes, outlive a flood of new texts, and still read right.
TEST(DbLayer, AKeptStatementInUseIsNeverLetGoOf) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    const QString threeRows = QStringLiteral("SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 ORDER BY 1");
    // Each use of `threeRows` runs it and hands its statement to `walk`
    // while it lasts.
    using Walk = std::function<void(db::Statement&)>;
    struct Holder {
        const char* what;
        std::function<void(const Walk&)> use;
    };
    const std::vector<Holder> holders = {
        {"rows taken from a read",
         [&](const Walk& walk) {
             db::Read read(c, threeRows);
             db::Rows rows = read.take();
             walk(*rows);
         }},
        {"a cached query's use",
         [&](const Walk& walk) {
             db::CachedQuery q(threeRows, c);
             q->exec();
             walk(*q);
         }},
    };
    int from = 0;
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.what);
        h.use([&](db::Statement& s) {
            ASSERT_TRUE(s.next());
            EXPECT_EQ(s.intAt(0), 1);
            readDistinct(c, from, int(kCap) + 20);
            EXPECT_EQ(&c.cachedQuery(threeRows, db::Connection::Kept::WhileRecent), &s);
            ASSERT_TRUE(s.next());
            EXPECT_EQ(s.intAt(0), 2);
            ASSERT_TRUE(s.next());
            EXPECT_EQ(s.intAt(0), 3);
            EXPECT_FALSE(s.next());
        });
        from += int(kCap) + 20;
    }

    // Kept until the connection closes: its holder's reference stays good.
    db::Statement& fixed = c.cachedQuery(QStringLiteral("SELECT 7 + :v"));
    readDistinct(c, from, int(kCap) + 20);
    from += int(kCap) + 20;
    EXPECT_EQ(&c.cachedQuery(QStringLiteral("SELECT 7 + :v")), &fixed);
    fixed.exec({{":v", 1}});
    ASSERT_TRUE(fixed.next());
    EXPECT_EQ(fixed.intAt(0), 8);
    fixed.finish();
}

// A read sent ahead keeps its statement until it is taken: the answer that
// came meanwhile is taken without asking again.
TEST(DbLayer, AReadSentAheadKeepsItsStatementUntilTaken) {
    test::TestProgramFolder folder;
    auto& c = db::shared();
    db::PgConnection* server = db::serverOf(c);
    db::Read ahead = numbered(c, -1, 100);
    EXPECT_EQ(ahead.send(), server != nullptr);
    readDistinct(c, 0, int(kCap) + 20);
    const quint64 before = server ? server->roundTrips() : 0;
    EXPECT_EQ(answer(ahead), 99);
    if (server) {
        EXPECT_EQ(server->roundTrips(), before) << "its answer was asked for again";
    }
    EXPECT_LE(c.keptStatements(), kCap);
}
