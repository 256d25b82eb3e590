/*
 * Checks the two halves of keeping a receipt owed to the register. The first is receiptVerdict(),
 * which compares the receipt number noted before printing with the last closed receipt the
 * register reports now. The second is OwedReceipts, the file-backed list that holds the noted
 * number and the started mark until a verdict can be given.
 */
#include "cashdesk/fiscal/OwedReceipts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

// Whether the register closed a receipt begun after its receipt `baseline`,
// for a sale of 250,00, from the last receipt it reports now.
TEST(OwedVerdict, TheRegistersLastReceiptTellsWhetherTheOneBegunWasClosed) {
    const std::optional<ClosedReceipt> none;
    // Closed needs both signs: number baseline + 1 and the sale's total. From baseline 7, receipt
    // 8 of 250 is Closed, 8 of 99 is Unknown, and 9 of 250 is Unknown because another receipt came
    // between. A baseline of -1 means no number was known beforehand, so a matching total proves
    // nothing.
    const struct {
        const char* what;
        bool started;
        int baseline;
        std::optional<ClosedReceipt> last;
        ReceiptVerdict verdict;
    } cases[] = {
        {"never begun", false, -1, none, ReceiptVerdict::NotClosed},
        {"begun, the register still at the receipt before", true, 7, ClosedReceipt{7, 90}, ReceiptVerdict::NotClosed},
        {"the next receipt, of the sale's total", true, 7, ClosedReceipt{8, 250}, ReceiptVerdict::Closed},
        {"the next receipt, of another total", true, 7, ClosedReceipt{8, 99}, ReceiptVerdict::Unknown},
        {"two receipts closed since", true, 7, ClosedReceipt{9, 250}, ReceiptVerdict::Unknown},
        {"the register cannot tell", true, 7, none, ReceiptVerdict::Unknown},
        {"it could not tell before the receipt began", true, -1, ClosedReceipt{8, 250}, ReceiptVerdict::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwedReceipt r;
        r.saleId = 5;
        r.total = 250;
        r.started = c.started;
        r.baseline = c.baseline;
        EXPECT_EQ(receiptVerdict(r, c.last), c.verdict);
    }
}

// The owed receipts survive the program: written at every change, read back
// whole, oldest sale first.
TEST(OwedVerdict, OwedReceiptsAreKeptInTheirFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/OwedReceipts.ini");
    const QDateTime day(QDate(2026, 3, 10), QTime(12, 0));
    {
        OwedReceipts owed(file);
        // Put in as 12, 11, 13, so the order read back cannot come from the order of writing.
        ASSERT_TRUE(owed.put({12, 40, day.addSecs(60), 1250.5, true, 17, true}));
        ASSERT_TRUE(owed.put({11, 39, day, 99, false, -1, false}));
        ASSERT_TRUE(owed.put({13, 41, day.addSecs(120), 5, false, -1, false}));
        owed.remove(13);
    }
    // A new object on the same path has nothing but the file to read from, so the removal of 13
    // must have reached it too.
    const std::vector<OwedReceipt> all = OwedReceipts(file).all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].saleId, 11);
    EXPECT_FALSE(all[0].started);
    EXPECT_EQ(all[1].saleId, 12);
    EXPECT_EQ(all[1].number, 40);
    EXPECT_EQ(all[1].date, day.addSecs(60));
    EXPECT_DOUBLE_EQ(all[1].total, 1250.5);
    EXPECT_TRUE(all[1].started);
    EXPECT_EQ(all[1].baseline, 17);
    EXPECT_TRUE(all[1].offered);
}

} // namespace
