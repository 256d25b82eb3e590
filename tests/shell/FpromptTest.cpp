/*
 * Drives the login window with key presses and clicks and checks what each way out leaves behind.
 * A successful login fills the user globals, opens the shared database, shows the main window and
 * removes the login window; a refused one leaves it open, and leaving closes the main window
 * instead. A widget that counts its close events takes the main window's place, except in the last
 * test, which uses the real one. The login window goes by deferred delete, so tests flush deletes
 * before they look at the QPointer.
 */
#include "shell/Fprompt.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/lang/LangIni.h"
#include "shell/HeardForm.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::shell;

namespace {

// Sends the key straight to the widget and returns when it has been handled, so neither real focus
// nor a visible window is needed.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &ev);
}

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Labels are searched first, then buttons, which include check boxes. A missing control gives a
// text that fails the comparison instead of a null pointer.
QString text(QWidget* root, const char* name) {
    if (auto* l = root->findChild<QLabel*>(name))
        return l->text();
    if (auto* b = root->findChild<QAbstractButton*>(name))
        return b->text();
    return "<missing>";
}

// The main window the login shows or closes.
class FakeMain : public QWidget {
public:
    int closes = 0;

protected:
    // Accepts without asking, unlike the real main window, so one close request adds exactly one
    // to the count.
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        e->accept();
    }
};

class FpromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The login has to open the database by itself from these two globals, so no shared
        // connection may be left open.
        db::closeShared();
        PathBase = folder.path() + "Base/";
        DBFName = "basesklad.db";
    }
    void TearDown() override {
        // A window that has already deleted itself has cleared the QPointer, and deleting null
        // does nothing.
        delete login.data();
        flushDeletes();
    }
    // Replaces the pointer without deleting the earlier window, so a test that opens several must
    // first delete or close the one before.
    Tfprompt* open() {
        login = new Tfprompt(&main);
        return login;
    }
    test::TestProgramFolder folder;
    test::MessageHook hook;
    FakeMain main;
    QPointer<Tfprompt> login;
};

