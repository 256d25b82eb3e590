/*
 * Runs the program's main window from construction to closing on a program folder and database
 * made anew for each test, and checks the menus, messages, global settings, database rows and
 * AplConf.ini that result. The usual order is to prepare users, parameters or settings, construct
 * THeardForm, call login(), set gMonopol for an exclusive start, and then call show(), whose
 * handler does the start. User, rights and switches travel through globals, so the order of these
 * steps decides what the start sees. Answers to questions are queued in the message hook before
 * the step that asks. Closing the window also drops the shared database connection, so a test that
 * reads the database afterwards opens it again.
 */
#include "shell/HeardForm.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/plugins/PlugIn.h"
#include "core/services/Rights.h"
#include "core/services/SharedDiscounts.h"
#include "core/util/IniFile.h"
#include "platform/help/HelpViewer.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSysInfo>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

// An unknown name is reported as a failure of its own. Without that, an EXPECT_FALSE on a misspelt
// item would pass, because a missing action also gives false.
bool visible(THeardForm& w, const char* name) {
    QAction* a = w.action(name);
    EXPECT_NE(a, nullptr) << name;
    return a && a->isVisible();
}

bool enabled(THeardForm& w, const char* name) {
    QAction* a = w.action(name);
    EXPECT_NE(a, nullptr) << name;
    return a && a->isEnabled();
}

// Stands in as the window factory of a report, so that the report counts as present. The tests
// look at the state of its menu item and never open it. The widget has no parent, so a caller
// would own it.
QWidget* dummyWindow(const FormRequest&) {
    return new QWidget;
}

// The main window is created before the login, which then fills the user;
// showing it runs the show handler.
class HeardFormTest : public ::testing::Test {
protected:
    // The mode has to be known here, because the folder member is built before the test body runs
    // and before a main window exists.
    explicit HeardFormTest(db::OpenMode mode = db::OpenMode::Shared) : folder(mode) {}
    // Form kinds are registered through a free function, outside any window, so one test's
    // registrations are dropped before the next test starts.
    void TearDown() override { clearWindowRegistry(); }
    // Puts the user straight into the globals, with no password and no login window. Call it
    // between constructing the window and show(), because the show handler picks menus and rights
    // by this user. The tests use level 0 for the administrator and levels 1 and 2 for
    // increasingly restricted users.
    void login(int userId, const QString& name, int level) {
        gUser = TUser{userId, name, level, QString()};
        gLoginOK = true;
    }
    // Declared before the hook, so it is built first and destroyed last; a window local to a test
    // is gone before either of them.
    test::TestProgramFolder folder;
    test::MessageHook hook;
};

// Changes just the way the database is opened. The program's own switch, gMonopol, is not touched
// here, so each exclusive test sets it between login() and show().
class ExclusiveHeardFormTest : public HeardFormTest {
protected:
    ExclusiveHeardFormTest() : HeardFormTest(db::OpenMode::Exclusive) {}
};

TEST_F(HeardFormTest, AdministratorStartsInSharedMode) {
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Tervalo (v.2.2.9)  # Admin #");
    EXPECT_EQ(w.statusPanel(0)->text(), "База данных открыта...");
    // A normal start says nothing. Printing the collected texts on failure shows which message
    // came up.
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.texts().join("|").toStdString();

    // Session, event log, ban date.
    ASSERT_GT(w.sessionId(), 0);
    // The session number is the ID of a tWorkUser row, so the row is looked up by it together with
    // the user who logged in.
    EXPECT_EQ(test::rowCount("tWorkUser", QString("ID=%1 AND id_user=1").arg(w.sessionId())), 1);
    EXPECT_EQ(db::scalar(QString("SELECT HostName FROM tWorkUser WHERE ID=%1").arg(w.sessionId())).toString(),
              QSysInfo::machineHostName());
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=0 AND ActionStr='Запуск программы' AND id_user=1"), 1);
    // The test stores no ban date, and the start leaves the global at midnight of 1 January 1980,
    // long before the documents the tests create.
    EXPECT_EQ(gDateZapret, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));

    // Shared mode: no backup, no reminder clean-up, whatever the level.
    EXPECT_FALSE(visible(w, "N_SaveDB"));
    EXPECT_FALSE(visible(w, "N_str_SBD"));
    EXPECT_FALSE(visible(w, "N_ClearCloseMES"));
    EXPECT_TRUE(visible(w, "N_User"));
    EXPECT_TRUE(visible(w, "N_Param"));
    EXPECT_TRUE(visible(w, "N_GurEvent"));
    EXPECT_TRUE(visible(w, "N_CheckBalances"));
    // The delivered administrator has every report permission.
    for (const char* n : {"N_RepSale", "N_RepUSL", "N_RepSkidki", "N_DDS", "N_Proizv", "btnRepSale", "btnProizv"})
        EXPECT_TRUE(visible(w, n)) << n;
    // This is the caption when the database names no title of its own;
    // ParametersOfTheDatabaseReachTheWindow covers the other case.
    EXPECT_EQ(w.action("N_DopGurnal")->text(), "Дополнительный журнал");
    EXPECT_FALSE(visible(w, "N_ShareDK")) << "no shared discount database";
    EXPECT_TRUE(gEnSaveTovar);
    EXPECT_TRUE(gRightsReal[right::Create]);
}

