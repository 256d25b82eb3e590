/*
 * Builds SQLite databases as older versions left them, runs UpgradeDatabase() on them and compares
 * the result with the delivered template. The fixture's open() makes the file through a connection
 * of its own and then opens it as the shared connection, on which the upgrade, the parameters and
 * the checks work. Questions and reports of the upgrade end in the message hook, so answers have
 * to be set before the upgrade runs. Tests that go round several times close the shared connection
 * before making the database anew. The test of the step list needs no database: it holds the steps
 * against the schema definitions in both directions.
 */
#include "core/upgrade/Upgrade.h"
#include "core/app/Globals.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/params/ParApl.h"
#include "core/upgrade/UpgradeSteps.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace lv {
namespace {

using db::Connection;
using db::OpenMode;
using db::schema::Table;
using upgrade::UpgradeAction;

// Tables, columns with their declarations, indexes and triggers of a database, in a
// form that shows a difference line by line.
QStringList schemaOf(Connection& c) {
    // Columns stay in the order of the table, so a column added at another place is a difference;
    // indexes and triggers are sorted by name, so the order they were made in is none. CHECK
    // constraints do not appear in these lines, which is why the number checks have an expectation
    // of their own further down.
    QStringList out;
    for (const QString& t : db::tableNames(c)) {
        db::Query cols(QStringLiteral("PRAGMA table_info(%1)").arg(t), c);
        cols.exec();
        while (cols.next())
            out << QStringLiteral("%1.%2 %3 notnull=%4 default=%5 pk=%6")
                       .arg(t, cols.toString(QStringLiteral("name")), cols.toString(QStringLiteral("type")))
                       .arg(cols.toInt(QStringLiteral("notnull")))
                       .arg(cols.toString(QStringLiteral("dflt_value")))
                       .arg(cols.toInt(QStringLiteral("pk")));
        QStringList indexes;
        db::Query ix(QStringLiteral("PRAGMA index_list(%1)").arg(t), c);
        ix.exec();
        while (ix.next()) {
            const QString name = ix.toString(QStringLiteral("name"));
            // SQLite makes indexes of its own for UNIQUE and PRIMARY KEY constraints and names
            // them sqlite_autoindex_...; no CREATE INDEX brings them, so they are not compared.
            if (name.startsWith(QLatin1String("sqlite_")))
                continue;
            // The columns come in their order within the index, so an index on (a,b) differs from
            // one on (b,a).
            QStringList ixCols;
            db::Query info(QStringLiteral("PRAGMA index_info(%1)").arg(name), c);
            info.exec();
            while (info.next())
                ixCols << info.toString(QStringLiteral("name"));
            indexes << QStringLiteral("%1 index %2 unique=%3 (%4)")
                           .arg(t, name)
                           .arg(ix.toInt(QStringLiteral("unique")))
                           .arg(ixCols.join(QLatin1Char(',')));
        }
        // index_list promises no order by name; unsorted, two equal tables whose indexes were made
        // in another order would look different.
        indexes.sort();
        out << indexes;
    }
    // The whole text of a trigger is compared, so one that was made with other wording counts as
    // different even if it does the same.
    db::Query triggers(
        QStringLiteral("SELECT tbl_name, name, sql FROM sqlite_master WHERE type='trigger' ORDER BY name"), c);
    triggers.exec();
    while (triggers.next())
        out << QStringLiteral("%1 trigger %2: %3")
                   .arg(triggers.value(0).toString(), triggers.value(1).toString(), triggers.value(2).toString());
    return out;
}

// Read once, at the first call, and kept for the whole run, since each comparison needs the same
// lines. The template is opened through a separate connection, so a test may call this while its
// own database is the shared one.
QStringList deliveredSchema() {
    static const QStringList s = [] {
        auto c = db::openSeparate(test::deliveredDatabaseTemplate(), OpenMode::Shared);
        return schemaOf(*c);
    }();
    return s;
}

// The tables an upgrade from before the number checks gives them to: each
// one change.
int tablesGivenNumberChecks() {
    int n = 0;
    // Adds 1 or 0 for a table: the whole condition is the value added. Tables dropped by some step
    // and tables without a checked column add nothing. Taking the number from the schema keeps the
    // expected counts right when a table with checks is added.
    for (const Table& t : db::schema::tables())
        n += t.droppedAt == 0 && !db::schema::numberChecks(t, db::schema::kVersion).empty();
    return n;
}

// Reads through the shared connection, so one has to be open. A test that works on a separate
// connection reads the parameter there itself.
int version() {
    return static_cast<int>(GetParApl(par::DbVersion).toDouble());
}

// A database as an older program left it: the structure of `version`, the
// document kinds and currencies that version had, and whatever `prepare`
// adds. Opened as the shared connection, exclusively unless said otherwise.
class UpgradeTest : public ::testing::Test {
protected:
    // The order inside matters: structure, then built-in rows, then the version, then the test's
    // own changes, and only then the shared opening. The inner block ends the building connection
    // first, so two connections never hold the file at once.
    void open(int structure, OpenMode mode = OpenMode::Exclusive,
              const std::function<void(Connection&)>& prepare = {}) {
        resetGlobals();
        const QString path = m_dir.path() + QStringLiteral("/old.db");
        db::createEmptyFile(path);
        {
            auto c = db::openSeparate(path, OpenMode::Exclusive);
            db::createSchema(*c, structure);
            // The highest threshold reached wins, as each later condition overwrites the number:
            // structure 3 has 10 kinds, 9 has 11, 13 has 12 and 20 has 14. What is lacking to 14
            // is left for the upgrade to bring.
            int kinds = 10;
            if (structure >= 9)
                kinds = 11;
            if (structure >= 10)
                kinds = 12;
            if (structure >= 20)
                kinds = 14;
            for (int k = 1; k <= kinds; ++k)
                db::exec(QStringLiteral("INSERT INTO tVidDoc (kod, name) VALUES (%1, :n)").arg(k),
                         {{":n", content::builtInDocKindName(k)}}, *c);
            // Below structure 6 no currencies are written; the tests that want a currency table at
            // structure 5 create it in their own preparation.
            if (structure >= 6)
                for (int kod = 0; kod <= 2; ++kod)
                    content::insertBuiltInCurrency(kod, *c);
            // Structure 0 gets no version parameter at all, so the upgrade has to cope with its
            // absence and not just with a low number.
            if (structure > 0)
                SetParApl(par::DbVersion, structure, *c);
            // Runs after the version is written and may therefore replace it. That is how a test
            // gets a file with the structure of 20 that calls itself current or newer.
            if (prepare)
                prepare(*c);
        }
        // Throws for a database newer than the program. The file then stays behind complete, with
        // no connection of this function left on it, and can be opened separately.
        db::openShared(path, mode);
        // Set only after the opening has succeeded; one that throws leaves the flag as
        // resetGlobals() made it.
        gMonopol = mode == OpenMode::Exclusive;
    }

