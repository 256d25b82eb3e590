// Documents passed between two databases through the exchange file: what the
// export writes for each kind, and what the import makes of it in another
// database (references mapped by name or created, new numbers and batches,
// totals from the stored lines, stock after posting).
#include "core/app/UserRights.h"
#include "core/documents/ReceiptRecord.h"
#include "core/documents/SaleRecord.h"
#include "core/kinds/Kinds.h"
#include "core/stock/StockQueries.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace lv;
using namespace lv::exchange;
using namespace lv::test;

namespace {

// Expected texts such as "10.03.2026" are spelled out by hand in the tests below, so moving this
// day means changing them as well.
const QDate kDay(2026, 3, 10);
const QDateTime kAt(kDay, QTime(10, 0));

// Counts rows in the database that imports, since no connection is passed on. Rows of the
// exporting database are counted by calling rowCount with *source.
int count(const QString& table, const QString& where = {}) {
    return rowCount(table, where);
}

} // namespace

class ExchangeDocs : public ExchangeTest {
protected:
    // The base set-up has to come first, because every line after it already builds through src.
    void SetUp() override {
        ExchangeTest::SetUp();
        unit = src->unit(QStringLiteral("шт"), 796);
        top = src->goodsGroup(QStringLiteral("Продукты"));
        dairy = src->goodsGroup(QStringLiteral("Молочные"), top);
        milk = src->goods(QStringLiteral("Молоко"),
                          {{"ParentID", dairy}, {"id_bas_ei", unit}, {"id_osn_ei", unit}, {"artikul", "M-1"}});
        bread = src->goods(QStringLiteral("Хлеб"), {{"id_bas_ei", unit}, {"id_osn_ei", unit}});
        purchase = src->priceType(QStringLiteral("Закупочная"));
        // Dated five days before kDay, so it is in force when the transfers are exported. Only
        // milk gets a price; bread is left without one on purpose, so that a test can see what a
        // missing price becomes.
        src->price(milk, purchase, QDateTime(kDay.addDays(-5), QTime(0, 0)), 50.0);
        central = src->warehouse(QStringLiteral("Центральный"));
        shop = src->warehouse(QStringLiteral("Магазин №1"));
    }

    // These are IDs of the source database. The import gives its own, so after importFile() a row
    // has to be found by name with idByName(), not by these values.
    int unit = 0, top = 0, dairy = 0, milk = 0, bread = 0, purchase = 0, central = 0, shop = 0;
};

