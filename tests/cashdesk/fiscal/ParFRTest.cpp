/*
 * Exercises the register settings window, the password check in front of it and the till's
 * printing entry, with the virtual register in place of a device. The window works on a
 * FiscalDesk, which reads its settings through a callback and builds a driver through one of two
 * factories. Button handlers are called directly, and their outcome is read from the status texts,
 * the hooked messages and the register's own state. The last tests go through installFiscalDesk()
 * and DeskPrinting instead, where the globals and AplConfK.ini choose the driver.
 */
#include "cashdesk/fiscal/FiscalDesk.h"
#include "cashdesk/fiscal/VirtualDrivers.h"
#include "cashdesk/fiscal/VirtualRegister.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "cashdesk/fiscal/ui/PasswordDialog.h"
#include "cashdesk/fiscal/ui/UnitParFR.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

// The window over a desk whose drivers print on a virtual register in the
// test's program folder.
class ParFRTest : public lv::test::DbTest {
protected:
    // The desk asks for these through its callback, so a test can change a field after the desk is
    // built and still have it seen.
    DeskSettings settings{true, 0, 1, 57600, {}};
    lv::test::MessageHook hook;
    // Both factories open the register kept in the test's folder, so a later virtualRegisterAt()
    // on the same path shows what the desk's driver did there.
    FiscalDesk desk{[this] { return settings; },
                    [this] { return std::make_unique<VirtualMercury>(virtualRegisterAt(folder.path())); },
                    [this] { return std::make_unique<VirtualAtol>(virtualRegisterAt(folder.path())); }};