    // Runs after a failed ASSERT as well, so no test leaves its database or its globals to the
    // next. The connection is closed here, before the members are destroyed, because the temporary
    // folder deletes its files then. Tests that closed the connection themselves come through here
    // too, so closing has to bear being called twice.
    void TearDown() override {
        db::closeShared();
        resetGlobals();
    }

    // A new folder and a new hook for each test, but the same ones for all rounds inside a test:
    // hence the removal of old.db and the clearing of the hook in the loops.
    QTemporaryDir m_dir;
    test::MessageHook m_hook;
};

// One start of the common test below: where the database begins and what the user says. The answer
// serves as the hook's default, so it holds however many questions that version asks.
struct FromVersion {
    int version;
    MsgResult answer; // to both questions, when asked
};

class UpgradeFromVersion : public UpgradeTest, public ::testing::WithParamInterface<FromVersion> {};

// Whatever the start and the answers, the end has to be the same structure, version and built-in
// rows.
TEST_P(UpgradeFromVersion, EndsWithTheDeliveredStructure) {
    open(GetParam().version);
    m_hook.setDefaultAnswer(GetParam().answer);
    UpgradeDatabase();
    EXPECT_EQ(version(), db::schema::kVersion);
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
    // Only the beginning is compared, because the number of changes depends on the version the
    // upgrade started from and on the answers.
    EXPECT_TRUE(m_hook.last().startsWith(
        QStringLiteral("Произведено обновление БД до версии: %1\rКоличество изменений: ").arg(db::schema::kVersion)))
        << m_hook.last().toStdString();
    // Start 9 has 11 kinds and needs three more, start 20 has all 14 and must not get them twice.
    // The currencies likewise: start 0 has none, the others have their three already.
    EXPECT_EQ(test::rowCount("tVidDoc"), 14);
    EXPECT_EQ(test::rowCount("tValuta"), 3);
}

// Version 0 stands twice because both questions are asked from there, and either answer must lead
// to the same structure.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFromVersion,
                         ::testing::Values(FromVersion{0, MsgResult::No}, FromVersion{0, MsgResult::Yes},
                                           FromVersion{9, MsgResult::Yes}, FromVersion{13, MsgResult::No},
                                           FromVersion{20, MsgResult::Yes}),
                         [](const ::testing::TestParamInfo<FromVersion>& i) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, so the answer goes into the name: version 0 gives v0_no and
                             // v0_yes.
                             return "v" + std::to_string(i.param.version) +
                                    (i.param.answer == MsgResult::Yes ? "_yes" : "_no");
                         });