// Covers three separate layers: menu items hidden by level, global switches turned off by level,
// and document rights unpacked from the user's stored numbers.
TEST_F(HeardFormTest, UserOfLevelTwoGetsTheRestrictedMenusAndRights) {
    const int id = test::addUser("Оператор", "1", 2);
    // The stored number is a row of six bits, read from the highest down into the six flags of
    // TRights. 0b100000 therefore sets the first flag alone, and 0b010000 the second.
    test::setUserDefault(id, 12, 0b100000); // the stock report only
    test::setUserDefault(id, 10, 0b010000); // receipts: read
    test::setUserDefault(id, 11, 0b111111); // sales: everything
    // 33 is 32 + 1, or 0b100001, so the first and the last flag are set and the four between them
    // are not.
    test::setUserDefault(id, 18, 33);       // returns: create and unpost
    // Production orders: no row at all.
    registerFormKind(form::RepOst, dummyWindow);
    // Both reports have a window registered, so when the sales report is hidden below, the missing
    // permission is the reason and not a missing window.
    registerFormKind(form::RepSale, dummyWindow);
    THeardForm w;
    login(id, "Оператор", 2);
    w.show();

    for (const char* n :
         {"N_Param", "N_GurEvent", "N_User", "N_SaveDB", "N_str_SBD", "N_ClearCloseMES", "N_CheckBalances"})
        EXPECT_FALSE(visible(w, n)) << n;
    // These switches go off with the level, independently of the document rights set above. The
    // administrator and a user of level 1 keep gEnSaveTovar on, as the neighbouring tests check.
    for (bool* p : {&gEnUnpostGurnal, &gEnDelGurnal, &gEnSaveTovar, &gEnCenaTovar, &gEnKasOrder, &gEnPerem, &gEnReserv,
                    &gEnSpisan, &gEnVipBank, &gEnVzrPost})
        EXPECT_FALSE(*p);

    // The second argument of setUserDefault picks the global that is filled: 12 the reports, 10
    // the receipts, 11 the sales, 18 the returns.
    EXPECT_EQ(gRightsReport, (TRights{true, false, false, false, false, false}));
    EXPECT_EQ(gRightsPost, (TRights{false, true, false, false, false, false}));
    EXPECT_EQ(gRightsReal, (TRights{true, true, true, true, true, true}));
    EXPECT_EQ(gRightsVozwrat, (TRights{true, false, false, false, false, true}));
    // A missing row means no rights at all. Were it read as "not restricted", a user nobody had
    // configured could do everything with production orders.
    EXPECT_EQ(gRightsSakaz, (TRights{}));

    // The first report flag opens the stock report, so its menu item and its toolbar button are
    // both usable.
    EXPECT_TRUE(visible(w, "N_RepOst"));
    EXPECT_TRUE(enabled(w, "N_RepOst"));
    EXPECT_TRUE(enabled(w, "btnRepOst"));
    // Separators are checked along with their buttons, since a separator left behind would show as
    // a stray line in the toolbar.
    for (const char* n : {"N_RepSale", "btnRepSale", "sepRepSale", "N_RepUSL", "btnRepUSL", "sepRepUSL", "N_RepSkidki",
                          "N_DDS", "btn_RepDDS", "sepRepDDS", "N_Proizv", "btnProizv", "sepProizv"})
        EXPECT_FALSE(visible(w, n)) << n;
}

