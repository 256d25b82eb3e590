// The till's scanner and card reader on serial ports named by number or by
// device path, and reached by keyboard.
#include "core/params/ParApl.h"
#include "core/serial/ScanPort.h"
#include "core/util/IniFile.h"
#include "platform/DataGrid.h"
#include "tests/cashdesk/TillTestKit.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/PtyPair.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

using namespace lv;
using namespace lv::test;

namespace {

class TillPortsTest : public TillTest {
protected:
    void TearDown() override {
        CloseScanPort();
        TillTest::TearDown();
    }
    // The workstation's settings as the till reads them when it opens: a
    // serial scanner on `scanner`, barcode search, the card reader on `reader`.
    void settings(const QString& scanner, const QString& reader = QStringLiteral("6")) {
        IniFile ini(PathApl + QStringLiteral("AplConfK.ini"));
        ini.writeInteger(QStringLiteral("ParamWork"), QStringLiteral("gTypeSkanerShtrih"), 1);
        ini.writeString(QStringLiteral("ParamWork"), QStringLiteral("gNumComPortShtrih"), scanner);
        ini.writeString(QStringLiteral("ParamWork"), QStringLiteral("gNumComPortDCard"), reader);
        ini.writeInteger(QStringLiteral("ParamWork"), QStringLiteral("kSelSearch"), 2);
        ASSERT_TRUE(ini.save());
    }
    QAction* action(const char* name) { return till->findChild<QAction*>(QString::fromLatin1(name)); }
};

// A USB scanner named by its device path: its codes become lines.
TEST_F(TillPortsTest, AScannerNamedByItsDevicePathSells) {
    PtyPair pty;
    if (!pty.ready())
        GTEST_SKIP() << "socat is not available";
    settings(pty.port());
    cashdesk::TfrmKassa& w = open(false);
    EXPECT_TRUE(gScanPortOpen) << hook.texts().join('|').toStdString();
    pty.send(kPaintCode.toLatin1() + "\r");
    ASSERT_TRUE(waitUntil([&] { return w.hasSale() && w.linesGrid()->rows()->rowCount() == 1; }))
        << hook.texts().join('|').toStdString();
    EXPECT_EQ(w.linesGrid()->rows()->value(0, QStringLiteral("idTov")).toInt(), paint);
}

// A port that does not open is named as the settings name it: "COM" and its
// number, or its path; the device tried follows on a second line.
TEST_F(TillPortsTest, APortThatDoesNotOpenIsNamedAsSet) {
    const struct {
        const char* setting;
        const char* named;
        const char* tried;
    } cases[] = {{"/dev/no-such-scanner", "Ошибка при открытии порта: /dev/no-such-scanner!!!", "/dev/no-such-scanner"},
                 {"200", "Ошибка при открытии порта: COM200!!!", "/dev/ttyS199"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        hook.clear();
        settings(QString::fromUtf8(c.setting));
        open(false);
        ASSERT_FALSE(gScanPortOpen);
        EXPECT_TRUE(hook.last().startsWith(QString::fromUtf8(c.named) + QLatin1Char('\r')))
            << hook.last().toStdString();
        EXPECT_TRUE(hook.last().contains(QString::fromUtf8(c.tried))) << hook.last().toStdString();
        till.reset();
    }
}

// The search modes and the card reader have keys: F2, F3, F4 and F6. The
// card reader named by its path reads a card into the sale.
TEST_F(TillPortsTest, SearchModesAndTheCardReaderAreReachedByKeys) {
    PtyPair pty;
    if (!pty.ready())
        GTEST_SKIP() << "socat is not available";
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("5005")}, {"idKA", buyer}, {"Procent", 10.0}});
    SetParApl(par::CardDigits, 4);
    SetParApl(par::CardOffsetRight, 1);
    settings(QStringLiteral("/dev/no-such-scanner"), pty.port());
    cashdesk::TfrmKassa& w = open(false);
    const struct {
        const char* action;
        Qt::Key key;
        int mode;
    } modes[] = {{"N_KodSearch", Qt::Key_F2, 0}, {"N_ArtSearch", Qt::Key_F3, 1}, {"N_ShtrihSearch", Qt::Key_F4, 2}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.action);
        QAction* a = action(m.action);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->shortcut(), QKeySequence(m.key));
        a->trigger();
        EXPECT_EQ(kSelSearch, m.mode);
        static const char* const buttons[] = {"btnKodSearch", "btnArtSearch", "btnShtrihSearch"};
        EXPECT_TRUE(w.findChild<QToolButton*>(QString::fromLatin1(buttons[m.mode]))->isChecked());
        EXPECT_EQ(w.focusWidget(), w.searchEdit());
    }
    w.NewDoc();
    ASSERT_TRUE(w.hasSale());

    QAction* card = action("N_DCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->shortcut(), QKeySequence(Qt::Key_F6));
    card->trigger();
    ASSERT_TRUE(w.cardButton()->isChecked()) << hook.texts().join('|').toStdString();
    ASSERT_TRUE(gScanPortOpen);
    pty.send("9950051\r");
    ASSERT_TRUE(waitUntil([&] { return w.sale().discountPercent() == 10; })) << hook.texts().join('|').toStdString();
    EXPECT_EQ(w.cardEdit()->text(), QStringLiteral("5005"));
    EXPECT_FALSE(w.cardButton()->isChecked());
    for (const char* button : {"btnKodSearch", "btnArtSearch", "btnShtrihSearch", "btnDCard"})
        EXPECT_TRUE(w.findChild<QToolButton*>(QString::fromLatin1(button))->focusPolicy() & Qt::TabFocus) << button;
}

// The card-number layout cuts the number out of the reader's record. A layout
// of 0 digits cuts out nothing: the card read is an empty number, for which
// the till asks a supervisor's password to type one; cancelled, the card is
// not found.
TEST_F(TillPortsTest, ALayoutOfNoDigitsTurnsAReadCardIntoASupervisorsLogin) {
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("5005")}, {"idKA", buyer}, {"Procent", 10.0}});
    SetParApl(par::CardOffsetRight, 1);
    cashdesk::TfrmKassa& w = open();
    const struct {
        int digits;
        const char* asked; // the dialog the record brings, "" none
        double percent;
    } cases[] = {{4, "", 10}, {0, "Ввод пароля доступа", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        SetParApl(par::CardDigits, c.digits);
        w.NewDoc();
        ASSERT_TRUE(w.hasSale());
        hook.clear();
        DialogHook dialogs;
        QString asked;
        if (*c.asked)
            dialogs.answer([&](QDialog& d) {
                asked = d.windowTitle();
                return int(QDialog::Rejected);
            });
        w.cardButton()->setChecked(true);
        gScanText.push(QStringLiteral("9950051"));
        w.TimerShtrihTimer();
        EXPECT_EQ(asked, QString::fromUtf8(c.asked));
        EXPECT_DOUBLE_EQ(w.sale().discountPercent(), c.percent);
        EXPECT_EQ(hook.contains(QStringLiteral("Дисконтная карта не найдена!")), c.percent == 0)
            << hook.texts().join('|').toStdString();
    }
}

} // namespace