TEST_F(UpgradeTest, FromVersionZeroAsksCountsAndRepairsOldRows) {
    // The rows are written with the oldest columns alone; the project and the kind of document,
    // read back after the upgrade, can only have been filled in by it.
    open(0, OpenMode::Exclusive, [](Connection& c) {
        db::exec(QStringLiteral("INSERT INTO tRegDvigBabos (summa, id_doc) VALUES (100, 7)"), {}, c);
        db::exec(QStringLiteral("INSERT INTO tRegRealTov (kolvo, id_doc) VALUES (2, 8)"), {}, c);
        db::exec(QStringLiteral("INSERT INTO tWorkUser (id_user, info) VALUES (1, 'x')"), {}, c);
    });
    // With No to the rounding question the repair adds nothing to the number of changes, so the
    // total can be given exactly.
    m_hook.setDefaultAnswer(MsgResult::No);
    UpgradeDatabase();

    // The order counts: both questions come before the report. 97 is the number of changes from
    // version 0 apart from the number checks, so a step that gains an action changes it; the
    // tables given checks are counted from the schema.
    const QStringList expected{
        upgrade::roundingQuestionText(),
        upgrade::wideningQuestionText(),
        QStringLiteral("Произведено обновление БД до версии: %1\rКоличество изменений: %2")
            .arg(db::schema::kVersion)
            .arg(97 + tablesGivenNumberChecks()),
    };
    // The full list is compared, so any further message, such as an error of one step, fails here.
    EXPECT_EQ(m_hook.texts(), expected);
    // Money movements of the oldest structure belong to project 1; sales
    // register rows written before returns existed are sales.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_proj_doc FROM tRegDvigBabos WHERE id_doc=7")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT kod_vid_doc FROM tRegRealTov WHERE id_doc=8")).toInt(), 4);
    EXPECT_EQ(test::rowCount("tWorkUser", "id_user=1"), 1);
    // The oldest structure was given kinds 1 to 10 only, so kind 13 and its name come from the
    // upgrade.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tVidDoc WHERE kod=13")).toString(),
              QStringLiteral("Заказ на поставку"));

    // Exactly one reminder is expected: the first next() has to find it and the last one has to
    // find nothing more.
    db::Query q(QStringLiteral("SELECT * FROM tMyMessage"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toString(QStringLiteral("mini_txt")), QStringLiteral("Что нового в версии 2.2.7"));
    EXPECT_TRUE(
        q.toString(QStringLiteral("data_txt")).startsWith(QStringLiteral("Версия 2.2.7 от 06.12.2010 г.\r\n1. ")));
    EXPECT_EQ(q.toInt(QStringLiteral("count_day")), 1);
    EXPECT_EQ(q.toInt(QStringLiteral("font_size")), 10);
    EXPECT_EQ(q.toInt(QStringLiteral("font_color")), 255);
    EXPECT_EQ(q.toInt(QStringLiteral("font_bold")), 1);
    EXPECT_EQ(q.toDateTime(QStringLiteral("date_work")), db::dayStart(QDate::currentDate()));
    EXPECT_FALSE(q.next());
}

TEST_F(UpgradeTest, VersionRowMissingOnACompleteDatabaseOnlyAsksAndReminds) {
    // Each round starts from a fresh copy of the delivered database, so what the repair or the
    // reminder wrote in the first round cannot count in the second.
    for (MsgResult rounding : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(rounding == MsgResult::Yes ? "repair" : "no repair");
        resetGlobals();
        const QString path = m_dir.path() + QStringLiteral("/full.db");
        test::copyDeliveredDatabase(path);
        db::openShared(path, OpenMode::Exclusive);
        // Parameter 100 holds the version. Without it the upgrade begins at the first step
        // although the structure is complete, so each step must notice that its tables and columns
        // are there and count no change.
        db::exec(QStringLiteral("DELETE FROM tParApl WHERE ParKod=100"));
        m_hook.clear();
        // Answers are used up in the order of the questions: the first goes to the rounding, the
        // second to the widening.
        m_hook.answer(rounding).answer(MsgResult::No);

        UpgradeDatabase();

        // With No nothing is changed, so not even the closing report appears. With Yes the total
        // is 2, one for each of the two line tables the repair goes through, though no row needed
        // it.
        QStringList expected{upgrade::roundingQuestionText(), upgrade::wideningQuestionText()};
        // A repair counts one change per table, whatever it found.
        if (rounding == MsgResult::Yes)
            expected << QStringLiteral("Произведено обновление БД до версии: %1\rКоличество изменений: 2")
                            .arg(db::schema::kVersion);
        EXPECT_EQ(m_hook.texts(), expected);
        EXPECT_EQ(version(), db::schema::kVersion);
        EXPECT_EQ(test::rowCount("tMyMessage"), 1);
        EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
        db::closeShared();
    }
}

TEST_F(UpgradeTest, Version20WithDiscountColumnOnlyInWorkingCopy) {
    // The working copy has sum_skd already and the line table does not. The upgrade has to look at
    // each table by itself: skip the first and still add the column to the second.
    open(20, OpenMode::Exclusive, [](Connection& c) {
        db::exec(QStringLiteral("ALTER TABLE tTabRaschodTMP ADD COLUMN sum_skd REAL DEFAULT 0"), {}, c);
        db::exec(QStringLiteral("INSERT INTO tTabRaschod (id_doc, kolvo) VALUES (5, 1)"), {}, c);
    });
    UpgradeDatabase();
    // The line table's column, the table of imported documents' origins, the
    // programs' lock table, the kept balances and the number checks.
    EXPECT_EQ(m_hook.texts(),
              QStringList{QStringLiteral("Произведено обновление БД до версии: %1\rКоличество изменений: %2")
                              .arg(db::schema::kVersion)
                              .arg(4 + tablesGivenNumberChecks())});
    // The row was written before its column existed; it has to read 0 there and not null, or sums
    // over old documents would meet empty values.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT sum_skd FROM tTabRaschod WHERE id_doc=5")), QVariant(0.0));
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
}

