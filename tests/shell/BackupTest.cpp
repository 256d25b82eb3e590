#include "shell/DbBackup.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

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

class BackupTest : public ::testing::Test {
protected:
    BackupTest() : folder(db::OpenMode::Exclusive) {}
    void SetUp() override {
        LV_FILE_ONLY();
        PathBase = folder.path() + "Base/";
        DBFName = "basesklad.db";
        PathArh = folder.path() + "ArhDB/";
        QDir().mkpath(PathArh);
        backup.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(9, 5)); };
        backup.onStatus = [this](const QString& s) { statuses << s; };
        for (int i = 0; i < 50; ++i)
            db::exec("INSERT INTO tListActionUsers (kod_action, ActionStr) VALUES (1, 'строка журнала')");
    }
    QString copyPath() const { return PathArh + "1032026-95-basesklad.db"; }
    int copiedLogRows(const QString& path) {
        auto c = db::openSeparate(path);
        return test::rowCount("tListActionUsers", {}, *c);
    }

    test::TestProgramFolder folder;
    test::MessageHook hook;
    TDbBackup backup;
    QStringList statuses;
};

TEST_F(BackupTest, CopyIsMadeUnderTheStampedNameAndTheDatabaseReopened) {
    hook.answer(MsgResult::No);
    EXPECT_EQ(backup.run(), copyPath());
    ASSERT_TRUE(QFile::exists(copyPath()));
    EXPECT_EQ(copiedLogRows(copyPath()), 50);
    EXPECT_EQ(hook.texts(), QStringList{"БД СКОПИРОВАНА!\rСжать рабочую БД?"});
    EXPECT_EQ(statuses, QStringList({"База данных закрыта...", "База данных открыта..."}));
    ASSERT_TRUE(db::hasShared());
    EXPECT_TRUE(db::shared().isExclusive());
    EXPECT_EQ(test::rowCount("tListActionUsers"), 50) << "No: the working database is left alone";
}

TEST_F(BackupTest, NoOtherProgramGetsInWhileTheDatabaseIsClosed) {
    bool tried = false;
    backup.onStatus = [&](const QString& s) {
        if (s == "База данных закрыта..." && !tried) {
            tried = true;
            test::DbHolder other("shared", folder.location().toText());
            EXPECT_FALSE(other.ready());
        }
    };
    hook.answer(MsgResult::No);
    backup.run();
    EXPECT_TRUE(tried);
    EXPECT_TRUE(db::hasShared());
}

TEST_F(BackupTest, CompactingInPlaceAfterEmptyingTheEventLog) {
    hook.answer(MsgResult::Yes).answer(MsgResult::Yes);
    backup.run();
    EXPECT_EQ(hook.texts(), QStringList({"БД СКОПИРОВАНА!\rСжать рабочую БД?", "Очистить журнал событий?"}));
    EXPECT_TRUE(hook.defaultsToNo("Очистить журнал событий?")) << "one Enter never empties the log";
    EXPECT_EQ(copiedLogRows(copyPath()), 50) << "the copy keeps the log";
    ASSERT_TRUE(db::hasShared());
    EXPECT_TRUE(db::shared().isExclusive());
    EXPECT_EQ(test::rowCount("tListActionUsers"), 0);
    EXPECT_EQ(test::rowCount("tUser"), 1) << "the compacted database is the same database";
    EXPECT_FALSE(QFile::exists(folder.path() + "Base/TMPfiles.db"));
}

TEST_F(BackupTest, CompactingInPlaceKeepingTheEventLog) {
    hook.answer(MsgResult::Yes).answer(MsgResult::No);
    backup.run();
    EXPECT_EQ(test::rowCount("tListActionUsers"), 50);
}

TEST_F(BackupTest, MissingArchiveFolderIsAskedForAndCancellingCopiesNothing) {
    QDir(PathArh).removeRecursively();
    EXPECT_EQ(backup.run(), "");
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].kind, "folder");
    EXPECT_FALSE(QDir(PathArh).exists());
    EXPECT_TRUE(db::hasShared());

    hook.clear();
    const QString chosen = folder.path() + "Копии";
    QDir().mkpath(chosen);
    hook.answerFile(chosen);
    hook.answer(MsgResult::No);
    EXPECT_EQ(backup.run(), chosen + "/1032026-95-basesklad.db");
    EXPECT_EQ(PathArh, chosen + "/");
    EXPECT_TRUE(QFile::exists(PathArh + "1032026-95-basesklad.db"));
}

TEST_F(BackupTest, TheFolderDialogStartsAsNearTheArchiveFolderAsThereIsOne) {
    struct Case {
        const char* archive; // below the program folder
        const char* start;   // where the dialog starts, below the program folder
    } cases[] = {
        {"ArhDB/", ""},
        {"Копии/2026/март/", "Копии"},
    };
    QDir(folder.path()).mkpath("Копии");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        QDir(PathArh).removeRecursively();
        PathArh = folder.path() + QString::fromUtf8(c.archive);
        hook.clear();
        EXPECT_EQ(backup.run(), "");
        ASSERT_EQ(hook.shown().size(), 1u);
        EXPECT_EQ(hook.shown()[0].kind, "folder");
        EXPECT_EQ(QDir(hook.shown()[0].dir), QDir(folder.path() + QString::fromUtf8(c.start)));
    }
}

TEST_F(BackupTest, FailedCopyIsReportedAndNothingFurtherOffered) {
    // The target name is taken by a folder: the copy cannot be written.
    QDir().mkpath(copyPath());
    EXPECT_EQ(backup.run(), "");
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
    w.N_SaveDBClick();
    EXPECT_TRUE(QDir(PathArh).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(hook.texts().isEmpty());
    gQueryClose = false;
}

} // namespace