// The user gets no permission rows. The stock report is then treated differently from the others:
// it stays in view but disabled, while the sales report disappears.
TEST_F(HeardFormTest, UserWithoutReportPermissionsGetsTheStockReportDisabled) {
    const int id = test::addUser("Гость", "1", 1);
    // With a window registered, the disabled state below can come from the permission alone.
    registerFormKind(form::RepOst, dummyWindow);
    THeardForm w;
    login(id, "Гость", 1);
    w.show();
    EXPECT_TRUE(visible(w, "N_RepOst"));
    EXPECT_FALSE(enabled(w, "N_RepOst"));
    EXPECT_FALSE(enabled(w, "btnRepOst"));
    EXPECT_FALSE(visible(w, "N_RepSale"));
    // Level 1 keeps the parameters, the event log and the balances' check,
    // loses the users.
    EXPECT_TRUE(visible(w, "N_Param"));
    EXPECT_TRUE(visible(w, "N_CheckBalances"));
    EXPECT_FALSE(visible(w, "N_User"));
    // Level 1 still has this switch on; the test of level 2 above expects it off.
    EXPECT_TRUE(gEnSaveTovar);
}

// A kept balance no movement stands for: the check from the service menu
// names it and, on "Да", rebuilds the balances from the movements; a user of
// level 2 who reaches the command anyway is refused and changes nothing.
TEST_F(HeardFormTest, TheServiceMenusBalanceCheckRebuildsOnYes) {
    // Writes a balance for product 777, which is neither in the goods list nor in any movement. A
    // check against the movements must find exactly one difference. It is a lambda because both
    // halves of the test need the same damage.
    const auto spoil = [] {
        db::exec("INSERT INTO tOstPart (id_tovar, id_sklad, num_part, cena, NDSinSumma, kolvo, summa, NDS_summa) "
                 "VALUES (777, 1, 7, 1, 0, 2, 2, 0)");
    };
    spoil();
    {
        // The inner scope destroys this window before the second user logs in, so two main windows
        // never exist together.
        THeardForm w;
        login(1, "Admin", 0);
        w.show();
        // Drops whatever the start may have said, so that index 0 below is the question of the
        // check.
        hook.clear();
        // Queued before the trigger, because trigger() runs the handler to its end and the
        // question is asked inside it.
        hook.answer(MsgResult::Yes);
        w.action("N_CheckBalances")->trigger();
        // An ASSERT, since the next lines index into the list and would read past its end if a
        // message were missing.
        ASSERT_EQ(hook.shown().size(), 2u) << hook.texts().join("|").toStdString();
        EXPECT_TRUE(hook.shown()[0].text.startsWith("Остатки партий не совпадают с движениями (расхождений: 1):\r"
                                                    "товар с ID 777 (нет в справочнике)"))
            << hook.shown()[0].text.toStdString();
        EXPECT_EQ(hook.shown()[1].text, "Остатки партий пересчитаны по движениям (исправлено расхождений: 1).");
        // No movement stands behind product 777, so rebuilding from the movements leaves no
        // balance row.
        EXPECT_EQ(test::rowCount("tOstPart"), 0);
    }
    spoil();
    const int id = test::addUser("Оператор", "1", 2);
    THeardForm w;
    login(id, "Оператор", 2);
    w.show();
    hook.clear();
    // The menu item is hidden at this level, so the handler is called directly. This shows that
    // the command checks the level itself and does not rely on the menu.
    w.N_CheckBalancesClick();
    EXPECT_EQ(hook.texts(), QStringList{"Установлены ограничения!"});
    EXPECT_EQ(test::rowCount("tOstPart"), 1);
    db::exec("DELETE FROM tOstPart");
}

// The parameters are stored before the window is constructed, so the start finds them at whatever
// point it reads them.
TEST_F(HeardFormTest, ParametersOfTheDatabaseReachTheWindow) {
    SetParApl(par::ExtraJournalTitle, "Журнал склада");
    SetParApl(par::GoodsProp2Caption, "Цвет");
    SetParApl(par::TotalRoundDigit, -2);
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    EXPECT_EQ(w.action("N_DopGurnal")->text(), "Журнал склада");
    // The captions are counted from zero, so the second goods property sits at index 1.
    EXPECT_EQ(gSvTovCaption[1], "Цвет");
    EXPECT_EQ(gRoundDigitItog, -2);
}