TEST_F(UpgradeTest, CurrentOrNewerVersionRunsNothingAndSaysNothing) {
    for (OpenMode mode : {OpenMode::Exclusive, OpenMode::Shared}) {
        // The structure is that of 20 but the version says current. If any step ran, sum_skd would
        // appear in tTabRaschod; its absence below shows that the version alone decides.
        open(20, mode, [](Connection& c) { SetParApl(par::DbVersion, db::schema::kVersion, c); });
        UpgradeDatabase();
        EXPECT_TRUE(m_hook.texts().isEmpty());
        EXPECT_EQ(version(), db::schema::kVersion);
        EXPECT_FALSE(db::columnNames(QStringLiteral("tTabRaschod")).contains(QStringLiteral("sum_skd")));
        db::closeShared();
        // The next round, and the newer database after the loop, are made under the same name, so
        // the file has to go once its connection is closed.
        QFile::remove(m_dir.path() + QStringLiteral("/old.db"));
    }
    // A newer database is not even opened as the programs' database; handed
    // to the upgrade all the same, it is left alone.
    const QString path = m_dir.path() + QStringLiteral("/old.db");
    // The preparation runs before the shared opening, so the file already carries the newer
    // version when the opening refuses it.
    EXPECT_THROW(
        open(20, OpenMode::Exclusive, [](Connection& c) { SetParApl(par::DbVersion, db::schema::kVersion + 1, c); }),
        db::DbError);
    // Opens the file the refused opening left behind. No shared connection exists now, so the
    // upgrade and each check after it are given this connection.
    auto c = db::openSeparate(path, OpenMode::Exclusive);
    UpgradeDatabase(*c);
    EXPECT_TRUE(m_hook.texts().isEmpty());
    EXPECT_EQ(static_cast<int>(GetParApl(par::DbVersion, *c).toDouble()), db::schema::kVersion + 1);
    EXPECT_FALSE(db::columnNames(QStringLiteral("tTabRaschod"), *c).contains(QStringLiteral("sum_skd")));
}

// A database of the current structure that an earlier build made: the
// indexes are brought up to date at an exclusive start and at no other.
TEST_F(UpgradeTest, CurrentVersionGetsTheIndexesOfThisBuildWhenExclusive) {
    // Spoils the indexes in both directions: adds those that were replaced and takes away one that
    // should be there. The upgrade has to drop the former and create the latter to match the
    // template.
    const auto makeOld = [](Connection& c) {
        for (const db::schema::Index& ix : db::schema::supersededIndexes())
            db::exec(db::schema::createIndexSql(ix, c), {}, c);
        db::exec(QStringLiteral("DROP INDEX ix_tRegDvigBabos_id_ka_dt_record_type_mhd_summa"), {}, c);
    };
    open(db::schema::kVersion, OpenMode::Shared, makeOld);
    UpgradeDatabase();
    // The shared opening must leave the difference as it is. This also proves that makeOld does
    // spoil the structure, without which the second half would show nothing.
    EXPECT_NE(schemaOf(db::shared()), deliveredSchema());
    db::closeShared();
    QFile::remove(m_dir.path() + QStringLiteral("/old.db"));

    open(db::schema::kVersion, OpenMode::Exclusive, makeOld);
    UpgradeDatabase();
    // Bringing the indexes up to date is no change of version, so it is done without a question or
    // a report.
    EXPECT_TRUE(m_hook.texts().isEmpty());
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
}

// A database of the structure before, as an earlier build of it left it:
// the upgrade leaves it as this build makes a database.
TEST_F(UpgradeTest, ThePreviousStructureEndsAsThisBuildMakesIt) {
    // Besides the old indexes, a table that belongs to this structure is missing. The upgrade must
    // not trust the version number for it but has to bring tImportDoc as well.
    open(db::schema::kVersion - 1, OpenMode::Exclusive, [](Connection& c) {
        for (const db::schema::Index& ix : db::schema::supersededIndexes())
            db::exec(db::schema::createIndexSql(ix, c), {}, c);
        db::exec(QStringLiteral("DROP INDEX ix_tRegDvigBabos_id_ka_dt_record_type_mhd_summa"), {}, c);
        db::exec(QStringLiteral("DROP TABLE tImportDoc"), {}, c);
    });
    UpgradeDatabase();
    EXPECT_EQ(version(), db::schema::kVersion);
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
}

