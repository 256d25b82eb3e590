/*
 * Checks CheckPass against a delivered program folder: who gets in, what gUser holds afterwards,
 * which message a refusal shows and whether the shared connection stays open. Every test starts
 * with PathBase and DBFName naming the folder's database, and reads the outcome from those
 * globals, from the hooked messages and from the tables. Tests that swap the file, lock it or
 * reopen it exclusively call db::closeShared() first, so that CheckPass has to open the database
 * itself.
 */
#include "shell/Login.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/params/ParApl.h"
#include "core/util/Password.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sodium.h>

using namespace lv;
using namespace lv::shell;

namespace {

class LoginTest : public ::testing::Test {
protected:
    // The members are already built when SetUp runs, so folder has its path here. Both globals
    // outlive a test and some tests below change them, so they are set again each time.
    void SetUp() override {
        PathBase = folder.path() + "Base/";
        DBFName = "basesklad.db";
    }
    test::TestProgramFolder folder;
    test::MessageHook hook;
};

TEST_F(LoginTest, DeliveredAdministratorLogsInWithEmptyPassword) {
    gUser = TUser{};
    // A default TUser already has ID 1, as the refusals in the next test show, so the ID alone
    // would prove nothing. With Login emptied, finding "Admin" there shows that CheckPass filled
    // the record.
    gUser.Login.clear();
    EXPECT_TRUE(CheckPass("Admin", "", false));
    EXPECT_EQ(gUser.ID, 1);
    EXPECT_EQ(gUser.Login, "Admin");
    EXPECT_EQ(gUser.Level, 0);
    EXPECT_EQ(gUser.FullName, "Администратор");
    EXPECT_TRUE(hook.texts().isEmpty());
    EXPECT_TRUE(db::hasShared());
    EXPECT_FALSE(db::shared().isExclusive());
}

TEST_F(LoginTest, PasswordIsCheckedAgainstTheStoredHash) {
    const int id = test::addUser("Петрова", "секрет", 2, "Петрова А.И.");
    // An old row holding the password itself never matches.
    db::exec("INSERT INTO tUser (name, passw, uroven, koment) VALUES ('Сидоров', 'qwerty', 1, '')");

    // Each refused row differs from a good login in one respect: the password's letter case, no
    // password, another user's password, an unknown name, or a stored value that is not a hash.
    // Names ignore case, passwords do not.
    struct Case {
        const char* login;
        const char* password;
        bool ok;
    } cases[] = {
        {"Петрова", "секрет", true},  {"петрова", "секрет", true}, // names compare without regard to case
        {"Петрова", "Секрет", false}, {"Петрова", "", false},       {"Admin", "секрет", false},
        {"Никто", "", false},         {"Сидоров", "qwerty", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + "/" + c.password);
        hook.clear();
        // Without this reset the third case would still see the ID that the second case's
        // successful login left.
        gUser = TUser{};
        if (!c.ok)
            hook.answer(MsgResult::Ok); // the refusal's box
        EXPECT_EQ(CheckPass(c.login, c.password, false), c.ok);
        if (c.ok) {
            EXPECT_EQ(gUser.ID, id);
            EXPECT_EQ(gUser.Level, 2);
            EXPECT_EQ(gUser.Login, QString(c.login)) << "the name as typed";
            EXPECT_EQ(gUser.FullName, "Петрова А.И.");
            EXPECT_TRUE(hook.texts().isEmpty());
        } else {
            EXPECT_EQ(gUser.ID, 1) << "a failed login leaves the current user alone";
            ASSERT_EQ(hook.texts().size(), 1);
            EXPECT_EQ(hook.last(), "Пароль или логин введены не верно. \rПроверьте раскладку клавиатуры и Caps Lock.");
            EXPECT_EQ(hook.shown().back().type, MsgType::Information);
        }
    }
}

// A file that is none of ours (an empty one included) and a database newer
// than the program are refused with a message, in both starts, and left as
// they were.
TEST_F(LoginTest, EmptyFilesAndNewerDatabasesAreRefusedAndLeftAlone) {
    LV_FILE_ONLY();
    db::closeShared();
    const QString empty = folder.path() + "Base/empty.db";
    // SQLite takes a zero-length file for a new, empty database and would fill it at the first
    // write, so this file needs a refusal of its own.
    db::createEmptyFile(empty);
    const QString newer = folder.path() + "Base/newer.db";
    test::copyDeliveredDatabase(newer);
    {
        auto c = db::openSeparate(newer);
        SetParApl(par::DbVersion, db::schema::kVersion + 1, *c);
        // Leaving WAL mode makes SQLite move pending pages into the main file, so the byte
        // comparison below covers the raised version too. It has to follow the write, and the
        // block ends the connection before the bytes are read.
        db::exec("PRAGMA journal_mode=DELETE", {}, *c);
    }
    // A file that cannot be opened gives "(none)" and not an empty array, so a vanished file is
    // not mistaken for an empty one.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QByteArray newerBefore = bytes(newer);
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        DBFName = "empty.db";
        hook.clear();
        EXPECT_FALSE(CheckPass("Admin", "", exclusive));
        EXPECT_EQ(hook.texts(), QStringList{"Ошибка при доступе к базе данных!\rФайл не является базой данных "
                                            "программы:\r" +
                                            QDir::toNativeSeparators(QFileInfo(empty).canonicalFilePath())});
        // QFileInfo caches what it has read, so a new one is made here to get the size after the
        // login attempt.
        EXPECT_EQ(QFileInfo(empty).size(), 0) << "the empty file stays empty";
        EXPECT_FALSE(db::hasShared());

        DBFName = "newer.db";
        hook.clear();
        EXPECT_FALSE(CheckPass("Admin", "", exclusive));
        ASSERT_EQ(hook.texts().size(), 1);
        EXPECT_TRUE(hook.last().startsWith("Программа старше базы данных!")) << hook.last().toStdString();
        EXPECT_TRUE(hook.last().contains(QString::number(db::schema::kVersion + 1)));
        EXPECT_EQ(bytes(newer), newerBefore);
        EXPECT_FALSE(db::hasShared());
    }
}

