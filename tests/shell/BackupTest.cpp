/*
 * Runs TDbBackup, and the main window's command for it, against a database file and against a
 * server. The fixtures open the database exclusively, fix the clock so that archive names are
 * predictable, queue the answers to coming messages and then call run(). A test then checks the
 * returned path, the files in the archive folder, the texts and dialogs recorded by the hook, and
 * whether the shared connection is open again. The archive folder is a global that run() both
 * reads and changes, so a test sets it before the call and may check it afterwards. Answers must
 * be queued before run(), because the messages come up inside it.
 */
#include "shell/DbBackup.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/pg/ServerDump.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "datakit/Builders.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

// The numbers are joined as they are, with no zero padding: 10 March 2026 at 09:05 gives 10, 3,
// 2026 and then 9, 5, hence "1032026-95-". Seconds are dropped, so 23:59:59 ends in "2359". Other
// tests build their expected file names from the first of these stamps.
TEST(BackupStampTest, DayMonthYearThenHourMinuteWithoutLeadingZeros) {
    const struct {
        QDateTime at;
        const char* stamp;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 10), QTime(9, 5)), "1032026-95-"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 7)), "112027-07-"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "31122025-2359-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDbBackup::stamp(c.at), c.stamp);
}

// A database opened exclusively, an archive folder, a backup at a fixed
// moment and fifty rows of the event log.
class BackupFixture : public ::testing::Test {
protected:
    // The backup is offered only to a program that holds the database exclusively, so the fixture
    // has to open it that way.
    BackupFixture() : folder(db::OpenMode::Exclusive) {}
    // Called from the SetUp of each derived fixture rather than from a SetUp here, so that a
    // fixture can first choose its engine and name its database file.
    void prepare() {
        PathArh = folder.path() + "ArhDB/";
        QDir().mkpath(PathArh);
        // With the moment fixed, every run() in a test produces the same stamp, so a second run
        // aims at the same file name as the first.
        backup.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(9, 5)); };
        backup.onStatus = [this](const QString& s) { statuses << s; };
        // A known number of rows tells a copy taken before the log was emptied (50) from a working
        // database after it (0).
        for (int i = 0; i < 50; ++i)
            db::exec("INSERT INTO tListActionUsers (kod_action, ActionStr) VALUES (1, 'строка журнала')");
    }

    // Members are destroyed in reverse order, so the backup and the hook are gone before the
    // folder with its database.
    test::TestProgramFolder folder;
    test::MessageHook hook;
    TDbBackup backup;
    // Filled only through the callback set in prepare(); a test that installs its own onStatus
    // leaves this list empty.
    QStringList statuses;
};

// The database file's backup: closed, copied and compacted, reopened.
class BackupTest : public BackupFixture {
protected:
    void SetUp() override {
        LV_FILE_ONLY();
        PathBase = folder.path() + "Base/";
        DBFName = "basesklad.db";
        prepare();
    }
    QString copyPath() const { return PathArh + "1032026-95-basesklad.db"; }
    // Counts through a connection of its own, so the shared one stays on the working database.
    // That connection ends with the function, and the empty condition means that all rows are
    // counted.
    int copiedLogRows(const QString& path) {
        auto c = db::openSeparate(path);
        return test::rowCount("tListActionUsers", {}, *c);
    }
};

TEST_F(BackupTest, CopyIsMadeUnderTheStampedNameAndTheDatabaseReopened) {
    // Declines the compaction, which on a database file is asked in the same message that reports
    // the copy.
    hook.answer(MsgResult::No);
    EXPECT_EQ(backup.run(), copyPath());
    ASSERT_TRUE(QFile::exists(copyPath()));
    EXPECT_EQ(copiedLogRows(copyPath()), 50);
    // Comparing the whole list also proves that no question about the event log follows a No.
    EXPECT_EQ(hook.texts(), QStringList{"БД СКОПИРОВАНА!\rКопия: " + copyPath() + "\rСжать рабочую БД?"});
    // Exactly one closing and one reopening, in this order; a compaction would be a reason for
    // more, and here it was declined.
    EXPECT_EQ(statuses, QStringList({"База данных закрыта...", "База данных открыта..."}));
    ASSERT_TRUE(db::hasShared());
    EXPECT_TRUE(db::shared().isExclusive());
    EXPECT_EQ(test::rowCount("tListActionUsers"), 50) << "No: the working database is left alone";
}

