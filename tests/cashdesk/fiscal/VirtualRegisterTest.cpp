/*
 * Puts a virtual fiscal register through whole shifts in a temporary folder and checks what it
 * leaves behind: its counters, the text of its tape file, and the codes or exceptions it answers
 * with. The fixture supplies a register with a fixed clock, and sell() runs one receipt in the
 * order begin, sales, payment, close. A restart is played by destroying the register and making
 * another over the same folder. Later tests stop it between tape and counters, edit its settings
 * file from outside, and run two device surfaces over one shared register. Money goes in as
 * doubles and is checked as integer cents.
 */
#include "cashdesk/fiscal/VirtualRegister.h"
#include "cashdesk/fiscal/VirtualDrivers.h"
#include "core/util/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

class VirtualRegisterTest : public ::testing::Test {
protected:
    // Google Test makes a new fixture for each test, so shift and receipt numbers start afresh;
    // the folder is removed with the fixture, after the registers local to the test body are gone.
    QTemporaryDir dir;
    QDateTime now{QDate(2026, 12, 12), QTime(10, 30)};

    // Gives a register that is not yet connected. The clock hook captures the fixture and reads
    // `now` at each call, so the register must not outlive the test.
    std::unique_ptr<VirtualRegister> open() {
        auto r = std::make_unique<VirtualRegister>(dir.path());
        r->clock = [this] { return now; };
        return r;
    }
    // Reads the file anew at each call; a tape that cannot be opened gives an empty string, so the
    // contains() checks fail instead of crashing.
    QString tape() const {
        QFile f(dir.path() + QStringLiteral("/FiscalTape.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // One receipt of `lines` sales at 10,00 paid with `cash`.
    static void sell(VirtualRegister& r, int lines, double cash) {
        // A failed ASSERT here leaves sell() alone: the calling test runs on.
        ASSERT_EQ(r.beginReceipt(), 0);
        // Departments alternate from 1, so three lines go to 1, 2, 1, one piece each in tax group
        // 1.
        for (int i = 0; i < lines; ++i)
            ASSERT_EQ(r.sale(-1, QStringLiteral("A%1").arg(i), 10.0, 1, 1 + i % 2, 1, QStringLiteral("шт")), 0);
        ASSERT_EQ(r.payment(-1, cash), 0);
        ASSERT_EQ(r.closeReceipt(), 0);
    }
};

TEST_F(VirtualRegisterTest, ShiftOpenXAndZReportsOnTheTape) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    EXPECT_EQ(r->zReport(), VirtualRegister::ShiftClosed) << "a Z report on a closed shift is refused";
    // Registering a cashier opens the shift too, which is why the openShift() below is refused.
    ASSERT_EQ(r->registerCashier(7, QStringLiteral("Иванова А.П.")), 0);
    EXPECT_TRUE(r->shiftOpen());
    EXPECT_EQ(r->shiftNumber(), 1);
    EXPECT_EQ(r->openShift(), VirtualRegister::ShiftOpen) << "an open shift is not opened twice";

    sell(*r, 2, 20.0);
    // Paid 50,00 for a sale of 10,00: the shift counts the sale and not the cash, 2000 + 1000 =
    // 3000.
    sell(*r, 1, 50.0);
    EXPECT_EQ(r->receiptsInShift(), 2);
    EXPECT_EQ(r->shiftSalesCents(), 3000);
    ASSERT_EQ(r->xReport(), 0);
    EXPECT_TRUE(r->shiftOpen()) << "the X report leaves the shift open";
    ASSERT_EQ(r->zReport(), 0);
    EXPECT_FALSE(r->shiftOpen());
    EXPECT_EQ(r->grandTotalCents(), 3000);

    const QString t = tape();
    EXPECT_TRUE(t.contains(QStringLiteral("ОТКРЫТИЕ СМЕНЫ")));
    EXPECT_TRUE(t.contains(QStringLiteral("X-ОТЧЕТ")));
    EXPECT_TRUE(t.contains(QStringLiteral("Z-ОТЧЕТ")));
    EXPECT_TRUE(t.contains(QStringLiteral("СМЕНА ЗАКРЫТА")));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ПРОДАЖИ"), QStringLiteral("30,00"))));
    // Department 1 has the first line of both receipts, 10,00 + 10,00; the second line of the
    // first receipt went to department 2.
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("  ОТДЕЛ 1"), QStringLiteral("20,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("КАССИР"), QStringLiteral("Иванова А.П."))));
}

TEST_F(VirtualRegisterTest, CountersSurviveARestart) {
    {
        auto r = open();
        ASSERT_EQ(r->connect(), 0);
        sell(*r, 1, 10.0);
        sell(*r, 3, 30.0);
    }
    // The block above has destroyed the first register, so these values come from the folder, and
    // they are there before connect() is called.
    auto r = open();
    EXPECT_TRUE(r->shiftOpen()) << "the first receipt opened the shift";
    EXPECT_EQ(r->nextReceiptNumber(), 3);
    EXPECT_EQ(r->receiptsInShift(), 2);
    EXPECT_EQ(r->shiftSalesCents(), 4000);
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->zReport(), 0);
    // Selling after the Z report opens shift 2 by itself. The shift's receipt count starts again
    // at 1, while the grand total runs on: 1000 + 3000 + 1000 = 5000.
    sell(*r, 1, 10.0);
    EXPECT_EQ(r->shiftNumber(), 2);
    EXPECT_EQ(r->receiptsInShift(), 1);
    EXPECT_EQ(r->grandTotalCents(), 5000);
}

TEST_F(VirtualRegisterTest, PaperOutStopsAReceiptThatIsThenCancelled) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 5.0, 2, 1, 0, {}), 0);
    r->setPaperOut(true);
    EXPECT_EQ(r->payment(-1, 10.0), VirtualRegister::PaperOut);
    EXPECT_EQ(r->errorText(), QStringLiteral("Нет бумаги"));
    EXPECT_TRUE(r->receiptOpen());
    // Cancelling has to work while the paper is still out, otherwise the open receipt would block
    // the register; the note of it reaches the tape even so.
    EXPECT_EQ(r->cancelReceipt(), 0);
    EXPECT_FALSE(r->receiptOpen());
    EXPECT_EQ(r->receiptsInShift(), 0);
    EXPECT_EQ(r->shiftSalesCents(), 0);
    EXPECT_TRUE(tape().contains(QStringLiteral("ЧЕК АННУЛИРОВАН")));
    r->setPaperOut(false);
    sell(*r, 1, 10.0);
    EXPECT_EQ(r->nextReceiptNumber(), 2) << "a cancelled receipt takes no number";
}