// A shop's register from before balances were kept: the upgrade sums each
// batch into its kept balance, leaves out the batches that hold nothing, and
// from then on the balances follow the register.
TEST_F(UpgradeTest, TheKeptBalancesAreSummedFromTheRegister) {
    open(22, OpenMode::Exclusive, [](Connection& c) {
        // The values stand in the order of the INSERT below: warehouse, batch, goods, quantity,
        // price, sum. Outgoing goods have a negative quantity and sum, so a balance is a plain
        // addition.
        const char* rows[] = {
            "1, 5, 1, 10, 10, 100",                        // batch 5 of goods 1 in warehouse 1: 10 in, 3 out
            "1, 5, 1, -3, 10, -30", "2, 5, 1, 4, 12, 48",  // the same batch moved on to warehouse 2
            "1, 6, 1, 2, 8, 16",    "1, 6, 1, -2, 8, -16", // a batch sold whole
        };
        for (const char* r : rows)
            db::exec(QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, num_part, id_tovar, kolvo, cena, summa) "
                                    "VALUES (%1)")
                         .arg(QLatin1String(r)),
                     {}, c);
    });
    UpgradeDatabase();
    ASSERT_EQ(version(), db::schema::kVersion);
    db::Query q(QStringLiteral("SELECT id_sklad, num_part, kolvo, summa FROM tOstPart ORDER BY id_sklad, num_part"));
    q.exec();
    std::vector<std::vector<double>> kept;
    while (q.next())
        kept.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    // Batch 5 in warehouse 1 keeps 10 - 3 = 7 and 100 - 30 = 70; the same batch in warehouse 2 is
    // a balance of its own, 4 and 48. Batch 6 comes to 2 - 2 = 0 and has no row. Whole numbers are
    // exact in a double, so plain equality will do.
    EXPECT_EQ(kept, (std::vector<std::vector<double>>{{1, 5, 7, 70}, {2, 5, 4, 48}}));
    // Takes the last 4 out of warehouse 2. The balance falls to 0 and its row has to vanish, which
    // leaves only that of warehouse 1; nothing but the register is written, so the table follows
    // by itself.
    db::exec(QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES "
                            "(2, 5, 1, -4, 12, -48)"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstPart")).toInt(), 1);
    EXPECT_TRUE(db::keptBalanceDifferences(db::shared()).empty());
}

// The previous structure's kept balances of both registers are made again
// from their rows, as this build keeps them, and follow the registers after.
TEST_F(UpgradeTest, ThePreviousStructuresKeptBalancesAreMadeAgainFromBothRegisters) {
    open(db::schema::kVersion - 1, OpenMode::Exclusive, [](Connection& c) {
        // Both registers get the same three rows, so one expected result serves both balance
        // tables, and a register that was forgotten shows up by its table's name in the trace.
        for (const char* reg : {"tRegDvigToROL", "tRegDvigTMC"})
            for (const char* r : {"1, 5, 1, 10, 10, 100", "1, 5, 1, -3, 10, -30", "1, 6, 1, 2, 8, 16"})
                db::exec(QStringLiteral("INSERT INTO %1 (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES (%2)")
                             .arg(QLatin1String(reg), QLatin1String(r)),
                         {}, c);
    });
    UpgradeDatabase();
    ASSERT_EQ(version(), db::schema::kVersion);
    for (const char* table : {"tOstPart", "tOstTMC"}) {
        SCOPED_TRACE(table);
        db::Query q(
            QStringLiteral("SELECT num_part, kolvo, summa FROM %1 ORDER BY num_part").arg(QLatin1String(table)));
        q.exec();
        std::vector<std::vector<double>> kept;
        while (q.next())
            kept.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()});
        // Batch 5 is 10 - 3 = 7 with 100 - 30 = 70, batch 6 is 2 with 16. Balances added to the
        // old ones instead of made anew would come out doubled.
        EXPECT_EQ(kept, (std::vector<std::vector<double>>{{5, 7, 70}, {6, 2, 16}}));
    }
    // Sells batch 6 whole in both registers: 2 - 2 = 0 removes its row, and batch 5 alone remains
    // in each table.
    for (const char* reg : {"tRegDvigToROL", "tRegDvigTMC"})
        db::exec(QStringLiteral("INSERT INTO %1 (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES "
                                "(1, 6, 1, -2, 8, -16)")
                     .arg(QLatin1String(reg)));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstPart")).toInt(), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstTMC")).toInt(), 1);
    EXPECT_TRUE(db::keptBalanceDifferences(db::shared()).empty());
}

TEST_F(UpgradeTest, SharedOpenOnlyWarns) {
    open(10, OpenMode::Shared);
    UpgradeDatabase();
    // The request for exclusive use is the only message: no question is put for work that will not
    // be done. The version stays 10 and no table is added.
    EXPECT_EQ(m_hook.texts(), QStringList{upgrade::needExclusiveText()});
    EXPECT_EQ(version(), 10);
    EXPECT_FALSE(db::tableNames().contains(QStringLiteral("tTmpSELECT")));
}

TEST_F(UpgradeTest, FailedStepKeepsTheLastVersionAndResumes) {
    // Something of that name that is not a table: the create fails.
    open(9, OpenMode::Exclusive,
         [](Connection& c) { db::exec(QStringLiteral("CREATE VIEW tZnPerAADoc AS SELECT 1 AS x"), {}, c); });
    // The view holds the name of a table that the step to 10_19 creates, so this run stops in that
    // step and reports only the failure.
    UpgradeDatabase();
    EXPECT_EQ(m_hook.texts(), QStringList{QStringLiteral("Ошибка при обновлении структуры БД до версии 10_19")});
    EXPECT_EQ(version(), 9);
    // The failed step left nothing half-done behind.
    EXPECT_FALSE(db::tableNames().contains(QStringLiteral("tPRMProdTab")));
    // Other parts of the same step must be undone with it: neither its table nor its column may
    // remain, or the version 9 that is still recorded would not describe the database.
    EXPECT_FALSE(db::columnNames(QStringLiteral("tTovar")).contains(QStringLiteral("fCena")));

    // With the obstacle gone, a second run starts again from the recorded version 9 and goes
    // through to the end.
    db::exec(QStringLiteral("DROP VIEW tZnPerAADoc"));
    m_hook.clear();
    // A start from version 9 asks only about the widening, so one answer is enough; starts from 0
    // and 3 ask about the rounding first.
    m_hook.answer(MsgResult::Yes); // "Увеличить поле под название организации?"
    UpgradeDatabase();
    EXPECT_EQ(version(), db::schema::kVersion);
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
    EXPECT_TRUE(
        m_hook.last().startsWith(QStringLiteral("Произведено обновление БД до версии: %1").arg(db::schema::kVersion)));
}

