// Every protected routine walked with every access level: the level is checked
// where the action runs, not only by the menus that hide it.
#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/posting/PostChecked.h"
#include "core/services/EventLog.h"
#include "core/services/Rights.h"
#include "refbooks/EditSprLogic.h"
#include "refbooks/ElementRefs.h"
#include "refbooks/RefbooksWindows.h"
#include "shell/Dispatch.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace lv::test {
namespace {

// A fresh database (opened exclusively or not) with the main window over it;
// the reference books are registered, and stand-ins for the windows not
// built here yet record that they were opened.
struct World {
    explicit World(bool exclusive) : folder(exclusive ? db::OpenMode::Exclusive : db::OpenMode::Shared) {
        PathBase = folder.path() + QStringLiteral("Base/");
        DBFName = QStringLiteral("basesklad.db");
        shell::clearWindowRegistry();
        refbooks::registerWindows();
        shell::registerSprKind(spr::GurMes, [](const shell::SprRequest&) { return new QWidget; });
        shell::registerModalWindow(shell::modal::ParAlp, [this](QWidget*) { ++parametersShown; });
        for (int kind : {form::RepOst, form::RepSale, form::RepUSL, form::RepSDC, form::RepDDS, form::RepProd})
            shell::registerFormKind(kind, [](const shell::FormRequest&) { return new QWidget; });
        main = std::make_unique<shell::THeardForm>();
        gLoginOK = false;
        main->show();
        // Set once the main window has read its settings: a folder of the
        // shop's choice that is missing, which the backup asks for.
        PathArh = folder.path() + QStringLiteral("no such folder/");
    }
    ~World() {
        // The main window goes first, while the database is still there. The members are destroyed
        // after this body in reverse order of declaration, so folder, declared first, goes last.
        main.reset();
        shell::clearWindowRegistry();
    }
    // A missing row reads as 0, which is also the administrator's number, so ask only for a user
    // that exists.
    int userLevel(int id) { return db::scalar(QStringLiteral("SELECT uroven FROM tUser WHERE ID=%1").arg(id)).toInt(); }
    // A default that was not stored also reads as 0. The test therefore stores starting values
    // that differ from the ones a forbidden change would write.
    int storedDefault(int user, int code) {
        return db::scalar(QStringLiteral("SELECT Id_def_Element FROM tDefOptions WHERE Id_user=%1 AND Kod_Element=%2")
                              .arg(user)
                              .arg(code))
            .toInt();
    }

    TestProgramFolder folder;
    MessageHook hook;
    std::unique_ptr<shell::THeardForm> main;
    int parametersShown = 0;
};

// A protected routine: run by the user `self` (gUser), true when the action
// took effect. A refusal must say so the way the routine reports: a message,
// the editor's text, the last error or the exception.
struct Routine {
    const char* name;
    bool exclusive;
    // The position is the level's number, from 0 for the administrator to 3 for the cashier, and
    // AccessTest indexes the array with it directly.
    std::array<bool, 4> allowed; // by level: administrator, experienced user, user, cashier
    std::function<bool(World&, int self)> run;
};

// A user without a password hash (none of these log in; hashing is slow on
// purpose).
int user(const QString& name, int lvl) {
    // The row is written straight into tUser, past the checks on saving, so a test can make users
    // whatever level gUser has at the time.
    return static_cast<int>(db::insertReturningId(
        QStringLiteral("INSERT INTO tUser (name, passw, uroven) VALUES (:pName, '', %1)").arg(lvl),
        {{":pName", name}}));
}

// A null window is the refusal, and then the last message must be the standard text about
// restrictions. When a window came back, no message is looked at.
bool opened(World& w, QWidget* window) {
    if (!window) {
        EXPECT_EQ(w.hook.last(), restrictedText());
    }
    return window != nullptr;
}

bool savedUser(int id, const refbooks::EditSprValues& v) {
    // The check lies in the save itself, so the routine calls it without an editor window. An
    // outcome other than Saved must translate into the text about restrictions.
    const refbooks::EditSprSave r = refbooks::saveEditSpr(spr::User, id, v);
    if (r.outcome != refbooks::EditSprSave::Saved) {
        EXPECT_EQ(refbooks::editSprMessage(r.outcome), restrictedText());
    }
    return r.outcome == refbooks::EditSprSave::Saved;
}

bool setDefault(World& w, int user, int code, int value) {
    try {
        SetDefOption(user, code, value);
    } catch (const AccessDenied& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), restrictedText());
    }
    // Success is judged by the stored value and not by the absence of an exception, so a write
    // that was silently dropped would also count as refused.
    return w.storedDefault(user, code) == value;
}