TEST_F(VirtualRegisterTest, NotConnectedAndShortPaymentAreRefused) {
    auto r = open();
    r->setNotConnected(true);
    EXPECT_EQ(r->connect(), VirtualRegister::NotConnected);
    EXPECT_EQ(r->beginReceipt(), VirtualRegister::NotConnected);
    r->setNotConnected(false);
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 10.0, 3, 1, 0, {}), 0);
    // 3 x 10,00 less 1,50 is 28,50.
    ASSERT_EQ(r->discount(-1, 1.5), 0);
    EXPECT_EQ(r->receiptTotalCents(), 2850);
    // A payment below the total is accepted, since more may follow; the shortage of 0,50 is found
    // at the close.
    ASSERT_EQ(r->payment(-1, 28.0), 0);
    EXPECT_EQ(r->closeReceipt(), VirtualRegister::NotEnoughCash);
    EXPECT_EQ(r->discount(-1, 100.0), VirtualRegister::BadArgument) << "a discount above the line";
}

TEST_F(VirtualRegisterTest, TaxTotalIsTheTaxInsideTheGroupsSales) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 120.0, 1, 1, 1, {}), 0); // group 1: 20 %
    ASSERT_EQ(r->sale(-1, QString(), 55.0, 2, 1, 2, {}), 0);  // group 2: 10 %
    ASSERT_EQ(r->payment(-1, 230.0), 0);
    // Tax is the part contained in the price: 120,00 x 20 / 120 = 20,00 for group 1, and 2 x 55,00
    // = 110,00 x 10 / 110 = 10,00 for group 2. The lines are asked for between payment and close.
    ASSERT_EQ(r->taxTotal(-1, 1), 0);
    ASSERT_EQ(r->taxTotal(-1, 2), 0);
    ASSERT_EQ(r->closeReceipt(), 0);
    const QString t = tape();
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("НДС 20% (НГ 1)"), QStringLiteral("20,00")))) << t.toStdString();
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("НДС 10% (НГ 2)"), QStringLiteral("10,00"))));
}

