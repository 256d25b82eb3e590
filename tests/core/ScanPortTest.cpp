// The scanner port against real pseudo-terminal pairs: socat joins two ptys,
// the reader opens one end and the test writes to the other as a scanner
// would.
#include "core/serial/ScanPort.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/PtyPair.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace lv {
namespace {

using test::PtyPair;
using test::waitUntil;

// A window's timer handler as the document windows have it: the timer
// switches itself off and takes what arrived.
struct Receiver {
    // OpenScanPort is given the timer alone, so the timer's parent is what ties the port to a
    // window in the tests below.
    explicit Receiver(QObject* window = nullptr) : timer(new QTimer(window)) {
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [this] {
            // Nothing in the tests starts the timer; the port does so when a record is there.
            // Several records may wait for one tick, so the loop takes until gScanText is empty.
            timer->stop();
            while (auto code = gScanText.take())
                codes << *code;
        });
    }
    // n is the total since the Receiver was made, not the number of new codes: a test that waits
    // again passes the running sum, such as 1, 3 and 6.
    bool waitFor(qsizetype n) {
        return waitUntil([&] { return codes.size() >= n; });
    }
    QTimer* timer;
    QStringList codes;
};

class ScanPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pty.ready())
            GTEST_SKIP() << "socat is not available";
    }
    // The open port is global state, so it is closed here even when an ASSERT ended the test
    // early; otherwise the next test would inherit it.
    void TearDown() override { CloseScanPort(); }

    PtyPair pty;
};

// QSerialPort opens a device for exclusive access, so this second open fails as long as the reader
// holds the device.
bool canOpenElsewhere(const QString& device) {
    QSerialPort other;
    other.setPortName(device);
    const bool ok = other.open(QIODevice::ReadOnly);
    other.close();
    return ok;
}

TEST(ScanPortDevice, NumberNamesASerialPortAndAPathStaysAPath) {
    // A number n, with or without COM, gives ttyS(n-1), so 12 becomes ttyS11. Blanks around it are
    // dropped, and 0 names no port and gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "/dev/ttyS0"},
        {"3", "/dev/ttyS2"},
        {"12", "/dev/ttyS11"},
        {"COM4", "/dev/ttyS3"},
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {" 6 ", "/dev/ttyS5"},
        {"0", ""},
    };
    for (const auto& [setting, device] : cases)
        EXPECT_EQ(scanPortDevice(QString::fromLatin1(setting)), QString::fromLatin1(device)) << setting;
}

TEST(ScanPortMissing, StaysClosedWithoutAMessage) {
    test::MessageHook hook;
    QTimer timer;
    EXPECT_FALSE(OpenScanPort(&timer, QStringLiteral("/dev/no-such-scanner")));
    EXPECT_FALSE(OpenScanPort(&timer, 0));
    EXPECT_FALSE(gScanPortOpen);
    EXPECT_TRUE(hook.texts().isEmpty());
    // Closing with nothing open, and closing twice, must be harmless.
    CloseScanPort();
    CloseScanPort();
    EXPECT_FALSE(gScanPortOpen);
}

TEST_F(ScanPortTest, RecordsArriveWholeWithoutTheCarriageReturn) {
    Receiver r;
    ASSERT_TRUE(OpenScanPort(r.timer, pty.port()));
    EXPECT_TRUE(gScanPortOpen);
    EXPECT_EQ(gScanTimer, r.timer);

    pty.send("4601234567890\r");
    ASSERT_TRUE(r.waitFor(1));
    EXPECT_EQ(r.codes, QStringList{QStringLiteral("4601234567890")});
    EXPECT_EQ(gScanText.last(), QStringLiteral("4601234567890"));

    // Two records in one piece, one record in two pieces, an empty record, a
    // CR LF ending.
    pty.send("111\r222\r");
    // This record has no ending yet, so the total to wait for is 1 + 2 = 3.
    pty.send("33");
    ASSERT_TRUE(r.waitFor(3));
    // The 3 completes 333, and the second carriage return ends an empty record, which gives no
    // code. With 444 and 555 the total is 6.
    pty.send("3\r\r");
    pty.send("444\r\n555\r");
    ASSERT_TRUE(r.waitFor(6));
    EXPECT_EQ(r.codes, (QStringList{QStringLiteral("4601234567890"), QStringLiteral("111"), QStringLiteral("222"),
                                    QStringLiteral("333"), QStringLiteral("444"), QStringLiteral("555")}));
}

