// The production order without a window: its header saved and posted as
// every document is, its lines written straight into the tables, and a
// posted order unposted before any of its lines change.
#include "core/documents/ProdOrderRecord.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "core/services/Barcodes.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// A stool of 2 planks (in stock at 10 a piece) to be made in the workshop.
class ProdOrderRecordTest : public ::testing::Test {
protected:
    // The initializers below call the builder, so it must be declared before them, and the program
    // folder before the builder. Reordering these members would use the builder before it is
    // built.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    // Three days back lies after the planks' receipt of ten days ago, so the stock is there when
    // the order is posted. It is also before today, which the header test needs for its time of
    // day.
    QDateTime day = QDateTime(QDate::currentDate().addDays(-3), QTime(9, 0));
    int sklad = b.warehouse(QStringLiteral("Цех"));
    int project = b.project(QStringLiteral("Мебель"));
    int type = b.priceType(QStringLiteral("Закупочная"));
    int planks = b.goods(QStringLiteral("Доска"));
    // vid_nom 2 makes this a product, which an order line accepts, while the planks are refused.
    // The barcode is used by the barcode test as one already held by goods.
    int stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}, {"shtrich", QStringLiteral("4600000000017")}});

    ProdOrderRecordTest() {
        gUser.Level = 0;
        // Rights and user level are globals read by the code under test, so they are set before
        // anything is posted.
        gRightsSakaz = TRights{true, true, true, true, true, true};
        b.price(planks, type, day.addDays(-30), 10);
        // The composition: one stool takes 2 planks. At 10 a plank this makes 20 a stool, the
        // figure behind the totals in the tests.
        b.insert(QStringLiteral("tPRMProdTab"),
                 {{"id_product_bas", stool}, {"numPP", 1}, {"id_tovar", planks}, {"kolvoSTR", QStringLiteral("2")}});
        const int supplier = b.counterparty(QStringLiteral("Лесхоз"));
        const int receipt = b.receipt(day.addDays(-10), sklad, supplier, {{planks, 100, 10}});
        // The planks must be in stock through a posted receipt before an order uses them. ASSERT
        // cannot be used in a constructor, hence EXPECT with the error text.
        EXPECT_TRUE(PostDocument(kind::Prichod, receipt, true)) << lastError().toStdString();
    }
    // One test lowers the user to level 2. Resetting it here works even when an ASSERT leaves that
    // test early, so the level does not reach the next test.
    ~ProdOrderRecordTest() override { gUser.Level = 0; }

    // A stored order whose calculation runs in place.
    void store(ProdOrderRecord& r) {
        // The runner calculates on the current connection and returns when done, so a test can
        // read the results on the next line. It is set before any line is added.
        r.setCalcRunner([](const QList<int>& ids) { return production::calculateLines(ids, db::current()); });
        r.startNew();
        r.setDate(day);
        r.setRef(QStringLiteral("id_sklad"), sklad, QStringLiteral("Цех"));
        r.setRef(QStringLiteral("id_sklad_gp"), sklad, QStringLiteral("Цех"));
        r.setRef(QStringLiteral("id_proect"), project, QStringLiteral("Мебель"));
        // ASSERT needs a void function, and a failure here returns from store() and not from the
        // test that called it.
        ASSERT_TRUE(r.save().ok());
    }
    int onlyLine(const ProdOrderRecord& r) {
        // Gives 0 when the order has no line, which the deletion test relies on. It suits orders
        // of a single line, as the query sets no order of rows.
        return db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_doc=%1").arg(r.id())).toInt();
    }
    QVariant header(const ProdOrderRecord& r, const char* column) {
        return db::scalar(
            QStringLiteral("SELECT %1 FROM tPRMDocSakaz WHERE ID=%2").arg(QLatin1String(column)).arg(r.id()));
    }
    double made(int orderId) {
        return db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tPRMRegDvigProd WHERE kod_vid_doc=12 AND id_doc=%1")
                              .arg(orderId))
            .toDouble();
    }
};

TEST_F(ProdOrderRecordTest, HeaderSavedAsTheOrderHasIt) {
    ProdOrderRecord r;
    r.startNew();
    r.setDate(day);
    EXPECT_EQ(r.save().message, doctext::kRequired); // no warehouses yet
    // The refused save above stored nothing to build on: store() calls startNew() on the same
    // record and begins afresh, this time with the warehouses.
    store(r);
    EXPECT_EQ(header(r, "dt_doc").toDateTime().time(), QTime(0, 0, 5)); // dated before today
    EXPECT_TRUE(header(r, "skidka").isNull());
    // The prepayment is rounded to kopecks on saving, 12.3456 to 12.35, and a discount of 0 is
    // stored as NULL, the same as one never entered.
    r.setValue(QStringLiteral("predoplata"), 12.3456);
    r.setValue(QStringLiteral("skidka"), 0.0);
    r.setValue(QStringLiteral("state"), int(ProdOrderRecord::InWork));
    ASSERT_TRUE(r.save().ok());
    EXPECT_DOUBLE_EQ(header(r, "predoplata").toDouble(), 12.35);
    EXPECT_TRUE(header(r, "skidka").isNull());
    EXPECT_EQ(header(r, "state").toInt(), 1);
    EXPECT_EQ(
        db::scalar(QStringLiteral("SELECT ActionStr FROM tListActionUsers WHERE kod_action=312 ORDER BY ID DESC "
                                  "LIMIT 1"))
            .toString(),
        QStringLiteral("Заказ на производство №%1 от %2 сохранен").arg(r.number()).arg(day.toString("dd.MM.yyyy")));
    // The closed record still gives its ID, which the load below uses.
    r.close();

    // An order whose project was deleted still opens.
    db::exec(QStringLiteral("DELETE FROM tProect WHERE ID=%1").arg(project));
    ProdOrderRecord again;
    EXPECT_TRUE(again.load(r.id()));
    EXPECT_DOUBLE_EQ(again.value(QStringLiteral("predoplata")).toDouble(), 12.35);
    again.close();
}

