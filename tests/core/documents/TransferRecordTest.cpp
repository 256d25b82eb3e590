// The goods transfer without a window: services never become its lines,
// quantities as typed, and its posting from batch to batch.
#include "core/documents/TransferRecord.h"

#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Runs TransferRecord against a database filled through Builder, from the entry of lines to the
// posting. newTransfer starts a transfer from the store to the shop, the tests change its lines
// and read them back through the record or from tTabPeremTMP, and the last one saves, posts and
// compares the stock movements. Receipts have to be posted before the transfer, since it draws on
// their batches. The helper here gives noon n days back, which keeps the documents in order.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

class TransferRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int store = 0, shop = 0, project = 0, supplier = 0, nails = 0, delivery = 0;

    // The store is created before the shop and so gets the lower id; the posting test sorts its
    // rows by warehouse and counts on this.
    TransferRecordTest() {
        store = b.warehouse(QStringLiteral("Склад"));
        shop = b.warehouse(QStringLiteral("Магазин"));
        project = b.project(QStringLiteral("Основной"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        nails = b.goods(QStringLiteral("Гвозди"));
        delivery = b.service(QStringLiteral("Доставка"));
        gEnPerem = true;
    }

    // Gives a transfer with both warehouses and the project filled in, so a test needs only to add
    // lines. It is dated yesterday, after the receipts of 10 and 9 days ago. The caller owns the
    // record.
    std::unique_ptr<TransferRecord> newTransfer() {
        auto r = std::make_unique<TransferRecord>();
        r->startNew();
        r->setRef(QStringLiteral("id_sklad_Out"), store, QStringLiteral("Склад"));
        r->setRef(QStringLiteral("id_sklad_In"), shop, QStringLiteral("Магазин"));
        r->setRef(QStringLiteral("id_proect"), project, QStringLiteral("Основной"));
        r->setDate(daysAgo(1));
        return r;
    }
    // Counts the rows in the table and not in the record, so a refused line that had left a row
    // behind would show.
    static int workRows(const TransferRecord& r) {
        return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTabPeremTMP WHERE id_doc=%1").arg(r.id())).toInt();
    }
};

TEST_F(TransferRecordTest, AServiceIsNeverALineHoweverItIsPicked) {
    auto r = newTransfer();
    EXPECT_EQ(r->addGoods(delivery), TransferRecord::kServiceRefused);
    EXPECT_EQ(r->addGoods(nails), QString());
    // One row, the nails: the refused service has added none.
    ASSERT_EQ(workRows(*r), 1);
    const int key = db::scalar(QStringLiteral("SELECT ID FROM tTabPeremTMP WHERE id_doc=%1").arg(r->id())).toInt();
    EXPECT_EQ(r->replaceGoods(key, delivery), TransferRecord::kServiceRefused);
    // A refused replacement leaves the line with the goods it had.
    EXPECT_EQ(r->line(key)->value("id_tovar").toInt(), nails);

    // A multiple choice of both: the service's rows are dropped, the goods' stay.
    for (int goods : {nails, delivery})
        b.insert(QStringLiteral("tTmpSELECT"), {{"kod", 77}, {"id_element", goods}, {"kolvo", 2.0}});
    // The refusal text here tells that services were found and removed, not that the call failed.
    // The second call finds none left and returns an empty text.
    EXPECT_EQ(r->dropServices(77), TransferRecord::kServiceRefused);
    EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM tTmpSELECT WHERE kod=77").toInt(), 1);
    EXPECT_EQ(r->dropServices(77), QString());

    // Goods that became a service since they were entered are not saved.
    db::exec(QStringLiteral("UPDATE tTovar SET vid_nom=1 WHERE ID=%1").arg(nails));
    // The line was valid when it was entered, so checkSave has to look at the goods again. Its
    // message is the refusal, a carriage return and the name of the goods.
    EXPECT_EQ(r->checkSave(), TransferRecord::kServiceRefused + QStringLiteral("\rГвозди"));
}

TEST_F(TransferRecordTest, QuantitiesAreStoredAsTypedButNeverNegative) {
    auto r = newTransfer();
    r->addGoods(nails);
    const int key = db::scalar(QStringLiteral("SELECT ID FROM tTabPeremTMP WHERE id_doc=%1").arg(r->id())).toInt();
    EXPECT_EQ(r->editLine(key, "kolvo", 5), QString());
    EXPECT_EQ(r->line(key)->value("kolvo").toDouble(), 5.0);
    // Other goods on the line start again at 1.
    const int screws = b.goods(QStringLiteral("Шурупы"));
    // The row keeps its key when its goods change, so the same key is used further on, but the 5
    // typed before does not carry over.
    r->replaceGoods(key, screws);
    EXPECT_EQ(r->line(key)->value("kolvo").toDouble(), 1.0);
    // 0 is accepted and stays 0, whereas a sale turns it into 1.
    EXPECT_EQ(r->editLine(key, "kolvo", 0), QString());
    EXPECT_EQ(r->line(key)->value("kolvo").toDouble(), 0.0);
    EXPECT_EQ(r->editLine(key, "kolvo", -3), TransferRecord::kNegativeQuantity);
    // The refused -3 leaves the quantity entered before it.
    EXPECT_EQ(r->line(key)->value("kolvo").toDouble(), 0.0);
}

TEST_F(TransferRecordTest, PostingMovesTheQuantityBatchByBatch) {
    // Batch A: 5 at 10, batch B: 10 at 12, both in the store.
    const int a = b.receipt(daysAgo(10), store, supplier, {{nails, 5, 10}});
    const int bb = b.receipt(daysAgo(9), store, supplier, {{nails, 10, 12}});
    ASSERT_TRUE(PostDocument(kind::Prichod, a, true));
    ASSERT_TRUE(PostDocument(kind::Prichod, bb, true));

    auto r = newTransfer();
    r->addGoods(nails);
    const int key = db::scalar(QStringLiteral("SELECT ID FROM tTabPeremTMP WHERE id_doc=%1").arg(r->id())).toInt();
    // More than batch A holds, so the posting has to take all 5 at 10 and the other 2 from batch B
    // at 12.
    r->editLine(key, "kolvo", 7);
    ASSERT_TRUE(r->save().ok());
    const PostOutcome p = r->post();
    ASSERT_TRUE(p.ok) << p.message.toStdString();
    // The sort makes the order of the rows fixed: by warehouse, then by price, as in the expected
    // list.
    db::Query q(QStringLiteral("SELECT id_sklad, kolvo, cena FROM tRegDvigTMC WHERE kod_vid_doc=2 AND id_doc=%1 "
                               "ORDER BY id_sklad, cena")
                    .arg(r->id()));
    q.exec();
    std::vector<std::tuple<int, double, double>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble());
    // Each portion appears twice, leaving the store with a minus and entering the shop at the same
    // price, so the batches stay separate and their cost is kept.
    const std::vector<std::tuple<int, double, double>> expected{
        {store, -5, 10}, {store, -2, 12}, {shop, 5, 10}, {shop, 2, 12}};
    EXPECT_EQ(rows, expected);
}

} // namespace
} // namespace lv::test