TEST_F(UpgradeTest, RoundingRepairOnlyWhenAsked) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "yes" : "no");
        // In each table the row with ID 1 has too many decimals and the row with ID 2 is in order
        // already, so the repair has one row to change and one to leave alone.
        open(3, OpenMode::Exclusive, [](Connection& c) {
            db::exec(
                QStringLiteral("INSERT INTO tTabRaschod (ID, kolvo, cena, summa) VALUES (1, 2.00004, 10.123449, 0)"),
                {}, c);
            db::exec(QStringLiteral("INSERT INTO tTabRaschod (ID, kolvo, cena, summa) VALUES (2, 1, 5, 5)"), {}, c);
            db::exec(QStringLiteral("INSERT INTO tTabPrichod (ID, kolvo, cena) VALUES (1, 1, 3.33333)"), {}, c);
            db::exec(QStringLiteral("INSERT INTO tTabPrichod (ID, kolvo, cena) VALUES (2, 1, 3.5)"), {}, c);
        });
        m_hook.clear();
        // Only the first answer varies. The widening is declined in both rounds, so any difference
        // between them comes from the rounding.
        m_hook.answer(answer).answer(MsgResult::No);
        UpgradeDatabase();

        db::Query q(QStringLiteral("SELECT kolvo, cena, summa FROM tTabRaschod WHERE ID=1"));
        q.exec();
        ASSERT_TRUE(q.next());
        if (answer == MsgResult::Yes) {
            // The reports count the rows that were changed, one in each table, and not the rows
            // looked at.
            EXPECT_TRUE(m_hook.contains(QStringLiteral("Скорректированы цены док.расхода: 1")));
            EXPECT_TRUE(m_hook.contains(QStringLiteral("Скорректированы цены док. поступления: 1")));
            EXPECT_DOUBLE_EQ(q.toDouble(QStringLiteral("kolvo")), 2.0);
            EXPECT_DOUBLE_EQ(q.toDouble(QStringLiteral("cena")), 10.1234);
            // The sum is worked out from the rounded values: 2.0 * 10.1234 = 20.2468, which
            // becomes 20.25 at two decimals. The stored sum of 0 is replaced.
            EXPECT_DOUBLE_EQ(q.toDouble(QStringLiteral("summa")), 20.25);
            EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT cena FROM tTabPrichod WHERE ID=1")).toDouble(), 3.3333);
        } else {
            // This word begins the reports of both tables, so one check rules out both.
            EXPECT_FALSE(m_hook.contains(QStringLiteral("Скорректированы")));
            EXPECT_DOUBLE_EQ(q.toDouble(QStringLiteral("cena")), 10.123449);
        }
        // Holds for either answer: a row that was round before must come out unchanged.
        EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summa FROM tTabRaschod WHERE ID=2")).toDouble(), 5.0);
        EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT cena FROM tTabPrichod WHERE ID=2")).toDouble(), 3.5);
        db::closeShared();
        QFile::remove(m_dir.path() + QStringLiteral("/old.db"));
    }
}