TEST_F(BackupTest, NoOtherProgramGetsInWhileTheDatabaseIsClosed) {
    bool tried = false;
    // Replaces the recorder from prepare(). The callback runs inside run(), at the moment the
    // database is reported closed, which is the only point where another program could slip in.
    backup.onStatus = [&](const QString& s) {
        if (s == "База данных закрыта..." && !tried) {
            tried = true;
            // The constructor waits for the helper's first line, so the attempt is decided before
            // the callback returns. The object dies at the end of this block, and its destructor
            // ends the helper before the backup goes on.
            test::DbHolder other("shared", folder.location().toText());
            EXPECT_FALSE(other.ready());
        }
    };
    hook.answer(MsgResult::No);
    backup.run();
    // Without this check the test would also pass if the status text changed and the attempt were
    // never made.
    EXPECT_TRUE(tried);
    EXPECT_TRUE(db::hasShared());
}

TEST_F(BackupTest, CompactingInPlaceAfterEmptyingTheEventLog) {
    // Answers are used in the order they are queued: the first agrees to compact, the second to
    // empty the event log.
    hook.answer(MsgResult::Yes).answer(MsgResult::Yes);
    backup.run();
    EXPECT_EQ(hook.texts(),
              QStringList({TDbBackup::copiedText(copyPath()) + "\rСжать рабочую БД?", "Очистить журнал событий?"}));
    EXPECT_TRUE(hook.defaultsToNo("Очистить журнал событий?")) << "one Enter never empties the log";
    // The copy has 50 rows and the working database 0, which fixes the order: copy first, empty
    // the log afterwards.
    EXPECT_EQ(copiedLogRows(copyPath()), 50) << "the copy keeps the log";
    ASSERT_TRUE(db::hasShared());
    EXPECT_TRUE(db::shared().isExclusive());
    EXPECT_EQ(test::rowCount("tListActionUsers"), 0);
    EXPECT_EQ(test::rowCount("tUser"), 1) << "the compacted database is the same database";
    EXPECT_FALSE(QFile::exists(folder.path() + "Base/TMPfiles.db"));
}

TEST_F(BackupTest, CompactingInPlaceKeepingTheEventLog) {
    // Agreeing to compact does not imply emptying the log; the second answer alone decides that,
    // and all 50 rows survive the compaction.
    hook.answer(MsgResult::Yes).answer(MsgResult::No);
    backup.run();
    EXPECT_EQ(test::rowCount("tListActionUsers"), 50);
}

TEST_F(BackupTest, AMissingChosenArchiveFolderIsAskedForAndCancellingCopiesNothing) {
    PathArh = folder.path() + "Флешка/Копии/";
    // No folder is queued as an answer, so the dialog counts as cancelled: run() returns an empty
    // path, and the missing folder is not created behind the user's back.
    EXPECT_EQ(backup.run(), "");
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].kind, "folder");
    EXPECT_FALSE(QDir(PathArh).exists());
    EXPECT_TRUE(db::hasShared());

    // Drops the dialog recorded by the first run before the second half queues its own answers.
    hook.clear();
    const QString chosen = folder.path() + "Копии";
    QDir().mkpath(chosen);
    hook.answerFile(chosen);
    hook.answer(MsgResult::No);
    EXPECT_EQ(backup.run(), chosen + "/1032026-95-basesklad.db");
    // The folder was chosen without a trailing slash, but the global gets one, because file names
    // are appended to it directly. The choice also replaces the missing folder for later backups.
    EXPECT_EQ(PathArh, chosen + "/");
    EXPECT_TRUE(QFile::exists(PathArh + "1032026-95-basesklad.db"));
}

