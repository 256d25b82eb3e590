// A free query's row too large for what the window holds is refused before
// its values are converted, with a message: alone it is the run's failure,
// after other rows it cuts the result there; the export's rows are refused
// alike. The cap here is small: the same holds for the window's 64 MB.
#include "reports/QueryResult.h"

#include "core/db/Query.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace lv;
using namespace lv::reports;

TEST(QueryResultCap, ARowOverTheCapIsRefusedBeforeItIsConverted) {
    test::TestProgramFolder folder;
    constexpr qint64 cap = 64 * 1024;
    const QString big(40000, QLatin1Char('x')); // twice as much once converted
    const db::ParamList binds{{QStringLiteral(":pSmall"), QStringLiteral("a")}, {QStringLiteral(":pBig"), big}};
    const QString alone = QStringLiteral("SELECT CAST(:pBig AS TEXT) AS v");
    const QString after = QStringLiteral("SELECT v FROM (SELECT 1 AS n, CAST(:pSmall AS TEXT) AS v UNION ALL "
                                         "SELECT 2, CAST(:pBig AS TEXT)) t ORDER BY n");

    QueryResultModel model;
    model.setLimits(kMaxResultRows, cap);
    const db::DbError e = test::dbErrorOf([&] { model.run(db::current(), alone, binds); });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Value);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Строка 1 результата запроса слишком велика")))
        << e.text().toStdString();
    EXPECT_EQ(model.rowCount(), 0);

    model.run(db::current(), after, binds);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.cut());
    EXPECT_EQ(model.rowValues()[0][0].toString(), QStringLiteral("a"));

    // The export reads every row: the large one is refused there, whole.
    StatementRows rows(db::current(), after, binds, cap);
    std::vector<QVariant> row;
    ASSERT_TRUE(rows.next(row));
    EXPECT_EQ(row[0].toString(), QStringLiteral("a"));
    EXPECT_TRUE(test::dbErrorOf([&] { rows.next(row); }).text().startsWith(QStringLiteral("Строка 2 результата")));

    // The connection serves the next statement; within the cap the row is read.
    model.setLimits(kMaxResultRows, 4 * cap);
    model.run(db::current(), alone, binds);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowValues()[0][0].toString(), big);
}

namespace {

// The address space this process holds now, in bytes.
qint64 addressSpace() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Reads the statement's result with the address space held a little above
// what the process uses: ends with 0 when the program said it ran out of
// memory, anything else otherwise.
[[noreturn]] void readPastTheMemory(const QString& sql, const QString& text) {
    const qint64 held = addressSpace();
    if (held <= 0)
        _exit(4);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(held + (24 << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(5);
    QueryResultModel model;
    try {
        model.run(db::current(), sql, {{QStringLiteral(":pText"), text}});
    } catch (const db::DbError& e) {
        if (e.text().startsWith(QStringLiteral("Результат запроса не поместился в память")))
            _exit(0);
        fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        _exit(3);
    }
    _exit(2); // it all fitted: the limit did not hold
}

} // namespace

// Short of memory while a result within the cap is converted, the program
// says so and goes on: a process of this test whose address space is held a
// little above what it uses reads a result larger than that.
TEST(QueryResultCap, AResultPastTheComputersMemoryIsSaidAndTheProgramGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TestProgramFolder folder;
    const QString megabyte(1 << 20, QLatin1Char('x'));
    const QString sql = QStringLiteral("SELECT v FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < 30) SELECT i, CAST(:pText AS TEXT) AS v FROM n) t ORDER BY i");
    EXPECT_EXIT(readPastTheMemory(sql, megabyte), ::testing::ExitedWithCode(0), "");
}