bool closedPeriod() {
    // The last error is emptied first, so that text left by an earlier call cannot pass for this
    // refusal.
    setLastError(QString());
    ClosePeriod(QDate(2024, 3, 1));
    const bool done = GetDateZapret().date() == QDate(2024, 3, 1);
    // Without exclusive access nobody may close the period, whatever the level. Only the unchanged
    // date is checked then, and not the wording.
    if (!done && gMonopol) {
        EXPECT_EQ(lastError(), restrictedText());
    }
    return done;
}

bool backedUp(World& w) {
    w.main->N_SaveDBClick();
    // It closes the database and asks for the missing archive folder.
    const bool done = std::any_of(w.hook.shown().begin(), w.hook.shown().end(),
                                  [](const MessageHook::Shown& s) { return s.kind == QLatin1String("folder"); });
    if (!done && gMonopol) {
        EXPECT_EQ(w.hook.last(), restrictedText());
    }
    return done;
}

bool clearedMessages(World& w) {
    // This is the only message in a fresh base, and it is marked closed, so an empty table means
    // that the clearing ran.
    db::exec(QStringLiteral("INSERT INTO tMyMessage (user_close, mini_txt) VALUES (1, 'закрыто')"));
    w.main->N_ClearCloseMESClick();
    return rowCount("tMyMessage") == 0;
}

// Each row gives the test's name, whether the base is opened exclusively, the levels allowed and
// the action. Routines that need exclusive access are listed twice, and the shared row allows no
// level, because a high level does not replace exclusive access.
const Routine kRoutines[] = {
    {"users book",
     false,
     {true, false, false, false},
     [](World& w, int) { return opened(w, shell::gOpenSpr(spr::User, shell::mode::Browse, nullptr, 0)); }},
    {"users picker",
     false,
     {true, false, false, false},
     [](World& w, int) {
         QLineEdit target;
         return opened(w, shell::gOpenSpr(spr::User, shell::mode::SelectOne, &target, 0));
     }},
    {"event log",
     false,
     {true, true, false, false},
     [](World& w, int) { return opened(w, shell::gOpenSpr(spr::GurMes, shell::mode::Browse, nullptr, 0)); }},
    {"parameters window",
     false,
     {true, true, false, false},
     [](World& w, int) {
         w.main->action(QStringLiteral("N_Param"))->trigger();
         if (w.parametersShown == 0) {
             EXPECT_EQ(w.hook.last(), restrictedText());
         }
         return w.parametersShown > 0;
     }},
    {"own level changed",
     false,
     {true, false, false, false},
     [](World& w, int self) {
         // The wanted level differs from the current one for each user: an administrator asks for
         // experienced, anyone else for administrator. The save can then not succeed by changing
         // nothing.
         const int wanted = gUser.Level == level::Administrator ? level::Experienced : level::Administrator;
         return savedUser(self, {gUser.Login, {}, {}, wanted}) && w.userLevel(self) == wanted;
     }},
    {"own name changed",
     false,
     {true, false, false, false},
     [](World&, int self) {
         return savedUser(self, {QStringLiteral("другое имя"), {}, {}, gUser.Level}) &&
                rowCount("tUser", QStringLiteral("name='другое имя'")) == 1;
     }},
    {"administrator created",
     false,
     {true, false, false, false},
     [](World&, int) {
         // The ID -1 asks for a new user, and the row is looked up by name because its ID is not
         // known here.
         return savedUser(-1, {QStringLiteral("новый"), QStringLiteral("пароль"), {}, level::Administrator}) &&
                rowCount("tUser", QStringLiteral("name='новый'")) == 1;
     }},
    {"user deleted",
     false,
     {true, false, false, false},
     [](World&, int) {
         // The victim is inserted directly, so what is tested is the deletion and not the right to
         // create.
         const int other = user(QStringLiteral("лишний"), level::User);
         const refbooks::ElementDeletion d = refbooks::deleteElement(spr::User, other);
         if (d.outcome != refbooks::ElementDeletion::Deleted) {
             EXPECT_EQ(refbooks::deletionMessage(d), restrictedText());
         }
         return rowCount("tUser", QStringLiteral("ID=%1").arg(other)) == 0;
     }},
    {"another user's defaults",
     false,
     {true, false, false, false},
     [](World& w, int) { return setDefault(w, user(QStringLiteral("другой"), level::User), defopt::SkladPrichod, 7); }},
    {"own rights widened",
     false,
     {true, false, false, false},
     [](World& w, int self) { return setDefault(w, self, defopt::RightsPrichod, 63); }},
    {"own ban lifted",
     false,
     {true, false, false, false},
     [](World& w, int self) { return setDefault(w, self, defopt::NoFreeQuery, 0); }},
    {"own rights written back unchanged",
     false,
     {true, true, true, true},
     [](World& w, int self) { return setDefault(w, self, defopt::RightsPrichod, 4); }},
    {"own default warehouse",
     false,
     {true, true, true, true},
     [](World& w, int self) { return setDefault(w, self, defopt::SkladRaschod, 9); }},
    {"period closing", true, {true, true, false, false}, [](World&, int) { return closedPeriod(); }},
    {"period closing shared", false, {false, false, false, false}, [](World&, int) { return closedPeriod(); }},
    {"database backup", true, {true, true, false, false}, [](World& w, int) { return backedUp(w); }},
    {"database backup shared", false, {false, false, false, false}, [](World& w, int) { return backedUp(w); }},
    {"closed messages cleared", true, {true, true, true, true}, [](World& w, int) { return clearedMessages(w); }},
    {"closed messages cleared shared",
     false,
     {false, false, false, false},
     [](World& w, int) { return clearedMessages(w); }},
};

