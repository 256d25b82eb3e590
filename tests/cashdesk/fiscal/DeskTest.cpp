/*
 * Exercises the fiscal desk with recording Mercury and ATOL drivers in place of real registers.
 * The fixture hands the desk callbacks for the settings, the two driver factories and the
 * password, so a test steers it by changing fixture fields between calls. Each factory leaves a
 * raw pointer to the driver it made, through which tests plant failures and read the recorded
 * calls. What the user would be told is checked through the message hook.
 */
#include "cashdesk/fiscal/FiscalDesk.h"
#include "cashdesk/fiscal/RecordingDrivers.h"
#include "tests/fixtures/MessageHook.h"

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

// A desk over recording drivers it keeps pointers to.
class DeskTest : public ::testing::Test {
protected:
    DeskSettings settings{true, 0, 5, 9600, {}};
    // Null until the desk runs the matching factory, so a test can plant a failure in a driver
    // only after CreateFRDriver or ConnectFR has made it.
    RecordingMercury* mercury = nullptr;
    RecordingAtol* atol = nullptr;
    bool failLoad = false;
    QStringList asked;
    // An empty optional stands for a cancelled password prompt.
    std::optional<QString> password = QStringLiteral("секрет");
    lv::test::MessageHook hook;

    // Declared last because its callbacks read the fields above: they are built before the desk
    // and destroyed after it. The settings are returned by value on each call, so a later change
    // to settings.typeDrv reaches the desk without rebuilding it.
    FiscalDesk desk{[this] { return settings; },
                    [this] {
                        if (failLoad)
                            throw FiscalError(QStringLiteral("Модуль драйвера ФР не загружен"));
                        auto d = std::make_unique<RecordingMercury>();
                        // The pointer is taken before the move; the desk then owns the driver, and
                        // the pointer is good only as long as the desk keeps it.
                        mercury = d.get();
                        return std::unique_ptr<MercuryDriver>(std::move(d));
                    },
                    [this] {
                        if (failLoad)
                            throw FiscalError(QStringLiteral("Модуль драйвера ФР не загружен"));
                        auto d = std::make_unique<RecordingAtol>();
                        atol = d.get();
                        return std::unique_ptr<AtolDriver>(std::move(d));
                    }};

    void SetUp() override {
        desk.askPassword = [this](const QString& label) {
            asked << label;
            return password;
        };
    }
};

TEST_F(DeskTest, ADriverThatFailsToLoadTurnsPrintingOffForThisRunOnly) {
    failLoad = true;
    EXPECT_FALSE(desk.CreateFRDriver(0));
    EXPECT_TRUE(hook.contains(QStringLiteral("Ошибка при подключении ФР!")));
    EXPECT_FALSE(desk.enabled());
    EXPECT_FALSE(desk.disabledReason().isEmpty());
    EXPECT_TRUE(desk.settings().autoKassa) << "the stored setting is left as it was";
    EXPECT_FALSE(desk.ConnectFR());
    EXPECT_FALSE(desk.printReceipt(SaleForReceipt{}, 0, false));
}

TEST_F(DeskTest, MercuryConnectsWithThePortAndAsksThePasswordOnce) {
    ASSERT_TRUE(desk.CreateFRDriver(0));
    ASSERT_TRUE(desk.ConnectFR());
    // The whole list is compared, so port and speed must be set before connectDevice(), with no
    // other recorded call in between.
    EXPECT_EQ(mercury->calls, (QStringList{"PortNum=5", "BaudRate=9600", "connectDevice()"}));
    EXPECT_EQ(desk.identification(), QStringLiteral("FAKE-0001"));
    EXPECT_TRUE(desk.ready());
    // Makes the register report itself inactive before the second ConnectFR; asked must still hold
    // a single label afterwards.
    mercury->isActive = false;
    ASSERT_TRUE(desk.ConnectFR());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Касса: Mercury MS-K")}) << "the password is kept for the run";
    EXPECT_EQ(desk.accessPassword(), QStringLiteral("секрет"));
}

TEST_F(DeskTest, ACancelledPasswordIsAskedAgainAtTheNextConnection) {
    // No CreateFRDriver here: ConnectFR makes the driver that typeDrv selects by itself.
    settings.typeDrv = 1;
    password.reset();
    ASSERT_TRUE(desk.ConnectFR()) << "cancelling the password still connects";
    ASSERT_TRUE(desk.ConnectFR());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.front(), QStringLiteral("Касса: АТОЛ драйвер"));
}

TEST_F(DeskTest, AFailedConnectionLeavesNoIdentification) {
    // Starts as true so that the false expected below proves the callback ran.
    bool colour = true;
    desk.onConnection = [&](bool ok) { colour = ok; };
    desk.CreateFRDriver(0);
    mercury->connectFails = true;
    EXPECT_FALSE(desk.ConnectFR());
    EXPECT_TRUE(desk.identification().isEmpty());
    EXPECT_FALSE(colour);
    EXPECT_TRUE(hook.contains(QStringLiteral("Ошибка при подключении ФР!\rНет связи")));

    settings.typeDrv = 1;
    desk.CreateFRDriver(1);
    atol->portErr = 1;
    EXPECT_FALSE(desk.ConnectFR());
    EXPECT_TRUE(hook.contains(QStringLiteral("Ошибка при захвате порта!")));
    // The port has to succeed again, or the connection would stop there and never reach the
    // planted readDeviceState result.
    atol->portErr = 0;
    atol->resultAt("readDeviceState", 2);
    EXPECT_FALSE(desk.ConnectFR());
    EXPECT_TRUE(desk.identification().isEmpty()) << "a register that did not answer gives no identification";
    EXPECT_FALSE(desk.ready());
}