TEST_F(UpgradeTest, CurrenciesAreSeededOnlyIntoAnEmptyTable) {
    open(5, OpenMode::Exclusive, [](Connection& c) {
        // Creates the table in the form it has at structure 6 while the database still stands at
        // 5. The upgrade then meets a table that exists and holds a row, and must not add its
        // three currencies to it.
        db::exec(db::schema::createTableSql(*db::schema::table(QStringLiteral("tValuta")), 6, c), {}, c);
        db::exec(QStringLiteral("INSERT INTO tValuta (Kod, wNameKurc) VALUES (0, :n)"), {{":n", QStringLiteral("грн")}},
                 c);
    });
    m_hook.answer(MsgResult::Yes); // "Увеличить поле под название организации?"
    UpgradeDatabase();
    // One row, where an upgrade that finds no currencies ends with three: the user's own list is
    // kept as it was.
    EXPECT_EQ(test::rowCount("tValuta"), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT wNameKurc FROM tValuta")).toString(), QStringLiteral("грн"));
}

TEST_F(UpgradeTest, CurrencyThatCannotBeWrittenIsReportedAndTheUpgradeGoesOn) {
    // A currency table of some other make, without the short names.
    open(5, OpenMode::Exclusive, [](Connection& c) {
        // The table exists but lacks wNameKurc, so it is not created anew and the writing of each
        // built-in currency fails.
        db::exec(QStringLiteral("CREATE TABLE tValuta (ID INTEGER PRIMARY KEY AUTOINCREMENT, Kod INTEGER)"), {}, c);
    });
    m_hook.setDefaultAnswer(MsgResult::No);
    UpgradeDatabase();
    // Each currency is reported by itself, so the first failure does not keep the others from
    // being tried.
    for (const char* name : {"РУБ", "USD", "EUE"})
        EXPECT_TRUE(m_hook.contains(QStringLiteral("Ошибка при записи валюты %1!").arg(QString::fromUtf8(name))))
            << name;
    // These failures, unlike that of a failed step, do not hold the version back; the table merely
    // stays empty.
    EXPECT_EQ(version(), db::schema::kVersion);
    EXPECT_EQ(test::rowCount("tValuta"), 0);
}

TEST_F(UpgradeTest, WideningKeepsTheParameterTextsEvenWhenItFails) {
    const QString name =
        QStringLiteral("Общество с ограниченной ответственностью «Ромашка» и партнеры, Северный филиал");
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        // The lambda may hold references to the name and the flag because open() runs it before
        // returning.
        open(10, OpenMode::Exclusive, [&](Connection& c) {
            SetParApl(par::OrgName, name, c);
            // An index on the column keeps it from being dropped.
            if (blocked)
                db::exec(QStringLiteral("CREATE INDEX ix_test_snach ON tParApl (snachStr)"), {}, c);
        });
        m_hook.clear();
        m_hook.answer(MsgResult::Yes);
        UpgradeDatabase();
        // The message must appear when the column is blocked and must be absent when it is not;
        // the equality checks both.
        EXPECT_EQ(m_hook.contains(QStringLiteral("Не удалось сменить размер поля!")), blocked);
        EXPECT_EQ(version(), db::schema::kVersion);
        // The organisation's name has to be back in its place whichever way the widening ended,
        // and no helper column snachStrTMP may be left over.
        EXPECT_EQ(GetParApl(par::OrgName).toString(), name);
        EXPECT_FALSE(db::columnNames(QStringLiteral("tParApl")).contains(QStringLiteral("snachStrTMP")));
        db::closeShared();
        QFile::remove(m_dir.path() + QStringLiteral("/old.db"));
    }
}

TEST_F(UpgradeTest, TableWhoseNameIsPartOfAnotherIsStillCreated) {
    open(19, OpenMode::Exclusive, [](Connection& c) {
        // Only the longer name, tSezonList, exists beforehand. A check for existence that looked
        // for part of a name would find tSezon in it and skip the creation.
        db::exec(db::schema::createTableSql(*db::schema::table(QStringLiteral("tSezonList")), 20, c), {}, c);
    });
    UpgradeDatabase();
    EXPECT_TRUE(db::tableNames().contains(QStringLiteral("tSezon")));
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
}

// Every table and column the schema says a step brings is brought by that
// step, and the steps touch nothing the schema does not know.
TEST(UpgradeSteps, AgreeWithTheSchemaDefinitions) {
    // Searches only the steps with the given number, so an action standing in another step does
    // not count. Actions on whole tables are found with an empty column.
    auto find = [](UpgradeAction::Kind kind, int step, const QString& table, const QString& column) {
        for (const auto& s : upgrade::upgradeSteps())
            if (s.number == step)
                for (const UpgradeAction& a : s.actions)
                    if (a.kind == kind && a.table == table && a.column == column)
                        return true;
        return false;
    };
    // First direction, from the schema to the steps. A createdAt of 0 means the table belongs to
    // the oldest structure and needs no step; a table dropped later is asked only for the step
    // that drops it.
    for (const Table& t : db::schema::tables()) {
        if (t.createdAt > 0 && t.droppedAt == 0) {
            EXPECT_TRUE(find(UpgradeAction::Kind::CreateTable, t.createdAt, t.name, {})) << t.name.toStdString();
        }
        if (t.droppedAt > 0) {
            EXPECT_TRUE(find(UpgradeAction::Kind::DropTable, t.droppedAt, t.name, {})) << t.name.toStdString();
        }
        // The columns of a dropped table go with it, so no steps are demanded for them.
        if (t.droppedAt > 0)
            continue;
        for (const auto& c : t.columns) {
            const std::string where = (t.name + QLatin1Char('.') + c.name).toStdString();
            // A column as old as its table comes with the table's creation; only one added later
            // needs an action of its own.
            if (c.addedAt > t.createdAt) {
                EXPECT_TRUE(find(UpgradeAction::Kind::AddColumn, c.addedAt, t.name, c.name)) << where;
            }
            if (c.droppedAt > 0) {
                EXPECT_TRUE(find(UpgradeAction::Kind::DropColumn, c.droppedAt, t.name, c.name)) << where;
            }
        }
    }
    // Second direction, from the steps to the schema. Starting at 0, the numbers must rise
    // strictly, so a repeated or misplaced step fails.
    int previous = 0;
    for (const auto& s : upgrade::upgradeSteps()) {
        EXPECT_GT(s.number, previous);
        previous = s.number;
        for (const UpgradeAction& a : s.actions) {
            // These two kinds are not looked up in the schema; the others must name a table it
            // knows.
            if (a.kind == UpgradeAction::Kind::Custom || a.kind == UpgradeAction::Kind::InsertDocKind)
                continue;
            // An ASSERT, because the checks below read through this pointer and cannot go on
            // without it.
            const Table* t = db::schema::table(a.table);
            ASSERT_NE(t, nullptr) << a.table.toStdString();
            const std::string where =
                QStringLiteral("step %1 %2.%3").arg(s.number).arg(a.table, a.column).toStdString();
            switch (a.kind) {
            case UpgradeAction::Kind::CreateTable:
                EXPECT_EQ(t->createdAt, s.number) << where;
                break;
            case UpgradeAction::Kind::DropTable:
                EXPECT_EQ(t->droppedAt, s.number) << where;
                break;
            case UpgradeAction::Kind::AddColumn:
                ASSERT_NE(t->column(a.column), nullptr) << where;
                EXPECT_EQ(t->column(a.column)->addedAt, s.number) << where;
                break;
            case UpgradeAction::Kind::DropColumn:
                // The column may be dropped by the step the schema names or by a later one, so a
                // later step may drop it again. That the named step does it is checked in the
                // first direction.
                ASSERT_NE(t->column(a.column), nullptr) << where;
                EXPECT_GT(t->column(a.column)->droppedAt, 0) << where;
                EXPECT_LE(t->column(a.column)->droppedAt, s.number) << where;
                break;
            default:
                break;
            }
        }
    }
}