TEST(TapeMoney, GroupsThousandsAndKeepsKopecks) {
    EXPECT_EQ(tapeMoney(123456789), QStringLiteral("1 234 567,89"));
    // Below one whole unit the integer part is 0 and cannot carry the minus, so the sign needs its
    // own handling.
    EXPECT_EQ(tapeMoney(-5), QStringLiteral("-0,05"));
    EXPECT_EQ(tapeMoney(100000), QStringLiteral("1 000,00"));
}

TEST_F(VirtualRegisterTest, BothSurfacesPrintOneReceiptEach) {
    // One register serves both surfaces, so the shift, the receipt numbers and the sales are
    // common to them: what one does, the other sees.
    auto reg = virtualRegisterAt(dir.path());
    reg->clock = [this] { return now; };
    VirtualMercury m(reg);
    m.connectDevice();
    ASSERT_TRUE(m.active());
    m.registerCashier(1, QStringLiteral("Администратор"), m.cashierMode());
    EXPECT_EQ(m.shiftState(), 1);
    m.beginReceipt(1);
    m.storedHeaderLine(1, 0, 0, 0);
    m.receiptNumberField(0, 0, 1);
    m.dateTimeField(0, 26, 1);
    m.textLine(QStringLiteral("Хлеб"), 0, 0, 2);
    // The quantity is an integer with a count of decimals: 15 with 1 means 1,5, so the line is
    // 30,00 x 1,5 = 45,00. The item of kind 2 after it takes off 5,00, leaving 40,00, and 50,00 in
    // cash gives 10,00 change.
    m.item({0, 30.0, 1, QStringLiteral("12"), 15, 1, 0, QStringLiteral("шт"), 3});
    m.item({2, -5.0, 1, QStringLiteral("12"), 0, 0, 0, {}, 4});
    m.payment(50.0, 5);
    m.change(6);
    m.endReceipt();
    // This surface reports a refusal by throwing, where the one below returns a code to be checked
    // after the call.
    EXPECT_THROW(m.item({0, 1.0, 1, {}, 1, 0, 0, {}, 0}), FiscalError) << "no receipt is open";

    VirtualAtol a(reg);
    a.setDeviceEnabled(true);
    ASSERT_EQ(a.portError(), 0);
    ASSERT_EQ(a.readDeviceState(), 0);
    EXPECT_EQ(a.serialNumber(), QStringLiteral("VR-000001"));
    a.setMode(1);
    ASSERT_EQ(a.enterMode(), 0);
    a.setCheckType(1);
    ASSERT_EQ(a.openReceipt(), 0);
    EXPECT_EQ(a.receiptOpen(), 1);
    // Here the arguments are set as properties first and the operation then picks them up: 60,00 x
    // 2 = 120,00.
    a.setName(QStringLiteral("Молоко"));
    a.setPrice(60.0);
    a.setQuantity(2);
    a.setDepartment(2);
    ASSERT_EQ(a.registerSale(), 0);
    a.setSumm(20.0);
    a.setDestination(1);
    ASSERT_EQ(a.lineDiscount(), 0);
    // The same property served as the discount of 20,00 above and is now the cash, so it must be
    // set again before the close: 120,00 - 20,00 = 100,00.
    a.setSumm(100.0);
    a.setTypeClose(0);
    ASSERT_EQ(a.closeReceiptWithChange(), 0);
    EXPECT_EQ(a.checkAfterReceipt(), 0);

    // The report is asked for in mode 3, not in the mode 1 used for receipts, so the mode is
    // entered anew.
    a.setMode(3);
    ASSERT_EQ(a.enterMode(), 0);
    a.setReportType(1);
    ASSERT_EQ(a.printReport(), 0);
    // The report printed through the other surface closed the shift for this one as well.
    EXPECT_EQ(m.shiftState(), -1);
    EXPECT_THROW(m.zReport(), FiscalError) << "the shift is closed now";

    const QString t = tape();
    EXPECT_TRUE(t.contains(QStringLiteral("ЧЕК № 0001"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("ЧЕК № 0002")));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("СДАЧА"), QStringLiteral("10,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ИТОГ"), QStringLiteral("=40,00"))));
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ИТОГ"), QStringLiteral("=100,00"))));
    // 40,00 from the first surface and 100,00 from the second.
    EXPECT_TRUE(t.contains(tapeLine(QStringLiteral("ПРОДАЖИ"), QStringLiteral("140,00"))));
}

} // namespace