TEST_F(ProdOrderRecordTest, ProductLinesAreCalculatedAndPostedWithTheOrder) {
    ProdOrderRecord r;
    store(r);
    EXPECT_EQ(r.addGoods(planks), ProdOrderRecord::kNotProduct);
    ASSERT_EQ(r.addGoods(stool), QString());
    const int line = onlyLine(r);
    db::Query q(
        QStringLiteral("SELECT kolvo, cena, summa, shtrich, name_prod FROM tPRMDocSakTab WHERE ID=%1").arg(line));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.toDouble("kolvo"), 1);
    // The line gets a barcode made from its own ID, not the barcode of the stool's goods card, so
    // two lines of the same product can be told apart.
    EXPECT_EQ(q.toString("shtrich"), MakeEAN13Prefix29(line));
    EXPECT_EQ(q.toString("name_prod"), QStringLiteral("Табурет"));
    // Ends the read before the UPDATE below writes to the same table.
    q.finish();
    // Priced at the user's sale price type, which has no price of planks
    // here: the line's own price type is set for the test.
    db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET id_type_cena=%1 WHERE ID=%2").arg(type).arg(line));
    ASSERT_EQ(r.calculate(), QString());
    // One stool of 2 planks at 10 each: 1 * 2 * 10 = 20.
    EXPECT_DOUBLE_EQ(r.linesTotal(), 20);

    // The edit alone brings the total up to date, 3 * 20 = 60, with no calculate() in between.
    EXPECT_EQ(r.editLine(line, QStringLiteral("kolvo"), 3), QString());
    EXPECT_DOUBLE_EQ(r.linesTotal(), 60);
    ASSERT_TRUE(r.save().ok());
    EXPECT_DOUBLE_EQ(header(r, "summadoc").toDouble(), 60);
    const PostOutcome posted = r.post();
    ASSERT_TRUE(posted.ok) << posted.message.toStdString();
    EXPECT_DOUBLE_EQ(made(r.id()), 3);

    // A price typed into the posted order unposts it first; the line is
    // priced by hand from then on, and "Пересчитать все" keeps its price.
    EXPECT_EQ(r.editLine(line, QStringLiteral("cena"), 25), QString());
    // The record's flag, the stored flag and the movements are checked separately, since unposting
    // has to change all three together.
    EXPECT_FALSE(r.isPosted());
    EXPECT_EQ(header(r, "fl_proved").toInt(), 0);
    EXPECT_DOUBLE_EQ(made(r.id()), 0);
    EXPECT_TRUE(r.isChanged());
    // Mode 1 is a price set by hand, so the recalculation keeps it: 3 * 25 = 75 and not the 60 of
    // the composition.
    EXPECT_EQ(r.lineMode(line), 1);
    ASSERT_EQ(r.calculate(), QString());
    EXPECT_DOUBLE_EQ(r.linesTotal(), 75);
    const SaveOutcome o = r.save();
    EXPECT_TRUE(o.ok());
    // The order was posted until the price was edited, so the save suggests posting it again.
    EXPECT_TRUE(o.offerRepost);
    // Back in automatic mode, the price comes from the composition once more: 3 * 20 = 60.
    ASSERT_EQ(r.setAutomatic(line), QString());
    EXPECT_EQ(r.lineMode(line), 0);
    EXPECT_DOUBLE_EQ(r.linesTotal(), 60);
    r.close();
}