// A shared start may not upgrade the structure, as others can be using the database. It tells the
// user to start in exclusive mode and carries on.
TEST_F(HeardFormTest, OldStructureInSharedModeIsReported) {
    SetParApl(par::DbVersion, 20);
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    EXPECT_EQ(hook.texts(), QStringList{"Для корректной работы ядра программы\rнеобходимо обновление БД!\rДля "
                                        "обновления версии БД запустите\rпрограмму в монопольном режиме!"});
    EXPECT_GT(w.sessionId(), 0) << "the program goes on";
}

// Goes through a whole start and close for each value of the parameter, because the discount
// connection is made at start and released at close.
TEST_F(HeardFormTest, SharedDiscountDatabase) {
    const QString good = folder.path() + "skd.db";
    createSharedDiscountDb(good);
    const QString other = folder.path() + "other.db";
    // A complete database of the program, readable and valid, but with no shared cards in it.
    // Being able to open the file is therefore not enough to accept it.
    content::createDeliveredDatabase(other);
    QFile junk(folder.path() + "junk.db");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of the letter z give a file that exists and is not empty, yet has no database
    // header.
    junk.write(QByteArray(4096, 'z'));
    junk.close();

    // One value of the parameter, whether the shared cards must then be in use, and the exact
    // messages the start must show.
    struct Case {
        QString param;
        bool shared;
        QStringList messages;
    };
    // "0" means that no shared database is wanted, so it gives no message. A location that was
    // asked for and fails is reported.
    std::vector<Case> cases = {
        {"0", false, {}},
        {good, true, {}},
        // A file that is not there, not a database, or holds no shared cards:
        // said, and the program goes on with its own cards.
        {folder.path() + "none.db", false, {"Ошибка при доступе к базе данных скидок!"}},
        {folder.path() + "junk.db", false, {"Ошибка при доступе к базе данных скидок!"}},
        {other, false, {"Ошибка при доступе к базе данных скидок!"}},
    };
    // The same on a server: its database of shared cards, one that is not
    // there, one without the cards' table.
    std::unique_ptr<test::EmptyServerDatabase> serverCards, serverEmpty;
    // The two holders are declared outside this block so that the server databases live until the
    // loop below has used them.
    if (test::onServer()) {
        serverCards = std::make_unique<test::EmptyServerDatabase>();
        createSharedDiscountDb(serverCards->location());
        serverEmpty = std::make_unique<test::EmptyServerDatabase>();
        cases.push_back({serverCards->location().toText(), true, {}});
        cases.push_back(
            {test::serverLocation("lv_no_such_cards").toText(), false, {"Ошибка при доступе к базе данных скидок!"}});
        // This database exists and accepts a connection but was given no tables, the server's
        // counterpart of other.db.
        cases.push_back({serverEmpty->location().toText(), false, {"Ошибка при доступе к базе данных скидок!"}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param.toStdString());
        hook.clear();
        SetParApl(par::SharedDiscountDb, c.param);
        THeardForm w;
        login(1, "Admin", 0);
        w.show();
        // The flag, the connection and the menu item must agree. A flag set without a connection
        // would send later code to a database that is not open.
        EXPECT_EQ(gShareDK, c.shared);
        EXPECT_EQ(discountConnection() != nullptr, c.shared);
        EXPECT_EQ(visible(w, "N_ShareDK"), c.shared);
        EXPECT_EQ(hook.texts(), c.messages);
        // Keeps close() from asking its question, for which no answer is queued.
        gQueryClose = false;
        w.close();
        EXPECT_EQ(discountConnection(), nullptr);
        // Closing the window dropped the shared connection as well. The next round writes its
        // parameter through that connection, so it is opened again here.
        db::openShared(folder.location());
    }
}

// The timer's handler is called by hand, so six ticks take no time. One tick stands for a minute.
TEST_F(HeardFormTest, HeartbeatRefreshesTheSessionEverySixthMinute) {
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    // Taken from the database engine's clock and not from the program's, so both sides of the
    // comparison below use one clock.
    const QDateTime old = db::engineNow().addSecs(-3 * 3600);
    const QString sql = QString("UPDATE tWorkUser SET date_start=:p WHERE ID=%1").arg(w.sessionId());
    db::exec(sql, {{":p", old}});
    const auto start = [&] {
        return db::fromDbDateTime(
            db::scalar(QString("SELECT date_start FROM tWorkUser WHERE ID=%1").arg(w.sessionId())));
    };
    // Five ticks must leave the row alone; the refresh belongs to the sixth.
    for (int i = 0; i < 5; ++i)
        w.tmrCONTimer();
    EXPECT_EQ(start(), old);
    w.tmrCONTimer();
    // Three hours after the old value is the moment the test took the time, and one minute is
    // taken off as tolerance. The new value must therefore be the present time, not just some
    // later one.
    EXPECT_GT(start(), old.addSecs(3 * 3600 - 60));

    // A lost session row is not an error.
    db::exec(QString("DELETE FROM tWorkUser WHERE ID=%1").arg(w.sessionId()));
    // Six more ticks bring the next refresh, which now finds no row to update. It must stay silent
    // and leave the timer running.
    for (int i = 0; i < 6; ++i)
        w.tmrCONTimer();
    EXPECT_TRUE(hook.texts().isEmpty());
    EXPECT_TRUE(w.findChild<QTimer*>("tmrCON")->isActive());
}

// Closes twice, first answering "Нет" and then "Да", to show that a refused close leaves no trace
// and an accepted one does all its work.
TEST_F(HeardFormTest, CloseRoadWritesSettingsLogsAndEndsTheSession) {
    // The whole file is kept as text, so that any write during the refused close would be noticed.
    const QByteArray settings = folder.settingsText();
    THeardForm w;
    login(1, "Admin", 0);
    gEndUserStr = "Admin";
    w.show();
    w.resize(800, 600);
    w.move(30, 40);
    const int session = w.sessionId();
    gSelGroupID_Tov = 17; // changed by a window during the run

    // After "Нет" the close event is refused and close() returns false. The changed size and group
    // number must not have reached the file yet.
    hook.answer(MsgResult::No);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(hook.texts(), QStringList{"Завершить работу программы?"});
    EXPECT_EQ(folder.settingsText(), settings);

    hook.clear();
    bool closed = false;
    QObject::connect(&w, &THeardForm::closed, [&] { closed = true; });
    hook.answer(MsgResult::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(closed);
    EXPECT_EQ(hook.texts(), QStringList{"Завершить работу программы?"});
    // The end of the session and its log entry are written before this, since they need the
    // connection that is gone now.
    EXPECT_FALSE(db::hasShared());

    const IniFile ini(folder.path() + "AplConf.ini");
    // Compared with the window's own values and not with 800 and 600, because the window system
    // may adjust a requested size or position.
    EXPECT_EQ(ini.readInteger("ParamApl", "WidthAPL", 0), w.width());
    EXPECT_EQ(ini.readInteger("ParamApl", "HegthAPL", 0), w.height());
    EXPECT_EQ(ini.readInteger("ParamApl", "LefAPL", -1), w.pos().x());
    EXPECT_EQ(ini.readInteger("ParamApl", "TopAPL", -1), w.pos().y());
    EXPECT_EQ(ini.readString("ParamApl", "LanguageFILE", "-"), "LngRUS.ini");
    EXPECT_EQ(ini.readInteger("ParamWork", "gSelGroupID_Tov", 0), 17);
    EXPECT_EQ(ini.readString("ParUser", "gEndUserStr", "-"), "Admin");
    // The database the settings name survives their writing back.
    EXPECT_EQ(IniFile(folder.path() + "AplConf.ini").readString("ParamApl", "DBName", ""),
              test::onServer() ? folder.location().name : QString());

    // Opened again just to read what the close left in the database: an entry for the end of the
    // run, and no session row.
    db::openShared(folder.location());
    EXPECT_EQ(test::rowCount("tListActionUsers", "kod_action=0 AND ActionStr='Завершение программы'"), 1);
    EXPECT_EQ(test::rowCount("tWorkUser", QString("ID=%1").arg(session)), 0);
}

// The switch is stored before the window is constructed, as the start takes it from AplConf.ini.
// No answer is queued, so a question would show up in the hook.
TEST_F(HeardFormTest, WithoutTheQuestionTheProgramClosesAtOnce) {
    IniFile ini(folder.path() + "AplConf.ini");
    ini.writeBool("ParamApl", "gQueryClose", false);
    ASSERT_TRUE(ini.save());
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(hook.texts().isEmpty());
}

// One click has to change three things together: the global that holds the setting, the bar itself
// and the tick of the menu item.
TEST_F(HeardFormTest, QuickLaunchBarFollowsItsSetting) {
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    EXPECT_TRUE(w.quickLaunchBar()->isVisible());
    EXPECT_TRUE(w.action("N_PanFastStart")->isChecked());
    w.N_PanFastStartClick();
    EXPECT_FALSE(gViewPFS);
    EXPECT_FALSE(w.quickLaunchBar()->isVisible());
    EXPECT_FALSE(w.action("N_PanFastStart")->isChecked());
}

TEST_F(HeardFormTest, HelpFileIsLookedForBesideTheProgramThenInHelp) {
    THeardForm w;
    login(1, "Admin", 0);
    // The window is not shown, so the message below can come only from the help command.
    w.N9Click();
    EXPECT_EQ(ui::shownHelpPage(), QString());
    EXPECT_EQ(hook.texts(), QStringList{"Не найден файл справки: Help.qch!\rРазместите файл справки в рабочем "
                                        "каталоге\rпрограммы или подкаталоге \"HELP\"."});

    // The manual the build compiled, in the folder HELP of the program folder.
    QDir(folder.path()).mkdir("HELP");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LV_HELP_FILE), folder.path() + "HELP/Help.qch"));
    // The earlier search found nothing, and this one finds the file just copied. A failed search
    // must not be remembered.
    EXPECT_EQ(ui::helpFilePath(), folder.path() + "HELP/Help.qch");
    w.N9Click();
    EXPECT_EQ(ui::shownHelpPage(), "index.html");
    // The hook was not cleared, so one text means that the second click added no message.
    EXPECT_EQ(hook.texts().size(), 1);
}