TEST_F(BackupTest, TheFolderDialogStartsAsNearTheArchiveFolderAsThereIsOne) {
    struct Case {
        const char* archive; // below the program folder
        const char* start;   // where the dialog starts, below the program folder
    } cases[] = {
        {"Архив/", ""},
        {"Копии/2026/март/", "Копии"},
    };
    // Only the top of the second path exists. From "Копии/2026/март/" the search has to climb past
    // two missing levels to reach "Копии", while "Архив/" has no existing part below the program
    // folder and so ends at that folder itself.
    QDir(folder.path()).mkpath("Копии");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // On the first pass this removes the folder made by prepare(); on the second the path was
        // never created and there is nothing to remove.
        QDir(PathArh).removeRecursively();
        PathArh = folder.path() + QString::fromUtf8(c.archive);
        hook.clear();
        EXPECT_EQ(backup.run(), "");
        ASSERT_EQ(hook.shown().size(), 1u);
        EXPECT_EQ(hook.shown()[0].kind, "folder");
        // Compared as QDir objects, so a trailing slash on one side does not make equal folders
        // differ.
        EXPECT_EQ(QDir(hook.shown()[0].dir), QDir(folder.path() + QString::fromUtf8(c.start)));
    }
}

TEST_F(BackupTest, FailedCopyIsReportedAndNothingFurtherOffered) {
    // The target name is taken by a folder: the copy cannot be written.
    QDir().mkpath(copyPath());
    EXPECT_EQ(backup.run(), "");
    // One message only: after a failure neither the compaction nor the emptying of the log is
    // offered, so the log cannot be lost without a copy. The database must still be reopened with
    // its 50 rows.
    ASSERT_EQ(hook.texts().size(), 1);
    EXPECT_TRUE(hook.last().startsWith("БД НЕ СКОПИРОВАНА!")) << hook.last().toStdString();
    EXPECT_FALSE(hook.contains("БД СКОПИРОВАНА!\r"));
    ASSERT_TRUE(db::hasShared());
    EXPECT_EQ(test::rowCount("tListActionUsers"), 50);
}

TEST_F(BackupTest, MainWindowOffersTheBackupOnlyInExclusiveMode) {
    THeardForm w;
    gUser = TUser{};
    gLoginOK = true;
    w.show();
    EXPECT_TRUE(w.action("N_SaveDB")->isVisible());
    EXPECT_TRUE(w.action("N_SaveDB")->isEnabled());
    hook.answer(MsgResult::No);
    w.action("N_SaveDB")->trigger();
    // The window runs its own backup, not the fixture's, so the clock is the real one and the name
    // can only be matched by a pattern. The time part has two to four digits, since 00:07 gives
    // "07" and 23:59 gives "2359".
    QStringList copies = QDir(PathArh).entryList({"*-basesklad.db"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].contains(QRegularExpression("^\\d{5,8}-\\d{2,4}-basesklad\\.db$")));
    EXPECT_EQ(w.statusPanel(0)->text(), "База данных открыта...");
    gQueryClose = false;
}

TEST(SharedBackupTest, SharedModeDoesNotOfferTheBackup) {
    test::TestProgramFolder folder;
    test::MessageHook hook;
    THeardForm w;
    gUser = TUser{};
    gLoginOK = true;
    w.show();
    EXPECT_FALSE(w.action("N_SaveDB")->isVisible());
    PathArh = folder.path() + "ArhDB/";
    QDir().mkpath(PathArh);
    // Calls the handler directly, past the hidden menu item: it has to refuse by itself, leaving
    // no file and showing no message.
    w.N_SaveDBClick();
    EXPECT_TRUE(QDir(PathArh).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(hook.texts().isEmpty());
    gQueryClose = false;
}

// ---------------------------------------------------------------------------
// A database on a server: the server's dump program writes the archive while
// the program's hold keeps everyone else out.

// A stand-in for pg_dump: a shell script that says a version and does what
// `body` does when asked for a dump.
QString fakeTool(const QString& dir, const QString& name, const QString& version, const QString& body) {
    // The version branch exits before `body` is reached, so the body runs only for a real dump
    // request and sees its arguments as "$@". The result is the script's full path, or an empty
    // string when the file cannot be written.
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // Both values go in with one arg() call, which fills the places in a single pass; a percent
    // sign and digit inside `body` would not be taken for another place.
    f.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then echo \"pg_dump (PostgreSQL) %1\"; exit 0; "
                           "fi\n%2\n")
                .arg(version, body)
                .toUtf8());
    f.close();
    // QProcess can start the script only if it is executable, and a newly written file is not.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// PostgreSQL gives this as one integer with the major version in front: 160004 divided by 10000 is
// 16.
int serverVersion() {
    return db::scalar("SHOW server_version_num").toInt();
}