    template <class T> static T* child(QWidget& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(ParFRTest, WithoutFiscalPrintingOnlyTheDriverCanBeChosen) {
    // Turned off before the window is built, since the button states and the first status text are
    // checked right after construction.
    settings.autoKassa = false;
    int chosen = -1;
    TfrmParFR w(&desk, false, {}, [&](int t) { chosen = t; });
    EXPECT_EQ(w.statusText(0), QStringLiteral("ФР не используется"));
    const struct {
        const char* name;
        const char* caption;
    } shiftButtons[] = {{"btnOpenSmena", "Открыть смену"},
                        {"btnXRep", "Х-Отчет"},
                        {"btnXRepOtd", "Х-Отчет по отделам"},
                        {"btnZRep", "Z-Отчет"}};
    for (const auto& b : shiftButtons) {
        EXPECT_FALSE(child<QPushButton>(w, b.name)->isEnabled()) << b.name;
        EXPECT_EQ(child<QPushButton>(w, b.name)->text(), QString::fromUtf8(b.caption));
    }
    auto* pages = child<QTabWidget>(w, "PageControl1");
    EXPECT_TRUE(pages->isTabVisible(1));
    // Choosing type 1 does three things at once: it reports the type to the caller, hides the
    // second page and has the desk create the driver, though fiscal printing is off.
    w.cbTypeDRV_FRChange(1);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(pages->isTabVisible(1)) << "no tax-group page for the property surface";
    EXPECT_NE(desk.atol(), nullptr) << "the driver is created to be set up";
}

TEST_F(ParFRTest, ShiftOpenXAndZOnTheVirtualRegister) {
    // The driver has to exist before ConnectFR() can connect it; the window is then opened as
    // connected.
    ASSERT_TRUE(desk.CreateFRDriver(0));
    ASSERT_TRUE(desk.ConnectFR());
    // Set before the shift is opened, because the register is later asked for its cashier and must
    // give this name.
    lv::gUser.FullName = QStringLiteral("Петрова О.В.");
    TfrmParFR w(&desk, true, {}, {});
    EXPECT_EQ(w.statusText(0), QStringLiteral("ФР подключен"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("s/n=VR-000001"));
    // Pressed first on purpose: the refusal of a closed shift must show both in the status line
    // and in a message, and must not keep the shift from being opened next.
    w.btnZRepClick();
    EXPECT_EQ(w.statusText(1), QStringLiteral("Z-отчет не напечатан.")) << "a closed shift has no Z report";
    EXPECT_TRUE(hook.contains(QStringLiteral("Z-отчет не напечатан!\rСмена не открыта")));
    w.btnOpenSmenaClick();
    EXPECT_EQ(w.statusText(1), QStringLiteral("Документ распечатан."));
    w.btnXRepClick();
    EXPECT_EQ(w.statusText(1), QStringLiteral("Документ распечатан."));
    w.btnZRepClick();
    EXPECT_EQ(w.statusText(1), QStringLiteral("Документ распечатан."));
    // Opened afresh from the folder, so the closed shift and the cashier are read from the
    // register and not from the window.
    const auto reg = virtualRegisterAt(folder.path());
    EXPECT_FALSE(reg->shiftOpen());
    EXPECT_EQ(reg->cashier(), QStringLiteral("Петрова О.В."));

    w.BitBtn3Click();
    EXPECT_EQ(child<QLineEdit>(w, "ns1")->text(), QStringLiteral("20"));
    EXPECT_EQ(child<QLineEdit>(w, "ns2")->text(), QStringLiteral("10"));
}

TEST_F(ParFRTest, ATaxGroupThatIsNoNumberKeepsTheWindowOpenAndChangesNothing) {
    ParFRValues v;
    v.nalGroups = {2, 0, 0, 0};
    v.autoConnect = true;
    // No desk is given: editing and checking the values does not need one.
    TfrmParFR w(nullptr, false, v, {});
    // Group 2 gets a valid number and group 3 a word. The refusal must leave group 2 at its old 0
    // as well, so the values are taken together or not at all.
    child<QComboBox>(w, "cbNG2")->setCurrentText(QStringLiteral("5"));
    child<QComboBox>(w, "cbNG3")->setCurrentText(QStringLiteral("пять"));
    w.btnCloseClick();
    EXPECT_EQ(w.result(), 0) << "still open";
    EXPECT_TRUE(hook.contains(QStringLiteral("Отдел налоговой группы 3 должен быть числом от 0 до 9!")));
    EXPECT_EQ(w.values().nalGroups, (std::array<int, 4>{2, 0, 0, 0}));
    child<QComboBox>(w, "cbNG3")->setCurrentText(QStringLiteral("7"));
    w.btnCloseClick();
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.values().nalGroups, (std::array<int, 4>{2, 5, 7, 0}));
    // A value given at construction and not touched in the window comes back as it was.
    EXPECT_TRUE(w.values().autoConnect);
}

TEST_F(ParFRTest, TheShiftButtonChecksThePasswordAgainstTheStoredHash) {
    lv::test::DialogHook dialogs;
    ParFRValues v;
    // Answers are used up in the order they are queued, and the casts to a dialog class rely on
    // it: the password prompt comes first, the settings window after an accepted password.
    dialogs.answer([](QDialog& d) {
        static_cast<PasswordDialog&>(d).passwordEdit()->setText(QStringLiteral("неверный"));
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(runShiftButton(&desk, true, v, {}));
    EXPECT_EQ(hook.last(), QStringLiteral("Доступ запрещен! \rПроверьте раскладку клавиатуры и Caps Lock."));

    // The administrator's password is empty; the window opens and closes.
    dialogs.answer([](QDialog&) { return int(QDialog::Accepted); });
    dialogs.answer([](QDialog& d) {
        auto& w = static_cast<TfrmParFR&>(d);
        // The change reaches the caller's v through runShiftButton(), which is checked below by
        // nalGroups[0] being 4.
        w.findChild<QComboBox*>(QStringLiteral("cbNG1"))->setCurrentText(QStringLiteral("4"));
        w.btnCloseClick();
        return w.result();
    });
    EXPECT_TRUE(runShiftButton(&desk, true, v, {}));
    EXPECT_EQ(v.nalGroups[0], 4);
    // Two prompts but one window: the wrong password ended the first run before the window was
    // made.
    EXPECT_EQ(dialogs.shown(), (QStringList{"fprompt", "fprompt", "frmParFR"}));

    lv::gUser.Level = 3;
    EXPECT_FALSE(runShiftButton(&desk, true, v, {})) << "a cashier of level 3 may not";
    // Puts back the user level changed above, so that later tests do not run as a level 3 cashier.
    lv::resetGlobals();
}

} // namespace

namespace {

class TillFiscalTest : public lv::test::DbTest {};

TEST_F(TillFiscalTest, AModuleThatDoesNotLoadTurnsReceiptsOffAndTheTillIsTold) {
    lv::test::MessageHook hook;
    // The file must be written and closed before installFiscalDesk() runs, as the module named in
    // it decides which driver is loaded.
    QFile ini(folder.path() + QStringLiteral("AplConfK.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ParamKassa]\nDrvModuleFR=NoSuchRegister.so\n");
    ini.close();
    lv::gAutoKassa = 1;
    lv::gTypeDrvFR = 1;
    DeskPrinting printing(installFiscalDesk());
    EXPECT_FALSE(printing.enabled());
    EXPECT_TRUE(printing.disabledReason().contains(QStringLiteral("чеки не печатаются")));
    EXPECT_TRUE(hook.contains(QStringLiteral("Ошибка при подключении к драйверу АТОЛ!")));
    EXPECT_EQ(lv::gAutoKassa, 1) << "the stored setting stays for the next start";
    // Both calls answer false once receipts are off, so the till can go on selling without a check
    // of its own.
    EXPECT_FALSE(printing.connect());
    EXPECT_FALSE(printing.printReceipt(1, 10, true));
}

TEST_F(TillFiscalTest, WithoutAModuleTheVirtualRegisterPrintsTheReceipt) {
    lv::test::MessageHook hook;
    lv::test::Builder b;
    const int bread = b.goods(QStringLiteral("Хлеб"), {{"kasOtdel", 1}});
    // Two at 45 make 90; with 100 handed over the tape must show a change of 10,00.
    const int sale = b.sale(QDateTime::currentDateTime(), 1, 1, {{bread, 2, 45}});
    lv::gAutoKassa = 1;
    lv::gTypeDrvFR = 0;
    DeskPrinting printing(installFiscalDesk());
    ASSERT_TRUE(printing.enabled());
    lv::test::DialogHook dialogs;
    // Queued before connect(), so a dialog opened from here on is dismissed instead of waiting for
    // a user.
    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_TRUE(printing.connect()) << hook.texts().join('\n').toStdString();
    ASSERT_TRUE(printing.printReceipt(sale, 100, true));
    // The virtual register writes its tape into the program folder, so the receipt is checked as
    // printed text.
    QFile tape(folder.path() + QStringLiteral("FiscalTape.txt"));
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly));
    const QString t = QString::fromUtf8(tape.readAll());
    EXPECT_TRUE(t.contains(QStringLiteral("Хлеб"))) << t.toStdString();
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("СДАЧА"), QStringLiteral("10,00"))));
}

} // namespace