// Follows the plug-in list through a run: read at the start after login, loaded, then written back
// at close with what was really loaded.
TEST_F(HeardFormTest, PlugInsStartAfterLoginAndAreWrittenBackAtClose) {
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/plugins/SamplePlugin.plu",
                            folder.path() + "SamplePlugin.plu"));
    {
        IniFile ini(folder.path() + "AplConf.ini");
        // The missing module stands first on purpose. It must not stop the second from loading,
        // and it leaves a gap in the numbering to be closed.
        ini.writeString("PlugInList", "PlugIn_1", "Missing.plu");
        ini.writeString("PlugInList", "PlugIn_2", "SamplePlugin.plu");
        ASSERT_TRUE(ini.save());
    }
    const auto menuCaptions = [](THeardForm& w) {
        QStringList out;
        for (QAction* a : w.menuBar()->actions())
            out << a->text();
        return out;
    };
    THeardForm w;
    EXPECT_FALSE(menuCaptions(w).contains("Пример")) << "nothing is loaded before login";
    login(1, "Admin", 0);
    w.show();
    EXPECT_TRUE(menuCaptions(w).contains("Пример"));
    // The module whose file is absent gets no entry in the host. The ASSERT guards the index 0
    // used next.
    ASSERT_EQ(w.pluginHost().modules().size(), 1u);
    EXPECT_TRUE(w.pluginHost().modules()[0]->isStarted());

    gQueryClose = false;
    w.close();
    // The host still holds the entry after the close, but the library behind it has been unloaded.
    EXPECT_FALSE(w.pluginHost().modules()[0]->isLoaded());
    const IniFile ini(folder.path() + "AplConf.ini");
    // The list is numbered anew: the sample moves from PlugIn_2 to PlugIn_1, and the old second
    // key is removed so that it is not loaded twice next time.
    EXPECT_EQ(ini.readString("PlugInList", "PlugIn_1", "-"), "SamplePlugin.plu");
    EXPECT_FALSE(ini.valueExists("PlugInList", "PlugIn_2"));
}