TEST_F(ExchangeDocs, TransfersBecomeReceiptsWithReferencesMappedOrCreated) {
    // Two milk at the purchase price of 50 and three bread without any price, so the document is
    // worth 100 in all.
    const int t1 = src->transfer(kAt, central, shop, {{milk, 2}, {bread, 3}});
    src->transfer(kAt.addSecs(3600), central, shop, {{milk, 7}}); // not ticked
    exportKind(ExportTransfers, kDay, kDay, {t1}, purchase);

    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tDocPrichod").toInt(), 1);
    EXPECT_EQ(inFile("SELECT ID FROM tDocPrichod").toInt(), t1);
    // The receiving side of the transfer becomes the warehouse of the receipt; the sending
    // warehouse does not appear in the header.
    EXPECT_EQ(inFile("SELECT id_sklad FROM tDocPrichod").toInt(), shop);
    // A transfer has no supplier, so the file carries 0, and NULL for id_kassa. The import fills
    // both further down, with homeKontra and gDefKassa.
    EXPECT_EQ(inFile("SELECT id_kontra FROM tDocPrichod").toInt(), 0);
    EXPECT_TRUE(inFile("SELECT id_kassa FROM tDocPrichod").isNull());
    // 2 × 50.0 = 100.0 for milk. Bread has no price of the chosen type and is still exported, at
    // price 0, rather than dropped.
    EXPECT_DOUBLE_EQ(inFile(QString("SELECT summa FROM tTabPrichod WHERE id_tovar=%1").arg(milk)).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(inFile(QString("SELECT cena FROM tTabPrichod WHERE id_tovar=%1").arg(bread)).toDouble(), 0.0);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tTovar").toInt(), 2);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tGroupTovar").toInt(), 2);
    // The warehouses go as a whole book, not just the one the receipt names, hence the comparison
    // with the source's own count.
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tSklad").toInt(), rowCount("tSklad", {}, *source));
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tKontra").toInt(), 0);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tDocRaschod").toInt(), 0);

    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0) << r.firstError.toStdString();
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.receipts, 1);
    // Has to be an ASSERT: the next line dereferences the first row and would have nothing to read
    // if no receipt were stored.
    ASSERT_EQ(count("tDocPrichod"), 1);
    const auto doc = *db::firstRow("SELECT * FROM tDocPrichod");
    EXPECT_EQ(doc.value("numdoc").toInt(), 1);
    EXPECT_EQ(doc.value("id_kontra").toInt(), homeKontra);
    EXPECT_EQ(doc.value("id_sklad").toInt(), idByName("tSklad", QStringLiteral("Магазин №1")));
    EXPECT_EQ(doc.value("id_proect").toInt(), homeProect);
    EXPECT_EQ(doc.value("id_kassa").toInt(), gDefKassa);
    // An imported receipt arrives unposted, so it does not change stock until someone posts it.
    EXPECT_EQ(doc.value("fl_proved").toInt(), 0);
    EXPECT_EQ(doc.value("id_user").toInt(), 1);
    EXPECT_DOUBLE_EQ(doc.value("summadoc").toDouble(), 100.0);
    // The receipt is dated to the day of the import, while its batch, checked below, keeps the day
    // of the transfer. The two dates must not be merged into one.
    EXPECT_EQ(db::fromDbDateTime(doc.value("dt_doc")).date(), QDate::currentDate());
    const auto part =
        db::firstRow(QString("SELECT DatePart, id_ka FROM tPart WHERE NumPart=%1").arg(doc.value("NumPart").toInt()));
    ASSERT_TRUE(part);
    EXPECT_EQ(db::fromDbDateTime(part->value(0)).date(), kDay); // the day it was sent
    EXPECT_EQ(part->value(1).toInt(), homeKontra);

    // The goods came with their group chain, top down, and their unit.
    const int localMilk = idByName("tTovar", QStringLiteral("Молоко"));
    // Group IDs are looked up by name here, and the links are then compared with these local IDs.
    // A parent copied straight from the file would point at whatever group has that number in this
    // database.
    const int localDairy = idByName("tGroupTovar", QStringLiteral("Молочные"));
    const int localTop = idByName("tGroupTovar", QStringLiteral("Продукты"));
    ASSERT_GT(localMilk, 0);
    EXPECT_EQ(db::scalar(QString("SELECT ParentID FROM tTovar WHERE ID=%1").arg(localMilk)).toInt(), localDairy);
    EXPECT_EQ(db::scalar(QString("SELECT Parent1 FROM tGroupTovar WHERE ID=%1").arg(localDairy)).toInt(), localTop);
    EXPECT_EQ(db::scalar(QString("SELECT Parent1 FROM tGroupTovar WHERE ID=%1").arg(localTop)).toInt(), 0);
    EXPECT_EQ(db::scalar(QString("SELECT id_bas_ei FROM tTovar WHERE ID=%1").arg(localMilk)).toInt(),
              idByName("tOKEI", QStringLiteral("шт")));
    EXPECT_EQ(db::scalar(QString("SELECT artikul FROM tTovar WHERE ID=%1").arg(localMilk)).toString(), "M-1");
    EXPECT_EQ(count("tTabPrichod",
                    QString("id_doc=%1 AND id_tovar=%2 AND kolvo=2").arg(doc.value("ID").toInt()).arg(localMilk)),
              1);
    EXPECT_EQ(count("tTabPrichodTMP"), 0); // nothing left of a working copy

    // Twice: the file's document is there already; nothing is stored again,
    // nothing of the books made again, and the summary says so.
    const int goods = count("tTovar"), groups = count("tGroupTovar"), units = count("tOKEI"), sklads = count("tSklad");
    const ImportResult again = importFile(exported());
    EXPECT_EQ(again.errors, 0);
    EXPECT_EQ(again.already, 1);
    EXPECT_EQ(again.receipts, 0);
    EXPECT_EQ(count("tDocPrichod"), 1);
    EXPECT_EQ(count("tPart"), 1);
    EXPECT_EQ(count("tTovar"), goods);
    EXPECT_EQ(count("tGroupTovar"), groups);
    EXPECT_EQ(count("tOKEI"), units);
    EXPECT_EQ(count("tSklad"), sklads);
    EXPECT_TRUE(importSummary(again).contains(
        QStringLiteral("Документов, загруженных из этого файла ранее (не загружены повторно): 1")));
}