// GoogleTest finds this overload by its name and argument type and uses it to print the parameter.
// Otherwise it would print the bytes of the structure.
void PrintTo(const Routine& r, std::ostream* os) {
    *os << r.name;
}

class AccessTest : public ::testing::TestWithParam<Routine> {};

TEST_P(AccessTest, TheRoutineChecksTheLevel) {
    const Routine& r = GetParam();
    for (int lvl = level::Administrator; lvl <= level::Cashier; ++lvl) {
        SCOPED_TRACE(lvl);
        // Each level gets a base and main window of its own, so a change that one level was
        // allowed to make is not there for the next.
        World w(r.exclusive);
        const int self = user(QStringLiteral("пользователь"), lvl);
        // These are the starting points of the routines on own rights: writing 63 over 4 widens
        // them, writing 4 again changes nothing, and writing 0 over 1 lifts the ban.
        setUserDefault(self, defopt::RightsPrichod, 4);
        setUserDefault(self, defopt::NoFreeQuery, 1);
        // The level takes effect here, once the user has an ID. The preparations above ran before
        // it.
        gUser = TUser{self, QStringLiteral("пользователь"), lvl, {}};
        // Messages shown while the window was being set up are dropped, so the last one read by a
        // routine is its own.
        w.hook.clear();
        EXPECT_EQ(r.run(w, self), r.allowed[static_cast<size_t>(lvl)]);
        setLastError(QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Routines, AccessTest, ::testing::ValuesIn(kRoutines),
                         [](const ::testing::TestParamInfo<Routine>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "another user's defaults" becomes
                             // "another_user_s_defaults". Names in the table must still differ
                             // after this replacement.
                             QString n = QString::fromLatin1(info.param.name);
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return n.toStdString();
                         });

// A level the program does not know is never taken for more than the least.
TEST(Levels, AnUnknownLevelCountsAsTheCashiersAndIsNeverSaved) {
    TestProgramFolder folder;
    // The known levels are 0 to 3, so -1 and 4 are the nearest numbers outside on either side.
    for (int stored : {-1, 4, 100})
        EXPECT_EQ(knownLevel(stored), level::Cashier) << stored;
    for (int stored : {0, 1, 2, 3})
        EXPECT_EQ(knownLevel(stored), stored);
    // The unknown level is put into gUser as it is, without knownLevel, so mayDo has to refuse it
    // by itself.
    gUser.Level = -1;
    EXPECT_FALSE(mayDo(Guarded::Users));
    EXPECT_FALSE(mayDo(Guarded::EventLog));
    // The user is now an administrator, so the save can fail only over the level -1 in the values,
    // which has an outcome of its own.
    gUser.Level = level::Administrator;
    EXPECT_EQ(refbooks::saveEditSpr(spr::User, -1, {QStringLiteral("хитрый"), QStringLiteral("1"), {}, -1}).outcome,
              refbooks::EditSprSave::BadLevel);
    EXPECT_EQ(rowCount("tUser", QStringLiteral("name='хитрый'")), 0);
}

// Reports are windows a user opens only with the permission for each.
TEST(ReportAccess, TheDispatcherOpensOnlyThePermittedReports) {
    World w(false);
    // The same index picks the kind here and its flag in gRightsReport, so the two orders must
    // match.
    const int kinds[] = {form::RepOst, form::RepSale, form::RepUSL, form::RepSDC, form::RepDDS, form::RepProd};
    for (int i = 0; i < reportRight::Count; ++i) {
        SCOPED_TRACE(i);
        gRightsReport.fill(true);
        // Only this report is forbidden and the others stay allowed, so a dispatcher that looked
        // at the wrong flag would open the window.
        gRightsReport[static_cast<size_t>(i)] = false;
        w.hook.clear();
        EXPECT_EQ(shell::gOpenDoc(kinds[i], 0, {}, 0, 0), nullptr);
        EXPECT_EQ(w.hook.last(), restrictedText());
        gRightsReport.fill(true);
        // The same call succeeds once the flag is back, which shows that the refusal came from the
        // permission and not from a kind without a window.
        EXPECT_NE(shell::gOpenDoc(kinds[i], 0, {}, 0, 0), nullptr);
    }
}

} // namespace
} // namespace lv::test