TEST_F(HeardFormTest, LanguageFileRenamesTheMainWindowsItems) {
    QFile lang(folder.path() + "LngTest.ini");
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    // The section carries the form's name. A plain object name sets the caption, and the same name
    // with ".Hint" sets the tooltip.
    lang.write("[HeardForm]\nN_Sklad=Склады и магазины\nbtnGurnal.Hint=Все документы\n");
    lang.close();
    IniFile ini(folder.path() + "AplConf.ini");
    ini.writeString("ParamApl", "LanguageFILE", "LngTest.ini");
    ASSERT_TRUE(ini.save());

    THeardForm w;
    // There is no login and no show() here, so the language file must be applied while the window
    // is being constructed.
    EXPECT_EQ(w.action("N_Sklad")->text(), "Склады и магазины");
    EXPECT_EQ(w.action("btnGurnal")->toolTip(), "Все документы");
}

// An exclusive start knows that nobody else is working, so whatever the scratch tables hold is
// left over from an earlier run and can go.
TEST_F(ExclusiveHeardFormTest, ExclusiveStartEmptiesScratchTablesAndStopsTheHeartbeat) {
    const QStringList scratch = {"tBlockingSprDoc", "tOstTMP",         "tOstBABTMP",     "tTabPrichodTMP",
                                 "tTabPeremTMP",    "tTabSpisanieTMP", "tTabRaschodTMP", "tTabReservTMP",
                                 "tTabVzrPostTMP",  "tTabVozwratTMP",  "tTabSchetTMP",   "tWorkUser",
                                 "tTmpSELECT"};
    for (const QString& t : scratch)
        db::exec("INSERT INTO " + t + " (ID) VALUES (7)");
    // A stored document line with the same ID as the scratch rows. It shows that tTabRaschodTMP is
    // emptied and tTabRaschod is not.
    db::exec("INSERT INTO tTabRaschod (ID, id_doc) VALUES (7, 1)");
    // Imitates a group posting that was cut short; the exclusive start must set the mark back to
    // 0.
    SetParApl(par::GroupPostingRunning, 1);
    THeardForm w;
    login(1, "Admin", 0);
    // Set before show(), because the title, the menus and the clean-up all depend on it.
    gMonopol = true;
    w.show();
    EXPECT_TRUE(w.windowTitle().endsWith(" (Монопольно)"));
    // tWorkUser is in the list too, so a count of 0 also shows that an exclusive start adds no
    // session row of its own.
    for (const QString& t : scratch)
        EXPECT_EQ(test::rowCount(t), 0) << t.toStdString();
    EXPECT_EQ(test::rowCount("tTabRaschod"), 1) << "stored lines stay";
    EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 0);
    EXPECT_EQ(test::rowCount("tListActionUsers", "ActionStr='Запуск программы'"), 1);
    EXPECT_TRUE(visible(w, "N_SaveDB"));
    EXPECT_TRUE(visible(w, "N_ClearCloseMES"));

    auto* timer = w.findChild<QTimer*>("tmrCON");
    // The timer runs after the start, and its first tick is what switches it off.
    EXPECT_TRUE(timer->isActive());
    w.tmrCONTimer();
    EXPECT_FALSE(timer->isActive()) << "no heartbeat in exclusive mode";
}