TEST_F(ProdOrderRecordTest, ARefusedUnpostingChangesNothing) {
    ProdOrderRecord r;
    store(r);
    ASSERT_EQ(r.addGoods(stool), QString());
    const int line = onlyLine(r);
    const PostOutcome posted = r.post();
    ASSERT_TRUE(posted.ok) << posted.message.toStdString();
    // An ordinary user may not change movements before the last one.
    const int later =
        b.receipt(QDateTime::currentDateTime(), sklad, b.counterparty(QStringLiteral("Другой")), {{planks, 1, 10}});
    // This receipt is dated now, later than the order, so the order's movements are no longer the
    // last. It is posted while the user is still at level 0, before the ban and the lower level
    // take effect.
    ASSERT_TRUE(PostDocument(kind::Prichod, later, true));
    SetParApl(par::BanDeleteDocs, 1);
    gUser.Level = 2;
    // The four calls run in turn while the list is being built, before the first check. Each one
    // therefore meets the order still posted, and each must be refused for the same reason.
    for (const QString& refused :
         {r.editLine(line, QStringLiteral("kolvo"), 5), r.deleteLine(line), r.calculate(), r.setAutomatic(line)})
        EXPECT_TRUE(refused.contains(QStringLiteral("запрет на изменение движений"))) << refused.toStdString();
    // The refusal must leave the record, the stored flag, the movements and the line's quantity of
    // 1 as they were, so all four are read.
    EXPECT_TRUE(r.isPosted());
    EXPECT_EQ(header(r, "fl_proved").toInt(), 1);
    EXPECT_DOUBLE_EQ(made(r.id()), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tPRMDocSakTab WHERE ID=%1").arg(line)).toDouble(), 1);
    r.close();
}

TEST_F(ProdOrderRecordTest, ALineAnyDocumentRefersToStays) {
    ProdOrderRecord r;
    store(r);
    ASSERT_EQ(r.addGoods(stool), QString());
    const int line = onlyLine(r);
    // The order's own material also names the line, but it is part of the line: it does not block
    // the deletion and goes with it, as the last check shows.
    b.orderMaterial(r.id(), line, planks, 1);
    struct Ref {
        const char* table;
        ColumnValues row;
    };
    // vid_tov 1 tells that id_tovar holds an order line's ID and not that of goods. The
    // disassembly table has no such mark and names the line in id_prod. The row with a document ID
    // of -5 shows that a line in the temporary invoice table counts too.
    const Ref refs[] = {
        {"tTabRaschod", {{"id_doc", 1}, {"id_tovar", line}, {"vid_tov", 1}, {"kolvo", 1.0}}},
        {"tTabSchetTMP", {{"id_doc", -5}, {"id_tovar", line}, {"vid_tov", 1}, {"kolvo", 1.0}}},
        {"tTabVozwrat", {{"id_doc", 1}, {"id_tovar", line}, {"vid_tov", 1}, {"kolvo", 1.0}}},
        {"tTabDisasPRM", {{"id_doc", 1}, {"id_prod", line}, {"kolvo", 1.0}}},
        {"tListCeniks", {{"id_tovar", line}, {"vid_tov", 1}, {"kolvo", 1}}},
    };
    for (const Ref& ref : refs) {
        SCOPED_TRACE(ref.table);
        // Each reference is removed again before the next is added, so every table has to cause
        // the refusal by itself.
        const int id = b.insert(QString::fromLatin1(ref.table), ref.row);
        EXPECT_EQ(r.deleteLine(line), ProdOrderRecord::kReferenced);
        EXPECT_EQ(onlyLine(r), line);
        db::exec(QStringLiteral("DELETE FROM %1 WHERE ID=%2").arg(QLatin1String(ref.table)).arg(id));
    }
    // Goods of that ID in a sale are other goods, not this line.
    b.insert(QStringLiteral("tTabRaschod"), {{"id_doc", 1}, {"id_tovar", line}, {"vid_tov", 0}, {"kolvo", 1.0}});
    // The row with vid_tov 0 is still in the table and holds the same number, so a check that
    // ignored vid_tov would refuse here.
    EXPECT_EQ(r.deleteLine(line), QString());
    EXPECT_EQ(onlyLine(r), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakMat WHERE id_product=%1").arg(line)).toInt(),
              0);
    r.close();
}

TEST_F(ProdOrderRecordTest, ABarcodeHeldElsewhereIsRefused) {
    ProdOrderRecord r;
    store(r);
    ASSERT_EQ(r.addGoods(stool), QString());
    ASSERT_EQ(r.addGoods(stool), QString());
    const QList<int> lines = r.lineIds();
    ASSERT_EQ(lines.size(), 2);
    // The first line's barcode follows from its ID, as addGoods() made it, so it need not be read
    // from the table.
    const QString first = MakeEAN13Prefix29(lines[0]);
    // Only the start of the message is compared, because the text may go on after it. The next
    // check looks for the goods' name, which tells the user who holds the barcode.
    EXPECT_TRUE(r.setLineBarcode(lines[1], first).startsWith(ProdOrderRecord::kBarcodeTaken));
    EXPECT_TRUE(r.setLineBarcode(lines[1], QStringLiteral("4600000000017")).contains(QStringLiteral("Табурет")));
    // The blanks around the typed barcode are cut off before it is stored, as the next check reads
    // it without them.
    EXPECT_EQ(r.setLineBarcode(lines[1], QStringLiteral(" 2900000000123 ")), QString());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT shtrich FROM tPRMDocSakTab WHERE ID=%1").arg(lines[1])).toString(),
              QStringLiteral("2900000000123"));
    // Its own barcode again is no conflict.
    EXPECT_EQ(r.setLineBarcode(lines[0], first), QString());
    r.close();
}

} // namespace
} // namespace lv::test