// Names are matched without regard to letter case, Cyrillic included. When a match exists, its row
// is used as it stands and no second one is made.
TEST_F(ExchangeDocs, ReferencesKnownUnderAnotherLetterCaseAreNotCreatedAgain) {
    Builder here;
    // The local rows must exist before the import runs, since the test is about finding them.
    // Their IDs are kept to prove that the documents point at these very rows.
    const int localShop = here.warehouse(QStringLiteral("МАГАЗИН №1"));
    const int localMilk = here.goods(QStringLiteral("мОлОкО"));
    const int localGroup = here.goodsGroup(QStringLiteral("молочные"));
    const int t1 = src->transfer(kAt, central, shop, {{milk, 1}, {bread, 1}});
    exportKind(ExportTransfers, kDay, kDay, {t1}, purchase);
    const int groups = count("tGroupTovar");

    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(count("tSklad", QString("ID=%1").arg(localShop)), 1);
    // The two are homeSklad and localShop. "Центральный" is in the file as well, because the
    // warehouse book travels whole, but no document refers to it and so it is not created.
    EXPECT_EQ(count("tSklad"), 2); // only what the documents name is looked up
    EXPECT_EQ(count("tTabPrichod", QString("id_tovar=%1").arg(localMilk)), 1);
    // A match does not overwrite the local card: the name keeps the spelling it had here.
    EXPECT_EQ(db::scalar(QString("SELECT name FROM tTovar WHERE ID=%1").arg(localMilk)).toString(), "мОлОкО");
    EXPECT_EQ(count("tGroupTovar"), groups); // the goods were found: no group needed
    EXPECT_EQ(db::scalar("SELECT id_sklad FROM tDocPrichod").toInt(), localShop);
    (void)localGroup;
}

TEST_F(ExchangeDocs, FiveLevelGroupChainIsMadeTopDownAndGoesNoDeeper) {
    int parent = 0;
    int chain[5];
    // Each group is made inside the one before it, so chain[0] is the top level and chain[4] the
    // fifth, which holds the goods.
    for (int i = 0; i < 5; ++i)
        parent = chain[i] = src->goodsGroup(QStringLiteral("Уровень %1").arg(i + 1), parent);
    const int deep = src->goods(QStringLiteral("Глубокий товар"), {{"ParentID", chain[4]}});
    const int t1 = src->transfer(kAt, central, shop, {{deep, 1}});
    exportKind(ExportTransfers, kDay, kDay, {t1}, purchase);

    // Here "Уровень 4" is already a fifth-level group of another chain: the
    // file's "Уровень 5" below it is not made, its goods go into it.
    Builder here;
    // "А" to "Г" take levels one to four, which puts the local "Уровень 4" on level five, the
    // deepest there is. Nothing can be made below it.
    int local = 0;
    for (const char* n : {"А", "Б", "В", "Г"})
        local = here.goodsGroup(QString::fromUtf8(n), local);
    const int localFourth = here.goodsGroup(QStringLiteral("Уровень 4"), local);
    ASSERT_EQ(importFile(exported()).errors, 0);
    EXPECT_EQ(count("tGroupTovar", "name='Уровень 5'"), 0);
    EXPECT_EQ(db::scalar("SELECT ParentID FROM tTovar WHERE name='Глубокий товар'").toInt(), localFourth);
}

