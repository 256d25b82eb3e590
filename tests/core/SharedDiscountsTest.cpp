// The shared discount database made as a file or on a server, and found by
// application parameter 72 in either spelling.
#include "core/services/SharedDiscounts.h"

#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;

namespace {

QString createError(const db::Location& where) {
    try {
        createSharedDiscountDb(where);
    } catch (const db::DbError& e) {
        return e.text();
    }
    return QStringLiteral("created");
}

} // namespace

// Made in an empty place only; what it makes is what the programs open and
// use as the shop's shared cards.
TEST(SharedDiscounts, MadeOnlyWhereNothingIsAndOpenedByParameter72) {
    test::TestProgramFolder folder;
    test::MessageHook hook;
    QTemporaryDir dir;
    std::vector<db::Location> places{db::Location::file(dir.filePath(QStringLiteral("skd.db")))};
    std::unique_ptr<test::EmptyServerDatabase> server;
    std::unique_ptr<test::ServerTestDatabase> programs;
    if (test::onServer()) {
        server = std::make_unique<test::EmptyServerDatabase>();
        places.push_back(server->location());
        programs = std::make_unique<test::ServerTestDatabase>();
        // The programs' own database is never taken for one of shared cards.
        EXPECT_TRUE(createError(programs->location()).startsWith(QStringLiteral("База данных на сервере не пуста")));
        auto c = db::openSeparate(programs->location());
        EXPECT_EQ(test::rowCount(QStringLiteral("tDiskont"), {}, *c), 0);
        EXPECT_FALSE(isSharedDiscountDb(*c));
    }
    for (const db::Location& where : places) {
        SCOPED_TRACE(where.toText().toStdString());
        ASSERT_EQ(createError(where), QStringLiteral("created"));
        // A second time: the place is taken.
        EXPECT_NE(createError(where), QStringLiteral("created"));

        SetParApl(par::SharedDiscountDb, where.toText());
        ASSERT_TRUE(openSharedDiscountDb());
        EXPECT_TRUE(gShareDK);
        db::Connection& cards = *discountConnection();
        EXPECT_EQ(cards.engine(), where.engine);
        EXPECT_TRUE(isSharedDiscountDb(cards));
        const qint64 id = db::insertReturningId(
            QStringLiteral("INSERT INTO tDiskont (NumCard, Procent, KontraName, dt_card) VALUES (:n, :p, :k, :d)"),
            {{":n", QStringLiteral("0042")},
             {":p", 7.5},
             {":k", QStringLiteral("Клуб")},
             {":d", QDateTime(QDate(2024, 5, 1), QTime(0, 0))}},
            cards);
        EXPECT_EQ(id, 1);
        const auto row = db::firstRow(QStringLiteral("SELECT * FROM tDiskont WHERE NumCard=:n"),
                                      {{":n", QStringLiteral("0042")}}, cards);
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->value(QStringLiteral("Procent")).toDouble(), 7.5);
        EXPECT_TRUE(row->value(QStringLiteral("napominanie")).isNull()) << "an empty reminder reads as ticked";
        closeSharedDiscountDb();
    }
    EXPECT_TRUE(hook.texts().isEmpty());
}