TEST_F(DeskTest, RefusedShiftOperationsAreReportedAsNotDone) {
    desk.CreateFRDriver(0);
    // The planted failure is spent by one call, which is why the same zReport succeeds right after
    // it.
    mercury->failAt("zReport", 1, QStringLiteral("Смена не открыта"));
    EXPECT_FALSE(desk.zReport());
    EXPECT_TRUE(hook.contains(QStringLiteral("Z-отчет не напечатан!\rСмена не открыта")));
    EXPECT_TRUE(desk.zReport());
    // Opening a shift includes registering the cashier, so a failure in that step fails the whole
    // operation.
    mercury->failAt("registerCashier");
    EXPECT_FALSE(desk.openShift(1, QStringLiteral("Кассир")));

    settings.typeDrv = 1;
    desk.CreateFRDriver(1);
    atol->reports = false;
    EXPECT_FALSE(desk.zReport()) << "no report allowed: the shift was not closed";
    EXPECT_FALSE(atol->calls.contains("printReport()"));
    atol->reports = true;
    atol->resultAt("printReport", 5, 1);
    EXPECT_FALSE(desk.zReport());
    EXPECT_TRUE(desk.zReport());
    // The last five calls belong to the successful attempt: the mode is entered before the report
    // type is chosen and printed.
    EXPECT_EQ(atol->calls.mid(atol->calls.size() - 5),
              (QStringList{"Password=\"\"", "Mode=3", "enterMode()", "ReportType=1", "printReport()"}));
    atol->resultAt("openShift", 9);
    EXPECT_FALSE(desk.openShift(1, {}));
    EXPECT_TRUE(hook.contains(QStringLiteral("Смена не открыта!\rОшибка ФР, код 9")));
}

TEST_F(DeskTest, AFailedReceiptIsToldAndTheShiftStateFollowsTheRegister) {
    QString state;
    // Set before connecting, since ConnectFR already reports the shift state; the Z-report then
    // reports it again as closed.
    desk.onShiftState = [&](const QString& s) { state = s; };
    desk.CreateFRDriver(0);
    ASSERT_TRUE(desk.ConnectFR());
    EXPECT_EQ(state, QStringLiteral("Смена: ОТКРЫТА"));
    ASSERT_TRUE(desk.zReport());
    EXPECT_EQ(state, QStringLiteral("Смена: ЗАКРЫТА"));

    SaleForReceipt sale;
    sale.total = 10;
    sale.lines.push_back({1, QStringLiteral("1"), QStringLiteral("Вода"), 10, 1, 10, 0, {}, 1, 0});
    // A failure at payment comes when the receipt is already open, so the desk must abort it; the
    // second printReceipt shows that the next receipt then goes through.
    mercury->failAt("payment", 1, QStringLiteral("Нет бумаги"));
    EXPECT_FALSE(desk.printReceipt(sale, 10, true));
    EXPECT_TRUE(hook.contains(QStringLiteral("Нет бумаги")));
    EXPECT_TRUE(hook.last().contains(QStringLiteral("Чек аннулирован")));
    EXPECT_TRUE(mercury->calls.contains("abortReceipt()"));
    EXPECT_TRUE(desk.printReceipt(sale, 10, false));
}

// Both surfaces tell the last receipt the register closed, once it is
// connected; a register that cannot tell gives nothing.
TEST_F(DeskTest, TheLastClosedReceiptComesFromEitherSurface) {
    SaleForReceipt sale;
    sale.total = 10;
    sale.lines.push_back({1, QStringLiteral("1"), QStringLiteral("Вода"), 10, 1, 10, 0, {}, 1, 0});
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        settings.typeDrv = type;
        // On the second pass the desk still has Mercury connected from the first, yet with typeDrv
        // at 1 it must not answer from that register.
        EXPECT_FALSE(desk.lastClosedReceipt()) << "not connected";
        ASSERT_TRUE(desk.ConnectFR());
        ASSERT_TRUE(desk.lastClosedReceipt());
        // A connected register that has closed no receipt still gives a value, with number 0; an
        // empty result is kept for one that cannot tell. After one printed receipt the number is
        // 1.
        EXPECT_EQ(desk.lastClosedReceipt()->number, 0);
        ASSERT_TRUE(desk.printReceipt(sale, 10, false));
        const auto last = desk.lastClosedReceipt();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->number, 1);
        EXPECT_DOUBLE_EQ(last->total, 10);
        if (type == 0)
            mercury->last.reset();
        else
            atol->last.reset();
        EXPECT_FALSE(desk.lastClosedReceipt()) << "a register that cannot tell";
    }
}

} // namespace