class ServerBackupTest : public BackupFixture {
protected:
    void SetUp() override {
        LV_SERVER_ONLY();
        prepare();
        // A few posted documents, so that the registers have something to tell.
        test::Builder b;
        const int sklad = b.warehouse("Основной");
        const int supplier = b.counterparty("Поставщик");
        const int buyer = b.counterparty("Покупатель");
        const int goods = b.goods("Гвозди");
        // The receipt is dated before the sale and posted first, so the sale draws on goods that
        // are already there.
        const int receipt = b.receipt(QDateTime(QDate(2026, 3, 1), QTime(10, 0)), sklad, supplier, {{goods, 10, 2.5}});
        const int sale = b.sale(QDateTime(QDate(2026, 3, 2), QTime(11, 0)), sklad, buyer, {{goods, 4, 3.75}});
        ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true));
        ASSERT_TRUE(PostDocument(kind::Raschod, sale, true));
        // Counted after the posting instead of assuming fifty, since posting may write log rows of
        // its own.
        logRows = test::rowCount("tListActionUsers");
    }
    QString archivePath() const { return PathArh + "1032026-95-" + folder.location().name + ".dump"; }

    // The archive restored by the one command the manual gives, into an empty
    // database of its own.
    std::unique_ptr<test::EmptyServerDatabase> restore(const QString& archive) {
        auto into = std::make_unique<test::EmptyServerDatabase>();
        // pg_restore is taken from beside the chosen pg_dump so that the two match in version; an
        // older one may not read the archive. If none is there, the one on the search path is
        // used.
        const QString dump = choosePgDump(serverVersion(), installedPgDumps());
        const QString pgRestore = QFileInfo(dump).absolutePath() + "/pg_restore";
        QProcess p;
        // --no-owner leaves out ownership commands, so the role that owned the original objects
        // need not exist. --single-transaction makes the restore all or nothing and turns any
        // error into a non-zero exit code.
        p.start(QFileInfo(pgRestore).isExecutable() ? pgRestore : QString("pg_restore"),
                {"--no-owner", "--single-transaction", "--host=" + into->location().host,
                 "--username=" + into->location().user, "--dbname=" + into->location().name, archive});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return into;
    }

    int logRows = 0;
};

// The archive, restored into an empty database, gives the same registers and
// rows; the database stays open and exclusive throughout, and the event log
// is emptied on request after the archive has it.
TEST_F(ServerBackupTest, TheArchiveRestoresToTheSameDatabase) {
    // One answer serves two messages: on a server the first only reports the copy with a note on
    // compaction, and the Yes goes to the question about the log.
    hook.answer(MsgResult::Yes);
    EXPECT_EQ(backup.run(), archivePath());
    ASSERT_TRUE(QFile::exists(archivePath()));
    EXPECT_FALSE(QFile::exists(archivePath() + ".part"));
    EXPECT_EQ(hook.texts(),
              QStringList({"БД СКОПИРОВАНА!\rКопия: " + archivePath() + "\r" + TDbBackup::serverCompactionText(),
                           "Очистить журнал событий?"}));
    EXPECT_TRUE(hook.defaultsToNo("Очистить журнал событий?"));
    EXPECT_TRUE(statuses.isEmpty()) << "the database was never closed";
    ASSERT_TRUE(db::hasShared());
    EXPECT_TRUE(db::shared().isExclusive());
    EXPECT_EQ(test::rowCount("tListActionUsers"), 0);

    const auto restored = restore(archivePath());
    auto copy = db::openSeparate(restored->location());
    EXPECT_EQ(test::rowCount("tListActionUsers", {}, *copy), logRows)
        << "the archive was taken before the log was emptied";
    // Ordering by ID makes the rows comparable one by one. The event log is not in the list
    // because by now it is empty in the working database; its count was checked above.
    for (const char* sql : {"SELECT * FROM tRegDvigTMC ORDER BY ID", "SELECT * FROM tRegDvigBabos ORDER BY ID",
                            "SELECT * FROM tRegRealTov ORDER BY ID", "SELECT * FROM tTovar ORDER BY ID",
                            "SELECT * FROM tDocRaschod ORDER BY ID", "SELECT * FROM tParApl ORDER BY ID"}) {
        const QStringList original = test::rowsAsText(sql, db::shared());
        // Two empty results would compare equal and prove nothing, so the original must have rows.
        EXPECT_FALSE(original.isEmpty()) << sql;
        EXPECT_EQ(test::rowsAsText(sql, *copy), original) << sql;
    }
    // It is a database of the programs: it opens, and new rows follow the
    // largest IDs.
    const qint64 last = db::scalar("SELECT MAX(ID) FROM tTovar").toLongLong();
    copy.reset();
    db::closeShared();
    db::openShared(restored->location());
    EXPECT_EQ(test::Builder().goods("После восстановления"), last + 1);
    // Puts the shared connection back on the fixture's own database, exclusively, before
    // `restored` is destroyed; otherwise the temporary database would still be in use at that
    // point.
    db::closeShared();
    db::openShared(folder.location(), db::OpenMode::Exclusive);
}