TEST_F(ScanPortTest, PortIsThisProgramsAloneUntilClosed) {
    Receiver r;
    ASSERT_TRUE(OpenScanPort(r.timer, pty.port()));
    EXPECT_FALSE(canOpenElsewhere(pty.port()));
    CloseScanPort();
    EXPECT_FALSE(gScanPortOpen);
    CloseScanPort();
    EXPECT_FALSE(gScanPortOpen);
    EXPECT_TRUE(canOpenElsewhere(pty.port()));
}

TEST_F(ScanPortTest, OneOpenPortAtATime) {
    PtyPair second;
    ASSERT_TRUE(second.ready());
    Receiver first;
    Receiver other;
    ASSERT_TRUE(OpenScanPort(first.timer, pty.port()));
    ASSERT_TRUE(OpenScanPort(other.timer, second.port()));
    // Opening the second port must have let go of the first.
    EXPECT_TRUE(canOpenElsewhere(pty.port()));

    // AAA goes first, so it would have had its chance to arrive if the first port were still read.
    pty.send("AAA\r");
    second.send("BBB\r");
    ASSERT_TRUE(other.waitFor(1));
    EXPECT_EQ(other.codes, QStringList{QStringLiteral("BBB")});
    EXPECT_TRUE(first.codes.isEmpty());
}

// A window that may refuse to close.
class Window : public QWidget {
public:
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (refuse)
            e->ignore();
    }
};

TEST_F(ScanPortTest, ClosesWithTheWindowThatOpenedIt) {
    Window w;
    Receiver r(&w);
    w.show();
    ASSERT_TRUE(OpenScanPort(r.timer, pty.port()));

    w.refuse = true;
    w.close();
    // Lets a close that was put off to the event loop happen before the port is tried, so it can't
    // go unnoticed.
    QCoreApplication::processEvents();
    pty.send("1\r");
    ASSERT_TRUE(r.waitFor(1));
    EXPECT_TRUE(gScanPortOpen);

    w.refuse = false;
    w.close();
    EXPECT_TRUE(waitUntil([] { return !gScanPortOpen; }));
    EXPECT_TRUE(canOpenElsewhere(pty.port()));
}

TEST_F(ScanPortTest, ClosesWhenTheWindowIsDestroyed) {
    auto* w = new Window;
    Receiver r(w);
    ASSERT_TRUE(OpenScanPort(r.timer, pty.port()));
    // The timer is a child of w and is deleted with it, so r.timer must not be used from here on.
    // The port has to be closed by the time delete returns, as no events are run before the check.
    delete w;
    EXPECT_FALSE(gScanPortOpen);
    EXPECT_TRUE(canOpenElsewhere(pty.port()));
}

TEST_F(ScanPortTest, ClosesWithAnMdiChildWindow) {
    QMdiArea area;
    auto* w = new Window;
    Receiver r(w);
    QMdiSubWindow* sub = area.addSubWindow(w);
    // The frame outlives its closing, so the port must react to the close itself and not to a
    // destroyed window. The close is also sent to the frame and not to w.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area.show();
    w->show();
    ASSERT_TRUE(OpenScanPort(r.timer, pty.port()));
    sub->close();
    EXPECT_TRUE(waitUntil([] { return !gScanPortOpen; }));
}

} // namespace
} // namespace lv