TEST_F(ExchangeDocs, FiveLevelGroupChainIsMadeWhole) {
    int parent = 0;
    for (int i = 0; i < 5; ++i)
        parent = src->goodsGroup(QStringLiteral("Уровень %1").arg(i + 1), parent);
    const int deep = src->goods(QStringLiteral("Глубокий товар"), {{"ParentID", parent}});
    const int t1 = src->transfer(kAt, central, shop, {{deep, 1}});
    exportKind(ExportTransfers, kDay, kDay, {t1}, purchase);
    ASSERT_EQ(importFile(exported()).errors, 0);
    // Holds the path from the top that the next group should have. For the third level it is
    // {first, second, 0, 0}: Parent1 is the topmost ancestor, not the nearest, and unused places
    // stay 0.
    int expected[4] = {0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        const int id = idByName("tGroupTovar", QStringLiteral("Уровень %1").arg(i + 1));
        ASSERT_GT(id, 0) << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(db::scalar(QString("SELECT Parent%1 FROM tGroupTovar WHERE ID=%2").arg(k + 1).arg(id)).toInt(),
                      expected[k])
                << "level " << i + 1 << " Parent" << k + 1;
        // The fifth group is no one's parent, and expected has four places, so storing it would
        // write past the end of the array.
        if (i < 4)
            expected[i] = id;
    }
    EXPECT_EQ(db::scalar("SELECT ParentID FROM tTovar WHERE name='Глубокий товар'").toInt(),
              idByName("tGroupTovar", QStringLiteral("Уровень 5")));
}

TEST_F(ExchangeDocs, PropertyValuesAreThisDatabasesOfTheSameName) {
    // num_sv says which property a value belongs to: values with 1 are referred to by id_sv1,
    // those with 2 by id_sv2.
    const int red = src->insert("tSVTovar", {{"num_sv", 1}, {"name", "Красный"}});
    const int big = src->insert("tSVTovar", {{"num_sv", 2}, {"name", "Большой"}});
    const int item = src->goods(QStringLiteral("Мяч"),
                                {{"id_sv1", red}, {"name_sv1", "Красный"}, {"id_sv2", big}, {"name_sv2", "Большой"}});
    const int t1 = src->transfer(kAt, central, shop, {{item, 1}});
    exportKind(ExportTransfers, kDay, kDay, {t1}, purchase);
    Builder here;
    // If both tables start empty, red is the first row at the source and the second here, so an ID
    // copied across instead of mapped by name would fail the checks below.
    here.insert("tSVTovar", {{"num_sv", 2}, {"name", "Маленький"}});
    const int localRed = here.insert("tSVTovar", {{"num_sv", 1}, {"name", "КРАСНЫЙ"}});
    ASSERT_EQ(importFile(exported()).errors, 0);
    const auto row = *db::firstRow("SELECT id_sv1, id_sv2, id_sv3, name_sv2 FROM tTovar WHERE name='Мяч'");
    EXPECT_EQ(row.value(0).toInt(), localRed);
    EXPECT_EQ(row.value(1).toInt(), 0); // no "Большой" here: never the foreign ID
    EXPECT_EQ(row.value(2).toInt(), 0);
    // The text is kept even though its ID could not be mapped, so the card still shows the
    // property while id_sv2 stays 0.
    EXPECT_EQ(row.value(3).toString(), "Большой");
}