// Another program that comes while the dump runs is not let in.
TEST_F(ServerBackupTest, NoOtherProgramGetsInWhileTheDumpRuns) {
    const QString real = choosePgDump(serverVersion(), installedPgDumps());
    ASSERT_FALSE(real.isEmpty());
    QTemporaryDir tools;
    const QString tried = tools.filePath("tried.txt");
    // The wrapper claims version 99.0 so that it passes as new enough. It first runs the helper in
    // shared mode, with output and errors going to the file, then hands over to the real pg_dump
    // with the same arguments, so the attempt falls inside run(). Input from /dev/null is at its
    // end at once, so the helper would not wait there even if it were let in.
    const QString wrapper = fakeTool(
        tools.path(), "pg_dump", "99.0",
        QString("'%1' shared '%2' </dev/null >'%3' 2>&1\nexec '%4' \"$@\"")
            .arg(QCoreApplication::applicationDirPath() + "/lv_dbholder", folder.location().toText(), tried, real));
    backup.copyPrograms = QStringList{wrapper};
    hook.answer(MsgResult::No);
    EXPECT_EQ(backup.run(), archivePath());
    QFile f(tried);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString holder = QString::fromUtf8(f.readAll()).trimmed();
    // The prefix comes from the helper itself: a shell error about a helper that could not start
    // would land in the same file but begin differently. The next check ties the refusal to the
    // exclusive mode.
    EXPECT_TRUE(holder.startsWith("failed:")) << holder.toStdString();
    EXPECT_TRUE(holder.contains("монопольном")) << holder.toStdString();
    EXPECT_EQ(test::rowCount("tListActionUsers"), logRows);
}

