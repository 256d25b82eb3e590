// The clock the programs date by: on a server the server's, whatever the
// computers' own clocks say, so that documents written one after another
// under the write lock are dated in that order; on the file the computer's.
#include "core/util/Clock.h"
#include "core/db/Transaction.h"
#include "tests/fixtures/DbTest.h"

#include <thread>

namespace lv {
namespace {

using ClockTest = test::DbTest;

// Puts the computer's clock back on every way out of a test.
struct ComputerClockOffset {
    explicit ComputerClockOffset(qint64 ms) { setComputerClockOffset(ms); }
    ~ComputerClockOffset() { setComputerClockOffset(0); }
};

// Milliseconds from the engine's own clock (the server's, or the file's
// computer's unmoved) to db::clockNow.
qint64 aheadOfEngine() {
    return db::engineNow().msecsTo(db::clockNow());
}

TEST_F(ClockTest, AServersProgramsDateByTheServersClockWhateverTheirComputersSay) {
    const bool server = db::current().isServer();
    for (const qint64 offset : {qint64(-90'000), qint64(90'000)}) {
        SCOPED_TRACE(offset);
        const ComputerClockOffset moved(offset);
        // Outside a transaction and inside one (the moment its write lock
        // was taken, moved on by the time since).
        const qint64 expected = server ? 0 : offset;
        EXPECT_NEAR(double(aheadOfEngine()), double(expected), 5'000);
        db::Transaction tr;
        const QDateTime first = db::clockNow();
        EXPECT_NEAR(double(aheadOfEngine()), double(expected), 5'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GE(first.msecsTo(db::clockNow()), 20) << "the clock goes on inside a transaction";
        tr.rollback();
    }
}

// Two computers whose clocks differ: the one that writes second dates its
// document later on a server, however far behind its own clock is.
TEST_F(ClockTest, DocumentsDatedUnderTheWriteLockFollowTheOrderTheyWereWrittenOnAServer) {
    if (!db::current().isServer())
        GTEST_SKIP() << "the file dates by the computer's clock";
    auto other = db::openSeparate(folder.location());
    QDateTime first;
    {
        const ComputerClockOffset ahead(40);
        db::Transaction tr(*other);
        first = db::clockNow(*other);
        tr.commit();
    }
    const ComputerClockOffset behind(-40);
    db::Transaction tr;
    EXPECT_GT(db::clockNow(), first);
    tr.rollback();
}

} // namespace
} // namespace lv
