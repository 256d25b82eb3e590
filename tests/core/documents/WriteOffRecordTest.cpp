// The write-off without a window: goods and quantities, never a service, the
// fill from a transfer, and who may edit it.
#include "core/documents/WriteOffRecord.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Fixed at noon, so a test can tell whether the time of day it set is still there after a save.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

using Lines = std::vector<std::pair<int, double>>;

// Members are built in the order declared, so the program folder exists before the builder and the
// hook, and outlives them both.
class WriteOffRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, other = 0, project = 0, nails = 0, glue = 0, repair = 0, stool = 0;

    WriteOffRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        other = b.warehouse(QStringLiteral("Магазин"));
        project = b.project(QStringLiteral("Основной"));
        nails = b.goods(QStringLiteral("Гвозди"));
        glue = b.goods(QStringLiteral("Клей"));
        repair = b.service(QStringLiteral("Ремонт"));
        // The only item given a vid_nom here; the first test expects it to be accepted just as
        // nails are, unlike the service.
        stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
    }

    // The record comes back filled in but not saved; the test adds the lines, saves and closes it.
    std::unique_ptr<WriteOffRecord> newWriteOff() {
        auto r = std::make_unique<WriteOffRecord>();
        r->startNew();
        r->setRef(QStringLiteral("id_sklad"), sklad, QStringLiteral("Склад"));
        r->setRef(QStringLiteral("id_proect"), project, QStringLiteral("Основной"));
        r->setDate(daysAgo(1));
        return r;
    }
    static Lines linesOf(const DocumentRecord& r) {
        // The record is asked for its table, so the same helper serves before and after a save.
        // Ordering by ID lets the tests compare line order too.
        db::Query q(QStringLiteral("SELECT id_tovar, kolvo FROM %1 WHERE id_doc=%2 ORDER BY ID")
                        .arg(r.linesTable())
                        .arg(r.id()));
        q.exec();
        Lines out;
        while (q.next())
            out.emplace_back(q.value(0).toInt(), q.value(1).toDouble());
        return out;
    }
    // The lowest ID is the line linesOf lists first. With no lines MIN gives NULL, which becomes
    // 0.
    static int firstKey(const DocumentRecord& r) {
        return db::scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE id_doc=%2").arg(r.linesTable()).arg(r.id()))
            .toInt();
    }
};

TEST_F(WriteOffRecordTest, GoodsAndProductsComeOneByOneButNeverAService) {
    auto r = newWriteOff();
    // An empty string means the goods were accepted; a refusal returns its text and adds no line.
    EXPECT_EQ(r->addGoods(nails), QString());
    EXPECT_EQ(r->addGoods(repair), WriteOffRecord::kServiceRefused);
    EXPECT_EQ(r->addGoods(stool), QString());
    EXPECT_EQ(linesOf(*r), (Lines{{nails, 1}, {stool, 1}}));

    // Other goods on a line keep its quantity; a service is refused there too.
    r->editLine(firstKey(*r), QStringLiteral("kolvo"), 2.5);
    EXPECT_EQ(r->replaceGoods(firstKey(*r), repair), WriteOffRecord::kServiceRefused);
    EXPECT_EQ(r->replaceGoods(firstKey(*r), glue), QString());
    EXPECT_EQ(linesOf(*r), (Lines{{glue, 2.5}, {stool, 1}}));

    ASSERT_TRUE(r->save().ok());
    // The date was set to noon, yet the stored time is five seconds past midnight: the time given
    // does not survive the save.
    EXPECT_EQ(
        db::fromDbDateTime(db::scalar(QStringLiteral("SELECT dt_doc FROM tDocSpisan WHERE ID=%1").arg(r->id()))).time(),
        QTime(0, 0, 5));
    r->close();
}

TEST_F(WriteOffRecordTest, FilledFromATransferAfterOrInPlaceOfItsLines) {
    const int transfer = b.transfer(daysAgo(3), sklad, other, {{nails, 4}, {repair, 1}});
    const int stored = b.writeOff(daysAgo(2), sklad, {{glue, 2}});
    db::exec(QStringLiteral("UPDATE tDocSpisan SET id_proect=%1 WHERE ID=%2").arg(project).arg(stored));
    WriteOffRecord r;
    ASSERT_TRUE(r.load(stored));

    // Twice without clearing: the transfer's lines twice, whatever they are.
    EXPECT_EQ(r.fillFromTransfer(transfer, false), 2);
    EXPECT_TRUE(r.isChanged());
    EXPECT_EQ(r.fillFromTransfer(transfer, false), 2);
    EXPECT_EQ(linesOf(r), (Lines{{glue, 2}, {nails, 4}, {repair, 1}, {nails, 4}, {repair, 1}}));
    // Clearing first: the stored line goes at the save, once.
    EXPECT_EQ(r.fillFromTransfer(transfer, true), 2);
    EXPECT_EQ(linesOf(r), (Lines{{nails, 4}, {repair, 1}}));
    // Five lines were cleared, but four of them came from the unsaved fills; only the glue line
    // was stored, so only it awaits deletion.
    EXPECT_EQ(r.deletedLines().size(), 1);
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(linesOf(r), (Lines{{nails, 4}, {repair, 1}}));
    EXPECT_EQ(rowCount("tTabSpisanie", QStringLiteral("id_doc=%1").arg(stored)), 2);
    r.close();
}

TEST_F(WriteOffRecordTest, OpenedReadOnlyItIsNeverFilled) {
    const int transfer = b.transfer(daysAgo(3), sklad, other, {{nails, 4}});
    const int stored = b.writeOff(daysAgo(2), sklad, {{glue, 2}});
    // A user above level 1 has the write-off permission withdrawn.
    gEnSpisan = false;
    WriteOffRecord r;
    ASSERT_TRUE(r.load(stored));
    EXPECT_EQ(r.readOnlyReason(), ReadOnlyReason::NoRight);
    // Called with clearing on, so a refusal that came after the clearing would show as a lost glue
    // line.
    EXPECT_EQ(r.fillFromTransfer(transfer, true), 0);
    // The temporary table stays empty while linesOf still finds the glue, so a read-only record's
    // linesTable() names a different table.
    EXPECT_EQ(rowCount("tTabSpisanieTMP"), 0);
    EXPECT_EQ(linesOf(r), (Lines{{glue, 2}}));
    r.close();
}

} // namespace
} // namespace lv::test