namespace {

// What a program killed at that moment leaves behind: the register stops
// where the hook throws.
struct Killed {};

int receiptsOnTape(const QString& tape, int number) {
    // The number is padded to four digits, so 1 is looked for as 0001.
    return int(tape.count(QStringLiteral("ЧЕК № %1").arg(number, 4, 10, QLatin1Char('0'))));
}

// A program killed between the tape's write and the memory's leaves the
// receipt not done: at the next start the tape has no trace of it, the
// counters do not count it and its number goes to the next receipt, which is
// then on the tape once. A kill once the memory is written leaves it done.
TEST_F(VirtualRegisterTest, AKillBetweenTheTapeAndTheCountersLeavesTheReceiptWhollyDoneOrNotDone) {
    // A numbered receipt of one sale at 10,00; `kill` stops the register
    // after its tape was written.
    const auto receipt = [](VirtualRegister& r, bool kill) {
        ASSERT_EQ(r.beginReceipt(), 0);
        // Prints the number on the receipt; receiptsOnTape() has nothing to count without it.
        ASSERT_EQ(r.receiptNumberField(0, 0), 0);
        ASSERT_EQ(r.sale(-1, QString(), 10.0, 1, 1, 0, {}), 0);
        ASSERT_EQ(r.payment(-1, 10.0), 0);
        if (!kill) {
            ASSERT_EQ(r.closeReceipt(), 0);
            return;
        }
        // The hook runs inside closeReceipt(), so the exception leaves it with the tape written
        // and the counters not yet saved.
        r.afterTapeWritten = [] { throw Killed{}; };
        EXPECT_THROW(r.closeReceipt(), Killed);
    };
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed after the tape" : "the receipt closed");
        // Each pass has a folder of its own, so the receipt of the first cannot count in the
        // second.
        QTemporaryDir folder;
        {
            VirtualRegister r(folder.path());
            ASSERT_EQ(r.connect(), 0);
            receipt(r, killed);
        }
        // Making the register again is what puts the tape right: the checks up to connect()
        // already expect the unfinished receipt gone.
        VirtualRegister r(folder.path());
        const auto tapeNow = [&] {
            QFile f(r.tapeFile());
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        EXPECT_EQ(receiptsOnTape(tapeNow(), 1), killed ? 0 : 1);
        EXPECT_EQ(r.receiptsInShift(), killed ? 0 : 1);
        EXPECT_EQ(r.shiftSalesCents(), killed ? 0 : 1000);
        EXPECT_EQ(r.lastReceiptNumber(), killed ? 0 : 1);
        ASSERT_EQ(r.connect(), 0);
        // After a kill this receipt takes number 1, otherwise 2; number 1 is on the tape once in
        // both cases.
        receipt(r, false);
        EXPECT_EQ(receiptsOnTape(tapeNow(), 1), 1) << tapeNow().toStdString();
        EXPECT_EQ(receiptsOnTape(tapeNow(), 2), killed ? 0 : 1);
        EXPECT_EQ(r.lastReceiptNumber(), killed ? 1 : 2);
        EXPECT_EQ(r.lastReceiptCents(), 1000);
        EXPECT_EQ(r.receiptsInShift(), killed ? 1 : 2);
        EXPECT_EQ(r.grandTotalCents(), killed ? 1000 : 2000);
    }
}

// "PaperOut" and "NotConnected" set by hand in the settings file while the
// register is in use count from its next operation, and no operation of the
// register writes them back.
TEST_F(VirtualRegisterTest, SwitchesSetByHandCountAtTheNextOperationAndStayAsSet) {
    auto r = open();
    ASSERT_EQ(r->connect(), 0);
    const auto byHand = [&](const char* key, bool on) {
        // Loads the file as it is now and changes one key, so the other settings stay as the
        // register left them.
        lv::IniFile ini(r->settingsFile());
        ini.writeBool(QStringLiteral("Device"), QString::fromLatin1(key), on);
        ASSERT_TRUE(ini.save());
    };
    const auto inFile = [&](const char* key) {
        // Reads from the disk at each call, to see the stored value and not the one the register
        // holds.
        return lv::IniFile(r->settingsFile()).readString(QStringLiteral("Device"), QString::fromLatin1(key), {});
    };
    sell(*r, 1, 10.0);
    byHand("PaperOut", true);
    EXPECT_EQ(r->beginReceipt(), VirtualRegister::PaperOut);
    EXPECT_EQ(r->xReport(), VirtualRegister::PaperOut);
    EXPECT_EQ(inFile("PaperOut"), QStringLiteral("1"));
    byHand("PaperOut", false);
    ASSERT_EQ(r->beginReceipt(), 0);
    ASSERT_EQ(r->sale(-1, QString(), 10.0, 1, 1, 0, {}), 0);
    // The switch falls in the middle of an open receipt, which outlasts the lost connection and
    // can be cancelled after connecting again.
    byHand("NotConnected", true);
    EXPECT_EQ(r->payment(-1, 10.0), VirtualRegister::NotConnected);
    byHand("NotConnected", false);
    EXPECT_EQ(r->connect(), 0);
    EXPECT_EQ(r->cancelReceipt(), 0);
    sell(*r, 1, 10.0);
    EXPECT_EQ(inFile("PaperOut"), QStringLiteral("0"));
    EXPECT_EQ(inFile("NotConnected"), QStringLiteral("0"));
    // The two receipts of sell() count; the refused and the cancelled one do not.
    EXPECT_EQ(r->receiptsInShift(), 2);
}

// A register that kept its counters in its settings file goes on from them.
TEST_F(VirtualRegisterTest, CountersKeptInTheSettingsFileAreTakenOver) {
    {
        // Written before the first register is made, so that it finds these counters and no memory
        // of its own.
        lv::IniFile old(dir.path() + QStringLiteral("/FiscalRegister.ini"));
        old.writeString(QStringLiteral("Device"), QStringLiteral("Serial"), QStringLiteral("VR-000077"));
        old.writeBool(QStringLiteral("Shift"), QStringLiteral("Open"), true);
        old.writeInteger(QStringLiteral("Shift"), QStringLiteral("Number"), 12);
        old.writeInteger(QStringLiteral("Shift"), QStringLiteral("Receipts"), 3);
        old.writeString(QStringLiteral("Shift"), QStringLiteral("Sales"), QStringLiteral("4500"));
        // This is the number of the next receipt, so the last one issued is 40.
        old.writeInteger(QStringLiteral("Counters"), QStringLiteral("NextReceipt"), 41);
        old.writeString(QStringLiteral("Counters"), QStringLiteral("GrandTotal"), QStringLiteral("990000"));
        ASSERT_TRUE(old.save());
    }
    auto r = open();
    EXPECT_EQ(r->serialNumber(), QStringLiteral("VR-000077"));
    EXPECT_TRUE(r->shiftOpen());
    EXPECT_EQ(r->shiftNumber(), 12);
    EXPECT_EQ(r->lastReceiptNumber(), 40);
    ASSERT_EQ(r->connect(), 0);
    sell(*r, 1, 10.0);
    // One sale of 10,00 on top of the old counters: 3 + 1 receipts, 4500 + 1000 and 990000 + 1000
    // cents.
    EXPECT_EQ(r->receiptsInShift(), 4);
    EXPECT_EQ(r->shiftSalesCents(), 5500);
    EXPECT_EQ(r->grandTotalCents(), 991000);
    EXPECT_EQ(r->lastReceiptNumber(), 41);
    // Ends the register before its settings file is looked at and a further one is made on the
    // folder.
    r.reset();
    EXPECT_FALSE(
        lv::IniFile(dir.path() + QStringLiteral("/FiscalRegister.ini")).sectionExists(QStringLiteral("Counters")))
        << "the counters live in the memory file alone";
    EXPECT_EQ(open()->receiptsInShift(), 4);
}

} // namespace
