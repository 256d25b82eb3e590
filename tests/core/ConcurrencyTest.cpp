/*
 * Runs the same work on two connections at once and checks that no batch or document number comes
 * out twice and that a record lock goes to one side. onTwoStations() supplies threads and
 * connections, and the tests count results after both threads have ended.
 */
#include "core/kinds/Kinds.h"
// Two workstations (two connections on the same file, each on its own thread)
// taking batch numbers, document numbers and record locks at the same moment.
#include "core/db/Transaction.h"
#include "core/services/Locks.h"
#include "core/services/Numbering.h"
#include "core/services/Parts.h"
#include "tests/fixtures/DbTest.h"

#include <latch>
#include <set>
#include <thread>

namespace lv {
namespace {

using ConcurrencyTest = test::DbTest;

constexpr int kPerStation = 40;

// Runs `work` on two threads, each with its own connection to the database,
// released together.
template <typename Work> void onTwoStations(const db::Location& where, Work work) {
    // Holds both threads until each has its connection open; without it the first could finish
    // before the second begins.
    std::latch start(2);
    auto station = [&](int n) {
        auto conn = db::openSeparate(where);
        start.arrive_and_wait();
        work(n, *conn);
    };
    std::thread a(station, 0);
    std::thread b(station, 1);
    // The threads use `work`, `where` and the latch by reference, so both must end before this
    // returns.
    a.join();
    b.join();
}

TEST_F(ConcurrencyTest, BatchesAreNeverShared) {
    // One vector for each thread, so that they need no lock.
    std::vector<int> got[2];
    onTwoStations(folder.location(), [&](int n, db::Connection& c) {
        for (int i = 0; i < kPerStation; ++i)
            got[n].push_back(NewPart(100 + n, QDateTime::currentDateTime(), c));
    });
    std::set<int> all;
    for (const auto& v : got)
        for (int num : v) {
            EXPECT_GT(num, 0);
            all.insert(num);
        }
    EXPECT_EQ(all.size(), 2u * kPerStation);
    // 80 different positive numbers with 80 as the largest are exactly 1 to 80, without a gap.
    EXPECT_EQ(*all.rbegin(), 2 * kPerStation);
    EXPECT_EQ(test::rowCount("tPart"), 2 * kPerStation);
}

TEST_F(ConcurrencyTest, DocumentNumbersTakenInsideTheSaveAreUnique) {
    onTwoStations(folder.location(), [&](int, db::Connection& c) {
        for (int i = 0; i < kPerStation; ++i) {
            // Taking the number and inserting its row share one transaction; apart, the other
            // station could take the same number in between.
            db::Transaction tr(c);
            const int num = GetNewDocNumber(kind::Raschod, c);
            db::exec(QStringLiteral("INSERT INTO tDocRaschod (numdoc, kod_vid_doc) VALUES (%1, 4)").arg(num), {}, c);
            tr.commit();
        }
    });
    EXPECT_EQ(test::rowCount("tDocRaschod"), 2 * kPerStation);
    EXPECT_EQ(test::rowCount("(SELECT DISTINCT numdoc FROM tDocRaschod) D"), 2 * kPerStation);
}

TEST_F(ConcurrencyTest, EachLockGoesToOneStation) {
    std::vector<bool> took[2];
    onTwoStations(folder.location(), [&](int n, db::Connection& c) {
        for (int id = 1; id <= kPerStation; ++id)
            took[n].push_back(SetBlocking(lock::Document, kind::Raschod, id, true, c));
    });
    // Unequal means that one station got the lock and the other was refused; equal would mean both
    // or neither.
    for (int i = 0; i < kPerStation; ++i)
        EXPECT_NE(took[0][i], took[1][i]) << "record " << i + 1;
    EXPECT_EQ(test::rowCount("tBlockingSprDoc"), kPerStation);
}

} // namespace
} // namespace lv