// A compaction killed half-way leaves its temporary copy beside the database.
// The next exclusive start removes it; a shared start leaves it, since another
// program may be compacting at that moment.
QStringList compactionLeftovers(const QString& folder) {
    // Each name is appended directly to the folder, so the folder must end with a slash. The full
    // paths are returned for the caller to check. QFile closes each file when it goes out of
    // scope.
    QStringList out;
    for (const char* name : {"TMPfiles.db", "TMPfiles.db-journal", "TMPfiles.db-wal", "TMPfiles.db-shm"}) {
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a copy");
        out << f.fileName();
    }
    return out;
}

TEST_F(ExclusiveHeardFormTest, AKilledCompactionsLeftoversGoAtTheNextExclusiveStart) {
    LV_FILE_ONLY();
    const QStringList files = compactionLeftovers(folder.path() + "Base/");
    THeardForm w;
    login(1, "Admin", 0);
    gMonopol = true;
    w.show();
    for (const QString& f : files)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    // The clean-up removes files by name next to real data, so the database itself must still be
    // there.
    EXPECT_TRUE(QFile::exists(folder.dbPath()));
}

// The counterpart of the test above: same files, but gMonopol is not set.
TEST_F(HeardFormTest, ASharedStartLeavesACompactionsFilesAlone) {
    const QStringList files = compactionLeftovers(folder.path() + "Base/");
    THeardForm w;
    login(1, "Admin", 0);
    w.show();
    for (const QString& f : files)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}

TEST_F(ExclusiveHeardFormTest, ClosedRemindersAreClearedInExclusiveMode) {
    // Of the values 0, 3 and 1, both non-zero ones count as closed, so one row of the three
    // remains.
    db::exec("INSERT INTO tMyMessage (mini_txt, user_close) VALUES ('a', 0), ('b', 3), ('c', 1)");
    THeardForm w;
    login(1, "Admin", 0);
    gMonopol = true;
    w.show();
    w.action("N_ClearCloseMES")->trigger();
    EXPECT_EQ(test::rowCount("tMyMessage"), 1);
}

} // namespace