// Numbers another program wrote before the tables checked them (a
// not-a-number kept as a text, an infinity, a sum beyond any) stay as they
// were and are named by the upgrade, which goes on; from then on every real
// column refuses such numbers, and a table made again keeps its rows, its
// indexes, its triggers and its IDs going on where they stood.
TEST_F(UpgradeTest, NumbersStoredBeforeTheChecksAreKeptAndNamed) {
    // Filled while the database is prepared and compared after the upgrade, so it lives outside
    // the lambda, which holds it by reference.
    int goneKontra = 0;
    open(db::schema::kNumberChecksAt - 1, OpenMode::Exclusive, [&](Connection& c) {
        // 9e999 is beyond what a double can hold, and SQLite stores it as infinity.
        db::exec(QStringLiteral("INSERT INTO tCena (Cena) VALUES (9e999)"), {}, c);
        // SQLite keeps a text that is no number as a text even in a REAL column. 1e300 is an
        // ordinary finite double and still has to be named: the limit of the checks lies lower.
        db::exec(QStringLiteral("INSERT INTO tTabPrichod (id_doc, kolvo, cena) VALUES (1, 'NaN', 1e300)"), {}, c);
        db::exec(QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES "
                                "(1, 1, 1, 2, 5, 10)"),
                 {}, c);
        db::exec(QStringLiteral("INSERT INTO tKontra (name) VALUES ('первый')"), {}, c);
        // The newest row is written and deleted, so its ID survives only in SQLite's counter for
        // AUTOINCREMENT. A table made again without that counter would go on from the highest ID
        // left and give this one out a second time.
        goneKontra = int(db::insertReturningId(QStringLiteral("INSERT INTO tKontra (name) VALUES ('удален')"), {}, c));
        db::exec(QStringLiteral("DELETE FROM tKontra WHERE ID=%1").arg(goneKontra), {}, c);
    });
    UpgradeDatabase();
    EXPECT_EQ(version(), db::schema::kVersion);
    const QString named = m_hook.texts().join(QLatin1Char('|'));
    // Each column is named with the number of its rows and their IDs, so the user can find them;
    // here one row each, with ID 1.
    for (const char* part : {"tCena.Cena: 1 (ID 1)", "tTabPrichod.kolvo: 1 (ID 1)", "tTabPrichod.cena: 1 (ID 1)"})
        EXPECT_TRUE(named.contains(QLatin1String(part))) << named.toStdString();
    // Checked by value: the upgrade names the infinity and the text but neither corrects nor
    // deletes them.
    EXPECT_TRUE(std::isinf(db::scalar(QStringLiteral("SELECT Cena FROM tCena")).toDouble()));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tTabPrichod")).toString(), QStringLiteral("NaN"));
    // Collects the columns that still take a number they should refuse; an empty list means the
    // checks reached them all. The comparison of structures that follows would not show a missing
    // check.
    EXPECT_EQ(test::columnsTakingWhatNoNumberMayBe(db::shared()), QStringList{});
    EXPECT_EQ(schemaOf(db::shared()), deliveredSchema());
    // The balance register's triggers were made again with its table.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tOstPart")).toDouble(), 2);
    // Takes out the 2 that came in: the balance becomes 0 and its row has to go. This shows that
    // the triggers act on new rows, beyond merely being there.
    db::exec(QStringLiteral("INSERT INTO tRegDvigToROL (id_sklad, num_part, id_tovar, kolvo, cena, summa) VALUES "
                            "(1, 1, 1, -2, 5, -10)"));
    EXPECT_EQ(test::rowCount(QStringLiteral("tOstPart")), 0);
    // Greater than the deleted row's ID and not equal to it, so documents that still mention the
    // old partner cannot come to mean the new one.
    EXPECT_GT(db::insertReturningId(QStringLiteral("INSERT INTO tKontra (name) VALUES ('новый')")), goneKontra);
}

} // namespace
} // namespace lv