// How long a refusal takes must not tell which login names exist: an unknown
// name costs one password check, as a wrong password of a real user does.
TEST_F(LoginTest, AnUnknownNameCostsWhatAWrongPasswordCosts) {
    test::addUser("Петрова", "секрет", 2);
    db::exec("INSERT INTO tUser (name, passw, uroven, koment) VALUES ('Сидоров', 'qwerty', 1, '')");
    for (const char* name : {"Петрова", "Никто", "Сидоров"}) {
        SCOPED_TRACE(name);
        hook.answer(MsgResult::Ok); // the refusal's box
        // The counter runs on across logins, so only its growth over this one refusal is compared.
        const int before = passwordChecks();
        EXPECT_FALSE(CheckPass(name, "неверный", false));
        EXPECT_EQ(passwordChecks() - before, 1);
    }
    // The stand-in costs what a stored hash costs.
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(standInHash().toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    // The first 30 characters of an Argon2id string are the algorithm, version and costs, as in
    // "$argon2id$v=19$m=65536,t=2,p=1". The salt comes after them and differs for each hash, so
    // the comparison must stop there.
    EXPECT_EQ(standInHash().left(30), hashPassword("x").left(30));
}

// A level the program does not know logs in as the most restricted one.
TEST_F(LoginTest, AnUnknownStoredLevelLogsInAsTheCashiers) {
    test::addUser("Странный", "1", 7);
    ASSERT_TRUE(CheckPass("Странный", "1", false));
    EXPECT_EQ(gUser.Level, 3);
}

TEST_F(LoginTest, LongLoginNameIsCutTo250Characters) {
    const QString name(300, QChar(u'я'));
    test::addUser(name, "1", 1);
    ASSERT_TRUE(CheckPass(name, "1", false));
    // The full 300 letters are typed and still find the user; only the name kept in gUser is
    // shortened. The Cyrillic letter shows that the limit counts characters, not bytes.
    EXPECT_EQ(gUser.Login, name.left(250));
}

TEST_F(LoginTest, StaleSessionsArePurgedBySevenHoursOfTheDatabaseClock) {
    // The ages are taken from the database's clock, because the purge goes by it and a server's
    // clock may differ from this machine's.
    const QDateTime now = db::engineNow();
    const auto addSession = [](const QDateTime& start) {
        return db::insertReturningId("INSERT INTO tWorkUser (id_user, HostName, DeviceNUM, date_start) "
                                     "VALUES (1, 'pc', '0', :pStart)",
                                     {{":pStart", start}});
    };
    // The four sessions are 8 h, 7 h 1 min, 6 h 58 min and 0 h old. The first two are past the
    // limit; the two minutes left to the third allow for the time the test itself takes.
    addSession(now.addSecs(-8 * 3600));
    addSession(now.addSecs(-7 * 3600 - 60));
    const qint64 young = addSession(now.addSecs(-7 * 3600 + 120));
    const qint64 fresh = addSession(now);

    // Purged whether or not the login matches.
    hook.answer(MsgResult::Ok); // the refusal's box
    EXPECT_FALSE(CheckPass("Admin", "wrong", false));
    EXPECT_EQ(test::rowCount("tWorkUser"), 2);
    EXPECT_EQ(test::rowCount("tWorkUser", QString("ID IN (%1, %2)").arg(young).arg(fresh)), 2);

    db::closeShared();
    EXPECT_TRUE(CheckPass("Admin", "", true));
    EXPECT_TRUE(db::shared().isExclusive());
    EXPECT_EQ(test::rowCount("tWorkUser"), 0) << "an exclusive login empties the sessions";
}

TEST_F(LoginTest, OpeningIsRefusedWhileAnotherProgramHoldsTheDatabase) {
    const QString text = "Ошибка при доступе к базе данных!\rВозможно она уже запущена в монопольном режиме!";
    db::closeShared();
    {
        // An exclusive login while another program has the database open is
        // told so (on a server, with how many).
        test::DbHolder other("shared", folder.location().toText());
        // Without a confirmed hold by the other program the login below would simply succeed.
        ASSERT_TRUE(other.ready());
        EXPECT_FALSE(CheckPass("Admin", "", true));
        EXPECT_EQ(hook.texts(), QStringList{db::othersConnectedText(test::onServer() ? 1 : 0)});
        EXPECT_FALSE(db::hasShared());
        // Without "Монопольно" the same database opens beside the other program.
        hook.clear();
        EXPECT_TRUE(CheckPass("Admin", "", false));
        // This program's own shared connection must be gone before the next holder asks for
        // exclusive use.
        db::closeShared();
    }
    {
        test::DbHolder other("exclusive", folder.location().toText());
        ASSERT_TRUE(other.ready());
        hook.clear();
        EXPECT_FALSE(CheckPass("Admin", "", false));
        EXPECT_EQ(hook.texts(), QStringList{text});
    }
    // The other program is gone: a new attempt succeeds.
    hook.clear();
    EXPECT_TRUE(CheckPass("Admin", "", true));
}

TEST_F(LoginTest, MissingDatabaseFileIsAskedForAndCancellingChangesNothing) {
    LV_FILE_ONLY();
    db::closeShared();
    const QString real = folder.dbPath();
    PathBase = folder.path() + "Elsewhere/";
    // No file is queued in the hook, so the dialog counts as cancelled and the login fails.
    EXPECT_FALSE(CheckPass("Admin", "", false));
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].kind, "open");
    EXPECT_EQ(hook.shown()[0].text, "Выбор базы данных...");
    EXPECT_EQ(PathBase, folder.path() + "Elsewhere/");

    // Asked again at the next attempt; the chosen file is remembered.
    hook.clear();
    hook.answerFile(real);
    EXPECT_TRUE(CheckPass("Admin", "", false));
    // The chosen path is split: the folder with its trailing slash goes to PathBase, the file name
    // to DBFName.
    EXPECT_EQ(PathBase, folder.path() + "Base/");
    EXPECT_EQ(DBFName, "basesklad.db");
}

TEST_F(LoginTest, FileThatIsNotADatabaseIsReported) {
    LV_FILE_ONLY();
    db::closeShared();
    QFile f(folder.path() + "Base/junk.db");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These 4096 bytes lack SQLite's header, so unlike a zero-length file this one cannot pass for
    // a new database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    DBFName = "junk.db";
    EXPECT_FALSE(CheckPass("Admin", "", false));
    ASSERT_EQ(hook.texts().size(), 1);
    EXPECT_TRUE(hook.last().startsWith("Ошибка при доступе к базе данных!\r"));
}

} // namespace