TEST_F(ExchangeDocs, TickedSalesKeepCardAndPaymentAndTotalTheirStoredGoodsLines) {
    const int buyerGroup = src->counterpartyGroup(QStringLiteral("Оптовики"));
    const int buyer = src->counterparty(QStringLiteral("ООО Ромашка"), buyerGroup);
    // The goods lines come to 2 × 60 + 1 × 30 = 150, which is also the sum paid.
    const int s1 = src->sale(kAt, shop, buyer, {{milk, 2, 60}, {bread, 1, 30}},
                             {{"NumDiskCard", "777"}, {"ProcentSk", 5.0}, {"SumOplata", 150.0}});
    // A line with vid_tov 1 is a made item and not goods. No item 99 was set up, so the list of
    // lines left out can name it only by its number.
    src->line(kind::Raschod, s1, {{"id_tovar", 99}, {"kolvo", 1.0}, {"cena", 40.0}, {"summa", 40.0}, {"vid_tov", 1}});
    // The header is set to 150 + 40 = 190, the total with the made item. This lets the test tell a
    // copied total from one added up anew.
    db::exec(QString("UPDATE tDocRaschod SET summadoc=190 WHERE ID=%1").arg(s1), {}, *source);
    src->sale(kAt.addSecs(60), shop, buyer, {{milk, 1, 60}}); // not ticked
    exportKind(ExportSales, kDay, kDay, {s1});

    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tTabRaschod").toInt(), 2); // goods lines only
    EXPECT_EQ(leftOut, QStringList{"Реализация № 1 от 10.03.2026: изделие 99"});
    // The file keeps the header as it was at the source, 190, although the line of 40 is missing
    // from it. The import does not rely on this figure and arrives at 150.
    EXPECT_DOUBLE_EQ(inFile("SELECT summadoc FROM tDocRaschod").toDouble(), 190.0);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tKontra").toInt(), 1);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tGroupKontra").toInt(), 1);

    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0) << r.firstError.toStdString();
    EXPECT_EQ(r.sales, 1);
    const auto doc = *db::firstRow("SELECT * FROM tDocRaschod");
    EXPECT_DOUBLE_EQ(doc.value("summadoc").toDouble(), 150.0); // what was imported
    EXPECT_EQ(doc.value("NumDiskCard").toString(), "777");
    EXPECT_DOUBLE_EQ(doc.value("ProcentSk").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(doc.value("SumOplata").toDouble(), 150.0);
    const int localBuyer = idByName("tKontra", QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(doc.value("id_kontra").toInt(), localBuyer);
    EXPECT_EQ(db::scalar(QString("SELECT ParentID FROM tKontra WHERE ID=%1").arg(localBuyer)).toInt(),
              idByName("tGroupKontra", QStringLiteral("Оптовики")));
    EXPECT_EQ(count("tTabRaschod", "vid_tov<>0"), 0);
}

TEST_F(ExchangeDocs, SummarySaleHasALinePerGoodsAndPrice) {
    const int buyer = src->counterparty(QStringLiteral("Покупатель"));
    // Across the sales inside the day, milk at 10 adds up to 1 + 3 + 1 = 5, milk at 12 to 2 and
    // bread at 30 to 2. That makes three lines, because the same goods at another price stay
    // apart.
    src->sale(kAt, shop, buyer, {{milk, 1, 10}, {bread, 2, 30}});
    src->sale(kAt.addSecs(60), shop, buyer, {{milk, 2, 12}, {milk, 3, 10}});
    // The half second matters: a period that ended at 23:59:59 sharp would lose this sale, and the
    // milk at 10 would come to 4 instead of 5.
    src->sale(QDateTime(kDay, QTime(23, 59, 59, 500)), shop, buyer, {{milk, 1, 10}});  // the last second: inside
    src->sale(QDateTime(kDay.addDays(1), QTime(0, 0)), shop, buyer, {{bread, 9, 10}}); // the next day: outside
    exportKind(ExportSummarySale, kDay, kDay);

    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tDocRaschod").toInt(), 1);
    EXPECT_EQ(inFile("SELECT koment FROM tDocRaschod").toString(), "Сводная реализация: 10.03.2026-10.03.2026");
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tTabRaschod").toInt(), 3);
    EXPECT_DOUBLE_EQ(
        inFile(QString("SELECT kolvo FROM tTabRaschod WHERE id_tovar=%1 AND cena=10").arg(milk)).toDouble(), 5.0);
    // The source does have a buyer, but the summary sale names none, so none is carried along.
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tKontra").toInt(), 0);

    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0) << r.firstError.toStdString();
    EXPECT_EQ(r.lines, 3);
    const auto doc = *db::firstRow("SELECT * FROM tDocRaschod");
    // A summary covers many buyers, so the file names none, and the user's defaults for sales fill
    // the gap. The warehouse is the default one too, although everything was sold in shop.
    EXPECT_EQ(doc.value("id_kontra").toInt(), homeBuyer);
    EXPECT_EQ(doc.value("id_sklad").toInt(), homeSklad);
    EXPECT_DOUBLE_EQ(doc.value("summadoc").toDouble(), 50 + 24 + 60);
}

