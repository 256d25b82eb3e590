/*
 * Checks the locks that keep two users from editing one record, held as rows of tBlockingSprDoc. A
 * RecordLock is made for an element type and a kind, takes a record by number and gives the row
 * back on release, on taking another record, or when it goes out of scope. Counting the rows shows
 * that nothing is left behind.
 */
#include "core/services/RecordLock.h"
#include "core/kinds/Kinds.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

using RecordLockTest = test::DbTest;

int lockRows() {
    return test::rowCount("tBlockingSprDoc");
}

TEST_F(RecordLockTest, TheFirstTakerOwnsTheLockAndOnlyItReleasesIt) {
    {
        RecordLock mine(lock::Document, kind::Raschod);
        // Both objects live in one program, so ownership belongs to the object and not to the
        // program or its connection.
        RecordLock theirs(lock::Document, kind::Raschod);
        EXPECT_TRUE(mine.take(17));
        EXPECT_TRUE(mine.ours());
        EXPECT_FALSE(mine.heldElsewhere());
        EXPECT_TRUE(mine.take(17)) << "taking one's own lock again keeps it";

        EXPECT_FALSE(theirs.take(17));
        EXPECT_FALSE(theirs.ours());
        EXPECT_TRUE(theirs.heldElsewhere());
        theirs.release();
        EXPECT_TRUE(IsBlocked(lock::Document, kind::Raschod, 17)) << "a lock that is not ours is never released";
        EXPECT_EQ(lockRows(), 1);

        // The same number of another kind or element type is another record.
        RecordLock sale18(lock::Document, kind::Raschod);
        RecordLock receipt(lock::Document, kind::Prichod);
        RecordLock element(lock::Reference, spr::Sklad);
        EXPECT_TRUE(sale18.take(18));
        EXPECT_TRUE(receipt.take(17));
        EXPECT_TRUE(element.take(17));
        // One row each for sale 17, sale 18, receipt 17 and store 17; the refused second taker
        // added none.
        EXPECT_EQ(lockRows(), 4);
    }
    EXPECT_EQ(lockRows(), 0) << "every lock taken goes with its owner";
}

TEST_F(RecordLockTest, TakingAnotherRecordReleasesTheFirstAndNewRecordsAreNotLocked) {
    RecordLock l(lock::Reference, spr::Tovar);
    // take also returns false when there is nothing to lock. A caller has to ask heldElsewhere to
    // tell this from a record that someone else is editing.
    EXPECT_FALSE(l.take(0));
    EXPECT_FALSE(l.take(-5)) << "a new element (minus its group) has nothing to lock";
    EXPECT_FALSE(l.heldElsewhere());
    EXPECT_EQ(lockRows(), 0);

    ASSERT_TRUE(l.take(5));
    // Moving on to 6 gives up 5 by itself, so one object holds at most one record.
    ASSERT_TRUE(l.take(6));
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::Tovar, 5));
    EXPECT_TRUE(IsBlocked(lock::Reference, spr::Tovar, 6));
    l.release();
    EXPECT_FALSE(l.ours());
    EXPECT_EQ(lockRows(), 0);
    l.release(); // twice is harmless
    EXPECT_TRUE(l.take(6)) << "a released record can be taken again";
}

TEST_F(RecordLockTest, ALockHeldByAnotherStationStaysTheirs) {
    // A separate connection to the same database plays the other workstation.
    auto other = db::openSeparate(folder.location());
    ASSERT_TRUE(SetBlocking(lock::Document, kind::Prichod, 3, true, *other));
    {
        RecordLock l(lock::Document, kind::Prichod);
        EXPECT_FALSE(l.take(3));
        // When this block ends, the lock object that failed to take the record is destroyed, and
        // that must not remove the other station's row.
        EXPECT_TRUE(l.heldElsewhere());
    }
    EXPECT_TRUE(IsBlocked(lock::Document, kind::Prichod, 3));
}

} // namespace
} // namespace lv