// No dump program as new as the server, or a dump that fails: said, and no
// archive is left, nor is an earlier one of the same name spoilt.
TEST_F(ServerBackupTest, AFailedDumpIsSaidAndLeavesNoArchive) {
    QTemporaryDir tools;
    const QString old = fakeTool(tools.path(), "pg_dump_old", "9.6.24", "exit 0");
    // Version 99.1 passes the version check, so this one is really run. It finds the --file=
    // argument, writes "partial" to that path, prints an error and exits with 1, leaving run() an
    // unfinished file to remove.
    const QString broken = fakeTool(tools.path(), "pg_dump_broken", "99.1",
                                    "for a in \"$@\"; do case $a in --file=*) echo partial > \"${a#--file=}\";; esac; "
                                    "done\necho 'pg_dump: error: connection lost' >&2\nexit 1");
    const QString major = QString::number(serverVersion() / 10000);
    const struct {
        QStringList tools;
        QString says;
    } cases[] = {
        {{}, "Не найдена программа pg_dump версии " + major + " или новее"},
        {{old}, "Найдены только более старые: " + old + " (9.6)"},
        {{broken}, "pg_dump: error: connection lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        // The fixed clock gives the new archive the same name as this earlier one, so a dump
        // written straight over it would show.
        QFile earlier(archivePath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier archive");
        earlier.close();
        backup.copyPrograms = c.tools;
        hook.clear();
        EXPECT_EQ(backup.run(), "");
        ASSERT_EQ(hook.texts().size(), 1);
        EXPECT_TRUE(hook.last().startsWith("БД НЕ СКОПИРОВАНА!\r")) << hook.last().toStdString();
        EXPECT_TRUE(hook.last().contains(c.says)) << hook.last().toStdString();
        // The folder may hold this one file and nothing else, so an unfinished dump is noticed
        // under whatever name it was written.
        EXPECT_EQ(QDir(PathArh).entryList(QDir::Files), QStringList{QFileInfo(archivePath()).fileName()});
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier archive");
        earlier.close();
        EXPECT_TRUE(db::hasShared());
        EXPECT_EQ(test::rowCount("tListActionUsers"), logRows);
    }
}

// The main window's command takes the archive on a server as on the file.
TEST_F(ServerBackupTest, FromTheMainWindow) {
    hook.answer(MsgResult::No);
    THeardForm w;
    gUser = TUser{};
    gLoginOK = true;
    w.show();
    ASSERT_TRUE(w.action("N_SaveDB")->isVisible());
    w.action("N_SaveDB")->trigger();
    const QStringList archives = QDir(PathArh).entryList({"*.dump"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    // The real clock applies here too, so only the shape of the stamp is checked, followed by the
    // name of the server's database.
    EXPECT_TRUE(archives[0].contains(QRegularExpression("^\\d{5,8}-\\d{2,4}-" + folder.location().name + "\\.dump$")))
        << archives[0].toStdString();
    EXPECT_EQ(w.statusPanel(0)->text(), "База данных открыта...");
    gQueryClose = false;
}

// ---------------------------------------------------------------------------
// The archive folder, the same on either engine.

class BackupFolderTest : public BackupFixture {
protected:
    // Neither engine is singled out here, so these tests run on both. The two file names matter
    // only when the database is a file.
    void SetUp() override {
        PathBase = folder.path() + "Base/";
        DBFName = "basesklad.db";
        prepare();
    }
    // The copy's name in `dir`: of the database file, or the server's archive.
    QString copyIn(const QString& dir) const {
        return dir + "1032026-95-" + (test::onServer() ? folder.location().name + ".dump" : DBFName);
    }
};

// "ArhDB" in the program folder, where the manual says the copies go, is
// made when it is missing (also when the settings name no folder at all),
// and the user is told where the copy went. When it cannot be made the user
// is asked for a folder, as for a missing folder of the shop's own choice.
TEST_F(BackupFolderTest, TheProgramsOwnArchiveFolderIsMadeWhenMissing) {
    const QString arhDB = folder.path() + "ArhDB/";
    const struct {
        const char* setting;
        QString pathArh;
    } cases[] = {
        {"the default folder", arhDB},
        {"no folder set", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // The second pass starts with the folder and archive made by the first, so they are
        // removed to make it missing again.
        QDir(arhDB).removeRecursively();
        PathArh = c.pathArh;
        hook.clear();
        // A single No suits both engines: it declines the compaction on a file and the emptying of
        // the log on a server.
        hook.answer(MsgResult::No);
        EXPECT_EQ(backup.run(), copyIn(arhDB));
        EXPECT_TRUE(QFile::exists(copyIn(arhDB)));
        // When the setting was empty, run() has to store the folder it fell back to, not merely
        // use it once.
        EXPECT_EQ(PathArh, arhDB);
        ASSERT_FALSE(hook.shown().empty());
        for (const auto& shown : hook.shown())
            EXPECT_NE(shown.kind, "folder") << "no folder is asked for";
        // Only the start of the message is compared, because what follows the path differs between
        // a file and a server.
        EXPECT_TRUE(hook.texts().first().startsWith("БД СКОПИРОВАНА!\rКопия: " + copyIn(arhDB) + "\r"))
            << hook.texts().first().toStdString();
        ASSERT_TRUE(db::hasShared());
        EXPECT_TRUE(db::shared().isExclusive());
    }

    QDir(arhDB).removeRecursively();
    // A plain file named like the folder makes creating the folder impossible. With no answer
    // queued the dialog is cancelled, and the file in the way must be left as it is.
    QFile inTheWay(folder.path() + "ArhDB");
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    PathArh = arhDB;
    hook.clear();
    EXPECT_EQ(backup.run(), "");
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].kind, "folder");
    EXPECT_TRUE(QFileInfo(folder.path() + "ArhDB").isFile());
    ASSERT_TRUE(db::hasShared());
    EXPECT_TRUE(db::shared().isExclusive());
}

} // namespace