TEST_F(ExchangeDocs, StockBalancesArriveAsOneReceiptAndPostToTheSameStock) {
    const int part = src->batch(0, kAt);
    // Writes register rows directly, without documents behind them. The price of 1.0 is
    // deliberately unlike the purchase price of 50, so the exported sum shows which of the two was
    // used.
    const auto move = [&](int sklad, int goods, double kolvo, const QDateTime& at) {
        src->insert("tRegDvigTMC", {{"dt_record", at},
                                    {"num_part", part},
                                    {"id_sklad", sklad},
                                    {"id_tovar", goods},
                                    {"kod_vid_doc", 1},
                                    {"id_doc", 1},
                                    {"kolvo", kolvo},
                                    {"cena", 1.0},
                                    {"summa", kolvo}});
    };
    // The balance is taken over all warehouses: 10.50004 + 2.25 = 12.75004, which rounds to 12.75
    // and is worth 12.75 × 50 = 637.5.
    move(central, milk, 10.50004, kAt);
    move(shop, milk, 2.25, kAt);
    move(central, bread, 4, kAt);
    move(central, bread, -4, kAt);         // none left: not exported
    move(shop, milk, 100, kAt.addDays(2)); // after the period
    exportKind(ExportBalances, kDay, kDay, {}, purchase);

    EXPECT_EQ(inFile("SELECT koment FROM tDocPrichod").toString(), "Остатки на 10.03.2026г.");
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tTabPrichod").toInt(), 1);
    EXPECT_DOUBLE_EQ(inFile("SELECT kolvo FROM tTabPrichod").toDouble(), 12.75); // to four decimals
    EXPECT_DOUBLE_EQ(inFile("SELECT summa FROM tTabPrichod").toDouble(), 637.5);

    ASSERT_EQ(importFile(exported()).errors, 0);
    const int id = db::scalar("SELECT ID FROM tDocPrichod").toInt();
    EXPECT_EQ(db::scalar("SELECT id_sklad FROM tDocPrichod").toInt(), homeSklad);
    // Set before the record is loaded and posted, so that a failure there is not one of missing
    // rights.
    gRightsPost = TRights{true, true, true, true, true, true};
    ReceiptRecord doc;
    ASSERT_TRUE(doc.load(id));
    const PostOutcome p = doc.post();
    ASSERT_TRUE(p.ok) << p.message.toStdString() << " / " << lastError().toStdString();
    doc.close();
    // Asked for the present moment, not for kDay, because the imported receipt carries the date of
    // its import and its stock counts from then.
    EXPECT_NEAR(GetStockQty(idByName("tTovar", QStringLiteral("Молоко")), homeSklad, QDateTime::currentDateTime()),
                12.75, 1e-9);
}

TEST_F(ExchangeDocs, AnEmptySelectionStillCarriesTheBooks) {
    src->transfer(kAt, central, shop, {{milk, 1}});
    // Nothing is ticked, so the transfer made above stays out, even though it lies within the
    // period.
    exportKind(ExportTransfers, kDay, kDay, {});
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tDocPrichod").toInt(), 0);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tGroupTovar").toInt(), 2);
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tOKEI").toInt(), rowCount("tOKEI", {}, *source));
    // A file without documents is still a valid exchange file: the import ends without errors and
    // with nothing stored.
    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(count("tDocPrichod") + count("tDocRaschod"), 0);
}