TEST_F(FpromptTest, ShowsTitlesAndControlsByName) {
    // The two name lines depend on both settings: 204 gives the Russian wording, 0 and 238 Latin
    // letters. The version depends on kassa alone.
    struct Case {
        bool kassa;
        int charset;
        const char* name1;
        const char* name2;
        const char* version;
    } cases[] = {
        {false, 204, "ТЕР+", "ВАЛО", "v.2.2.9"},
        {false, 0, "TER+", "VALO", "v.2.2.9"},
        {true, 204, "РАБОЧЕЕ МЕСТО", "КАССИРА", "v.2.1.5"},
        {true, 238, "CASHIER's", "WORKPLACE", "v.2.1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name1);
        gIsKassa = c.kassa;
        DefFontChSet = c.charset;
        Tfprompt* w = open();
        EXPECT_EQ(text(w, "strName1"), c.name1);
        EXPECT_EQ(text(w, "strName2"), c.name2);
        EXPECT_EQ(text(w, "VersionLabel"), c.version);
        delete w;
    }
    // DefFontChSet is still 238 from the last case, yet the labels below are Russian: they do not
    // follow the charset.
    gIsKassa = false;
    Tfprompt* w = open();
    EXPECT_EQ(w->objectName(), "fprompt");
    EXPECT_EQ(w->size(), QSize(296, 194));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(text(w, "labUser"), "Пользов.:");
    EXPECT_EQ(text(w, "labPasw"), "Пароль:");
    EXPECT_EQ(text(w, "BitOk"), "ОК");
    EXPECT_EQ(text(w, "cbMonopolno"), "Монопольно");
    EXPECT_EQ(text(w, "btnClose"), "Х");
    EXPECT_EQ(w->findChild<QPushButton*>("btnClose")->toolTip(), "Закрыть приложение");
    EXPECT_EQ(w->findChild<QLineEdit*>("login")->toolTip(), "введите login (имя)");
    EXPECT_EQ(w->findChild<QLineEdit*>("password")->toolTip(), "введите пароль");
    EXPECT_EQ(w->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->findChild<QPushButton*>("BitOk")->isDefault());
    EXPECT_FALSE(gLoginOK);
}

TEST_F(FpromptTest, LanguageFileRenamesTheLoginWindowsTexts) {
    QFile f(folder.path() + "LngRUS.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section is the window's object name and the keys are those of its controls. labPasw is
    // not listed, so it keeps its built-in text.
    f.write("[fprompt]\nlabUser=Имя:\ncbMonopolno=Exclusive\n");
    f.close();
    // Set before the window is built, so that its constructor already finds the texts.
    gLangIni = std::make_unique<TLangIni>(folder.path() + "LngRUS.ini");
    Tfprompt* w = open();
    EXPECT_EQ(text(w, "labUser"), "Имя:");
    EXPECT_EQ(text(w, "cbMonopolno"), "Exclusive");
    EXPECT_EQ(text(w, "labPasw"), "Пароль:");
}

TEST_F(FpromptTest, RemembersTheLastNameAndStartsInTheRightField) {
    gEndUserStr = "Admin";
    Tfprompt* w = open();
    EXPECT_EQ(w->loginEdit()->text(), "Admin");
    // focusWidget() names the child that will get the focus, so this works on a window not yet
    // shown. A remembered name leaves just the password to type.
    EXPECT_EQ(w->focusWidget(), w->passwordEdit());
    delete w;

    gEndUserStr.clear();
    w = open();
    EXPECT_EQ(w->loginEdit()->text(), "");
    EXPECT_EQ(w->focusWidget(), w->loginEdit());
}

TEST_F(FpromptTest, EnterLogsInAndShowsTheMainWindow) {
    // Return and the keypad's Enter are different keys in Qt. Both must log in, with modifiers
    // held down or from the name field too.
    const struct {
        const char* field;
        Qt::KeyboardModifiers mods;
        int key;
    } cases[] = {{"password", Qt::NoModifier, Qt::Key_Return},
                 {"password", Qt::ShiftModifier, Qt::Key_Return},
                 {"password", Qt::ControlModifier | Qt::AltModifier, Qt::Key_Enter},
                 {"login", Qt::NoModifier, Qt::Key_Return}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Undoes what the round before left behind; otherwise a later key that did nothing would
        // pass on the first one's success.
        main.hide();
        gLoginOK = false;
        gEndUserStr.clear();
        db::closeShared();
        Tfprompt* w = open();
        // The password stays blank. The name works as admin here and as Admin in the next test.
        w->loginEdit()->setText("admin");
        press(w->findChild<QLineEdit*>(c.field), c.key, c.mods);
        flushDeletes();
        EXPECT_TRUE(login.isNull()) << "the login window is gone";
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(gLoginOK);
        EXPECT_FALSE(gMonopol);
        EXPECT_EQ(gEndUserStr, "admin");
        EXPECT_EQ(gUser.Login, "admin");
        EXPECT_TRUE(hook.texts().isEmpty());
    }
}

TEST_F(FpromptTest, EnterAfterTickingExclusiveWithTheMouseLogsInExclusively) {
    Tfprompt* w = open();
    w->loginEdit()->setText("Admin");
    auto* exclusive = w->findChild<QCheckBox*>("cbMonopolno");
    // click() ticks the box from code without moving the focus, so the next line sets it by hand.
    exclusive->click(); // the mouse leaves the focus on the box
    exclusive->setFocus();
    press(exclusive, Qt::Key_Return);
    flushDeletes();
    EXPECT_TRUE(login.isNull());
    EXPECT_TRUE(gLoginOK);
    EXPECT_TRUE(gMonopol);
    // The flag alone is not enough: the connection itself must have been opened exclusively.
    EXPECT_TRUE(db::shared().isExclusive());
}

TEST_F(FpromptTest, WrongPasswordKeepsTheWindowAndTheAttemptCanBeRepeated) {
    db::openShared(folder.location());
    test::addUser("Кассир", "1234", 3);
    // Opened just to add the user, then closed so that the login makes its own connection.
    db::closeShared();

    Tfprompt* w = open();
    w->loginEdit()->setText("Кассир");
    // The wrong password is the beginning of the right one, so a comparison that stops early would
    // be caught.
    w->passwordEdit()->setText("123");
    // Given in advance because the box comes up while the key press is still being handled.
    hook.answer(MsgResult::Ok); // the refusal's box
    press(w->passwordEdit(), Qt::Key_Return);
    EXPECT_FALSE(login.isNull());
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(gLoginOK);
    EXPECT_EQ(hook.texts(),
              QStringList{"Пароль или логин введены не верно. \rПроверьте раскладку клавиатуры и Caps Lock."});

    // The same window is used again, so a refused attempt must leave it and the database ready for
    // another.
    w->passwordEdit()->setText("1234");
    w->findChild<QCheckBox*>("cbMonopolno")->setChecked(true);
    w->findChild<QPushButton*>("BitOk")->click();
    flushDeletes();
    EXPECT_TRUE(login.isNull());
    EXPECT_TRUE(gLoginOK);
    EXPECT_TRUE(gMonopol);
    EXPECT_EQ(gUser.Level, 3);
    EXPECT_TRUE(db::shared().isExclusive());
}

TEST_F(FpromptTest, EscInThePasswordFieldAndCloseButtonEndTheProgram) {
    Tfprompt* w = open();
    press(w->loginEdit(), Qt::Key_Escape);
    EXPECT_EQ(main.closes, 0) << "Esc in the name field does nothing";
    EXPECT_FALSE(login.isNull());

    press(w->passwordEdit(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(main.closes, 1);
    EXPECT_TRUE(login.isNull());

    // The count goes on from the first window, so the button brings it to 2.
    w = open();
    w->findChild<QPushButton*>("btnClose")->click();
    flushDeletes();
    EXPECT_EQ(main.closes, 2);
    EXPECT_TRUE(login.isNull());
    EXPECT_FALSE(gLoginOK);
}

// The real main window behind the login: ending from the login window writes
// no settings and no event-log line.
TEST_F(FpromptTest, ClosingFromTheLoginWindowWritesNothing) {
    db::openShared(folder.location());
    // Rows and settings are noted before the login window exists, and compared once the program
    // has been left.
    const int logRows = test::rowCount("tListActionUsers");
    db::closeShared();
    const QByteArray settings = folder.settingsText();

    THeardForm mainWindow;
    bool closed = false;
    // The signal shows whether the main window really closed: refusing the question must not raise
    // it.
    QObject::connect(&mainWindow, &THeardForm::closed, [&] { closed = true; });
    auto* w = new Tfprompt(&mainWindow);
    login = w;

    hook.answer(MsgResult::No);
    press(w->passwordEdit(), Qt::Key_Escape);
    EXPECT_EQ(hook.texts(), QStringList{"Завершить работу программы?"});
    EXPECT_FALSE(closed) << "No keeps the program and the login";
    EXPECT_FALSE(login.isNull());

    hook.answer(MsgResult::Yes);
    press(w->passwordEdit(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(login.isNull());
    EXPECT_EQ(folder.settingsText(), settings);

    // The test closed its own connection before the login, so it opens one again to count the
    // rows.
    db::openShared(folder.location());
    EXPECT_EQ(test::rowCount("tListActionUsers"), logRows);
}

} // namespace
