// The sale without a window: its defaults, lines of goods and produced items,
// the discount card and the total's rounding, the fills from base documents,
// the save and the posting with the reserve it releases.
#include "core/documents/SaleRecord.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Runs SaleRecord against a database that the fixture fills through Builder. A test starts a new
// sale or loads a stored one, changes it through the record's own methods and reads the result
// back with SQL: line rows through lineOf, stored header columns through header. Defaults, prices
// and global settings must be in place before the sale is started or recalculated, because that is
// when their effect is checked. Later tests carry the sale through save and post and look at the
// tables these write. The helper here gives noon n days back, so documents can be put in a fixed
// order in time.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

// Shared ground for the sale tests. GoogleTest builds a new fixture object for each test, so ids
// and rows made in the constructor are set up afresh, while the global settings live on and need
// the destructor.
class SaleRecordTest : public ::testing::Test {
protected:
    // Members are constructed in this order and destroyed in reverse, so the folder exists before
    // the builder and outlives it. Keep it first.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, skladGP = 0, buyer = 0, other = 0, project = 0, retail = 0;
    int nails = 0, paint = 0, noDiscount = 0, table = 0;

    // Creates the directory rows and then stores their ids as the current user's defaults. The
    // prices date from 30 days back, so they are already in force for a sale dated today or a few
    // days ago.
    SaleRecordTest() {
        sklad = b.warehouse(QStringLiteral("Магазин"));
        skladGP = b.warehouse(QStringLiteral("Цех"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        other = b.counterparty(QStringLiteral("Другой покупатель"));
        project = b.project(QStringLiteral("Розница"));
        retail = b.priceType(QStringLiteral("Розничная"));
        nails = b.goods(QStringLiteral("Гвозди"), {{"ndsStavka", 20.0}});
        paint = b.goods(QStringLiteral("Краска"), {{"ndsStavka", 10.0}});
        // The no_skidka mark keeps this item at its full price when a card is applied; the card
        // test relies on it as the line without a discount.
        noDiscount = b.goods(QStringLiteral("Хлеб"), {{"no_skidka", 1}});
        // With vid_nom 2 the item counts as a product: addGoods refuses it, and it reaches a sale
        // as an item of a production order.
        table = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}});
        b.price(nails, retail, daysAgo(30), 99.99);
        b.price(paint, retail, daysAgo(30), 250.00);
        b.price(noDiscount, retail, daysAgo(30), 40.00);
        b.price(table, retail, daysAgo(30), 1500.00);
        // These must be stored before startNew runs, since a new sale picks them up there.
        // SkladRaschod ends up in id_sklad and SkladPrichod in id_sklad_gp, which is why two
        // different warehouses are used.
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{{defopt::SkladRaschod, sklad},
                                                                                    {defopt::SkladPrichod, skladGP},
                                                                                    {defopt::KontraRaschod, buyer},
                                                                                    {defopt::ProectRaschod, project},
                                                                                    {defopt::TypeCenaRaschod, retail}})
            setUserDefault(gUser.ID, code, value);
        gRightsReal = TRights{true, true, true, true, true, true};
        // Digit -2 rounds the total to kopecks. The line sums are whole kopecks already, so no
        // difference has to be moved onto a line unless a test sets another digit.
        gRoundDigitItog = -2;
    }
    // Both values are globals that outlive the fixture. Tests here change them, so they are put
    // back for whatever runs next in the same process.
    ~SaleRecordTest() override {
        gRoundDigitItog = 0;
        gDefKassa = 1;
    }

    // The VAT mode is set after startNew, so the mode asked for stands whatever the start put
    // there. With 0 the sale has no VAT; tests that check VAT pass 1. The caller owns the record.
    std::unique_ptr<SaleRecord> newSale(int vatMode = 0) {
        auto s = std::make_unique<SaleRecord>();
        s->startNew();
        s->setVatMode(vatMode);
        return s;
    }
    // Reads the row from the table the record itself names, under its current id, so callers need
    // not know where the lines are kept. If the goods stand on two lines, the one with the lower
    // ID is returned. For a produced item, pass the id of the order's item, because that is what
    // id_tovar holds there. A missing line fails the test but does not stop it: a function that
    // returns a value cannot use ASSERT.
    static QSqlRecord lineOf(SaleRecord& s, int goods) {
        db::Query q(QStringLiteral("SELECT * FROM %1 WHERE id_doc=%2 AND id_tovar=%3 ORDER BY ID")
                        .arg(s.linesTable())
                        .arg(s.id())
                        .arg(goods));
        q.exec();
        EXPECT_TRUE(q.next()) << "no line of " << goods;
        return q.record();
    }
    // Gives the row key that editLine and replaceGoods expect, which is not the goods id. Without
    // a matching line it comes out as 0.
    static int keyOf(SaleRecord& s, int goods) { return lineOf(s, goods).value("ID").toInt(); }
    // Reads tDocRaschod and not the record, so it shows what was really stored and needs the id
    // the sale has after its save. The column name is pasted into the SQL text, so pass a literal
    // name.
    static QVariant header(int id, const char* column) {
        return db::scalar(QStringLiteral("SELECT %1 FROM tDocRaschod WHERE ID=%2").arg(QLatin1String(column)).arg(id));
    }
    // Stock of the goods: one posted receipt into the shop.
    void stock(int goods, double kolvo, double cena) {
        // A failing ASSERT here leaves this helper only; the calling test goes on without the
        // stock. The receipt is dated 10 days back so that it precedes the reserves and sales that
        // draw on it.
        ASSERT_TRUE(PostDocument(kind::Prichod, b.receipt(daysAgo(10), sklad, other, {{goods, kolvo, cena}}), true));
    }
    // Adds a card to the main database and returns its row id, which applyCard takes together with
    // the number. Owner 0 makes a card that belongs to nobody.
    int card(const QString& number, double percent, int owner) {
        return b.insert(QStringLiteral("tDiskont"),
                        {{"NumCard", number}, {"Procent", percent}, {"idKA", owner}, {"Koment", QString()}});
    }
};

// The cash desk comes from the global and the other references from the user's defaults, so the
// global is changed before the sale is started.
TEST_F(SaleRecordTest, ANewSaleTakesTheUsersDefaultsAndTheWorkstationsCashDesk) {
    gDefKassa = b.cashDesk(QStringLiteral("Касса 2"));
    auto s = newSale();
    // An unsaved sale has a negative id, which cannot collide with the positive ids of stored
    // documents.
    EXPECT_LT(s->id(), 0);
    EXPECT_EQ(s->refId("id_sklad"), sklad);
    EXPECT_EQ(s->refId("id_sklad_gp"), skladGP);
    EXPECT_EQ(s->refName("id_kontra"), QStringLiteral("Покупатель"));
    EXPECT_EQ(s->refId("id_proect"), project);
    EXPECT_EQ(s->priceType(), retail);
    EXPECT_EQ(s->cashDesk(), gDefKassa);
    EXPECT_EQ(s->refName("id_kassa"), QStringLiteral("Касса 2"));
    EXPECT_EQ(s->value("OsnovREAL").toString(), QStringLiteral("Основной договор"));
    EXPECT_EQ(s->value("NumDocSF").toString(), QStringLiteral("0"));
    EXPECT_EQ(s->value("DateDocSF").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(s->modeSFText(), QStringLiteral("Товары"));
    // Filling in defaults does not count as a change by the user.
    EXPECT_FALSE(s->isChanged());
}

TEST_F(SaleRecordTest, GoodsLinesArePricedFromThePriceListWithTheirVat) {
    auto s = newSale(1);
    // Set before the line is added, because the line's VAT is worked out as it is added. Here it
    // is taken out of the 99.99; on top of the sum it would be 99.99 * 20 / 100 = 20.00.
    s->setValue("ndsInSumma", 1);
    ASSERT_EQ(s->addGoods(nails), QString());
    QSqlRecord l = lineOf(*s, nails);
    EXPECT_DOUBLE_EQ(l.value("kolvo").toDouble(), 1);
    EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), 99.99);
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 16.66); // 99.99 * 20 / 120 = 16.665, half to even
    EXPECT_EQ(l.value("vid_tov").toInt(), 0);
    EXPECT_TRUE(s->isChanged());

    // Goods without a price come with an empty quantity; a quantity typed
    // then gives a sum of 0, and 0 as a quantity counts as 1.
    const int unpriced = b.goods(QStringLiteral("Шпагат"));
    ASSERT_EQ(s->addGoods(unpriced), QString());
    EXPECT_TRUE(lineOf(*s, unpriced).value("kolvo").isNull());
    ASSERT_EQ(s->editLine(keyOf(*s, unpriced), "kolvo", 0), QString());
    EXPECT_DOUBLE_EQ(lineOf(*s, unpriced).value("kolvo").toDouble(), 1);
    EXPECT_DOUBLE_EQ(lineOf(*s, unpriced).value("summa").toDouble(), 0);

    // A product is sold as what an order made of it, never as goods.
    EXPECT_EQ(s->addGoods(table), SaleRecord::kProductRefused);
    // The nails and the unpriced goods. The refused product has left no row behind.
    EXPECT_EQ(s->lineCount(), 2);
}

TEST_F(SaleRecordTest, AQuantityOrAPriceTypedIsRoundedToKopecks) {
    // Granted before the sale is made, since the price is edited further down.
    setUserDefault(gUser.ID, defopt::ChangeSalePrice, 1);
    auto s = newSale(1); // VAT on top
    s->addGoods(nails);
    const int key = keyOf(*s, nails);
    ASSERT_EQ(s->editLine(key, "kolvo", 3), QString());
    EXPECT_DOUBLE_EQ(lineOf(*s, nails).value("summa").toDouble(), 299.97);
    // 299.97 * 20 / 100 = 59.994, rounded to 59.99.
    EXPECT_DOUBLE_EQ(lineOf(*s, nails).value("ndsSumma").toDouble(), 59.99);
    // The sum comes from the price as typed: 3 * 33.333 = 99.999, rounded to 100.00. Rounding the
    // price to 33.33 first would give 99.99.
    ASSERT_EQ(s->editLine(key, "cena", 33.333), QString());
    EXPECT_DOUBLE_EQ(lineOf(*s, nails).value("summa").toDouble(), 100.0);
    // VAT lies on top in this sale, so the buyer pays 100.00 + 20.00.
    EXPECT_DOUBLE_EQ(s->payable(), 120.0);
    // Nothing below zero, and no price without the user's right to change it.
    EXPECT_EQ(s->editLine(key, "kolvo", -2), QStringLiteral("Количество и цена не могут быть меньше нуля!"));
    setUserDefault(gUser.ID, defopt::ChangeSalePrice, 0);
    // A second record is made after the right is withdrawn. It needs neither startNew nor load to
    // answer the question.
    SaleRecord locked;
    EXPECT_FALSE(locked.mayChangePrice());
}

TEST_F(SaleRecordTest, ACardDiscountsEveryLineAllowedAndRoundsTheTotal) {
    auto s = newSale();
    s->addGoods(nails);
    s->editLine(keyOf(*s, nails), "kolvo", 3);
    s->addGoods(noDiscount);
    // The card belongs to someone other than the default buyer, so the change of buyer can be seen
    // below.
    const int c = card(QStringLiteral("0001"), 5, other);
    ASSERT_EQ(s->applyCard(c, QStringLiteral("0001")), QString());
    const QSqlRecord l = lineOf(*s, nails);
    // 5 % of 99.99 is 4.9995, rounded to 5.00 per unit: 99.99 - 5.00 = 94.99, three units make
    // 284.97, and the discount is 3 * 5.00 = 15.00.
    EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), 94.99);
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 284.97);
    EXPECT_DOUBLE_EQ(l.value("sum_skd").toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(lineOf(*s, noDiscount).value("sum_skd").toDouble(), 0);
    EXPECT_DOUBLE_EQ(s->discountPercent(), 5);
    EXPECT_EQ(s->cardNumber(), QStringLiteral("0001"));
    // A card of the main database names its owner: the owner becomes the buyer.
    EXPECT_EQ(s->refId("id_kontra"), other);
    EXPECT_EQ(s->cardHolder(), QStringLiteral("Другой покупатель"));

    // Rounded to whole units, the difference moves onto the discounted line.
    gRoundDigitItog = 0;
    // The new digit takes effect with this recalculation. 284.97 + 40.00 = 324.97 goes up to
    // 325.00, and the 0.03 is added to the nails, whose discount falls from 15.00 to 14.97. The
    // bread has the single unit but takes no discount, so it does not take the difference either.
    s->ReCalcSkidka(5);
    EXPECT_DOUBLE_EQ(s->totals().summa, 325.0); // 284.97 + 40 rounded
    EXPECT_NEAR(lineOf(*s, nails).value("sum_skd").toDouble(), 14.97, 1e-9);
}

TEST_F(SaleRecordTest, ALineAddedIsDiscountedALineChangedByHandDropsTheDiscountAMultipleChoiceKeepsIt) {
    auto s = newSale();
    s->addGoods(nails);
    // The card has no owner, so the sale keeps its buyer.
    s->applyCard(card(QStringLiteral("77"), 10, 0), QStringLiteral("77"));
    ASSERT_DOUBLE_EQ(s->discountPercent(), 10);
    // Lines taken over from a multiple choice are discounted as well.
    db::exec(QStringLiteral("INSERT INTO tTabRaschodTMP (ID_Str_tab, id_doc, id_tovar, kolvo, cena, summa, vid_tov, "
                            "Modific) VALUES (0, %1, %2, 1, 250, 250, 0, 1)")
                 .arg(s->lineTargetId())
                 .arg(paint));
    // The row above was written straight into the table at its full 250.00, past the record. This
    // call makes the record take it in and apply the 10 %: 250.00 - 25.00 = 225.00.
    s->linesTakenOver();
    EXPECT_DOUBLE_EQ(lineOf(*s, paint).value("summa").toDouble(), 225.0);
    // A goods item added: the card covers it as well.
    s->addGoods(nails);
    EXPECT_DOUBLE_EQ(s->discountPercent(), 10);
    EXPECT_EQ(s->cardNumber(), QStringLiteral("77"));
    EXPECT_DOUBLE_EQ(lineOf(*s, paint).value("summa").toDouble(), 225.0);
    // One unit of paint gives 25.00. Each of the two units of nails gives 10.00, which is 9.999
    // rounded.
    EXPECT_NEAR(s->totals().sumSkd, 25.0 + 2 * 10.0, 0.005);
    // A line changed by hand: every line is priced from the list again and
    // the card goes.
    s->editLine(keyOf(*s, paint), "kolvo", 2);
    // Editing the paint alone ends the discount for the whole sale: percent, card number and the
    // discount of the nails go too. The paint is back at its list price, 2 * 250.00 = 500.00.
    EXPECT_DOUBLE_EQ(s->discountPercent(), 0);
    EXPECT_EQ(s->cardNumber(), QString());
    EXPECT_DOUBLE_EQ(lineOf(*s, paint).value("summa").toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(s->totals().sumSkd, 0);
}

TEST_F(SaleRecordTest, CardsNeedAPriceTypeAndACardChosenBeforeTheLinesCoversThem) {
    auto s = newSale();
    const int c = card(QStringLiteral("15"), 15, 0);
    // The price type came from the user's defaults, so it has to be cleared to reach the refusal.
    // A refused card leaves no number in the sale.
    s->setRef("id_typeCena", 0, QString());
    EXPECT_EQ(s->applyCard(c, QStringLiteral("15")), SaleRecord::kNoPriceType);
    EXPECT_EQ(s->cardNumber(), QString());

    s->setRef("id_typeCena", retail, QStringLiteral("Розничная"));
    // There are no lines yet. The card is accepted all the same, and its percentage waits for the
    // lines to come.
    ASSERT_EQ(s->applyCard(c, QStringLiteral("15")), QString());
    EXPECT_EQ(s->cardNumber(), QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(s->discountPercent(), 15);
    // Lines added afterwards are discounted, the last one included.
    s->addGoods(paint);
    s->addGoods(nails);
    // 250.00 less 15 % is 212.50. For the nails, 14.9985 is rounded to 15.00, leaving 84.99.
    EXPECT_DOUBLE_EQ(lineOf(*s, paint).value("summa").toDouble(), 212.5);
    EXPECT_DOUBLE_EQ(lineOf(*s, nails).value("cena").toDouble(), 84.99);
    EXPECT_EQ(s->cardNumber(), QStringLiteral("15"));
    // The card taken off: number, holder and discount go.
    s->dropCard();
    EXPECT_EQ(s->cardNumber(), QString());
    EXPECT_DOUBLE_EQ(s->totals().sumSkd, 0);
    // Unlike a refused card, a card taken off has already changed the lines, so they must return
    // to their list prices.
    EXPECT_DOUBLE_EQ(lineOf(*s, paint).value("summa").toDouble(), 250.0);
}

// The shared database has its own tDiskont: the holder is a name in KontraName and there is no
// idKA column, so a card from it cannot point to a counterparty of the main database.
TEST_F(SaleRecordTest, CardsOfTheSharedDiscountDatabase) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skidki.db"));
    {
        db::createEmptyFile(path);
        auto c = db::openSeparate(path, db::OpenMode::Shared);
        db::exec(
            QStringLiteral("CREATE TABLE tDiskont (ID INTEGER PRIMARY KEY AUTOINCREMENT, NumCard TEXT, Procent "
                           "REAL, Koment TEXT, dt_card TEXT, sum_start REAL, napominanie INTEGER, KontraName TEXT)"),
            {}, *c);
        db::exec(QStringLiteral("INSERT INTO tDiskont (NumCard, Procent, KontraName) VALUES ('900', 3, 'Иванов И.И.')"),
                 {}, *c);
        // Ownership of the connection passes on here; c must not be used afterwards.
        setDiscountConnection(std::move(c));
    }
    // Switched on before the card is applied, so that card 1, the first row inserted above, is
    // looked up in the shared database.
    gShareDK = true;
    auto s = newSale();
    s->addGoods(paint);
    ASSERT_EQ(s->applyCard(1, QStringLiteral("900")), QString());
    EXPECT_EQ(s->cardHolder(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(s->refId("id_kontra"), buyer); // a shared card names nobody in this database
    // 250.00 less 3 %, which is 7.50.
    EXPECT_DOUBLE_EQ(lineOf(*s, paint).value("summa").toDouble(), 242.5);
    // The fixture's destructor does not reset these two, so the test does it itself. The
    // connection is given up before dir goes out of scope and removes the file.
    gShareDK = false;
    setDiscountConnection(nullptr);
}

TEST_F(SaleRecordTest, ANewSaleIsStoredWithEverythingItsHeaderHolds) {
    auto s = newSale();
    s->setDate(daysAgo(1));
    s->addGoods(nails);
    s->applyCard(card(QStringLiteral("5"), 5, 0), QStringLiteral("5"));
    s->setValue("SumOplata", 50.0);
    s->setValue("NumDocSF", QStringLiteral("А-17"));
    s->setValue("ModeSF", 1);
    s->setValue("PrDOC", QStringLiteral("п/п 12 от 01.12"));
    const SaveOutcome o = s->save();
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    // Read after the save, because the sale had a negative id until then.
    const int id = s->id();
    // The date was set to noon yesterday, but the sale is stored at the last minute of that day.
    // The text is cut from its 12th character on, where the time begins.
    EXPECT_EQ(header(id, "dt_doc").toString().mid(11, 8), QStringLiteral("23:59:00"));
    // 99.99 - 5.00, the discount being 4.9995 rounded to 5.00. The same 5.00 must appear in the
    // header's SummSk and in the line's sum_skd.
    EXPECT_DOUBLE_EQ(header(id, "summadoc").toDouble(), 94.99);
    EXPECT_DOUBLE_EQ(header(id, "SummSk").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(header(id, "ProcentSk").toDouble(), 5);
    EXPECT_EQ(header(id, "NumDiskCard").toString(), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(header(id, "SumOplata").toDouble(), 50);
    EXPECT_EQ(header(id, "id_kassa").toInt(), gDefKassa);
    EXPECT_EQ(header(id, "id_sklad_gp").toInt(), skladGP);
    EXPECT_EQ(header(id, "NumDocSF").toString(), QStringLiteral("А-17"));
    EXPECT_EQ(header(id, "ModeSF").toInt(), 1);
    EXPECT_EQ(header(id, "OsnovREAL").toString(), QStringLiteral("Основной договор"));
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT sum_skd FROM tTabRaschod WHERE id_doc=%1").arg(id)).toDouble(),
                     5.0);
    // The save also leaves an entry in the log of user actions, with the sale's number and its own
    // date, not today's.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT ActionStr FROM tListActionUsers WHERE kod_action=304")).toString(),
              QStringLiteral("Документ Реализация ТМЦ №1 от %1 СОЗДАН").arg(daysAgo(1).toString("dd.MM.yyyy")));
}

TEST_F(SaleRecordTest, AStoredSaleFillsWhatOlderSalesLeftEmpty) {
    const int reserve = b.reserve(daysAgo(5), sklad, buyer, {{nails, 1, 90}});
    // Builds a header as older sales have it: no finished-goods warehouse, no invoice date, and a
    // base document whose kind is 0 although its id is set.
    const int id = b.sale(daysAgo(2), sklad, buyer, {{nails, 2, 99.99}},
                          {{"id_proect", project},
                           {"id_sklad_gp", 0},
                           {"DateDocSF", QVariant()},
                           {"id_DocOsn", reserve},
                           {"typeDocOsn", 0}});
    SaleRecord s;
    ASSERT_TRUE(s.load(id));
    // No finished-goods warehouse: the shipping one.
    EXPECT_EQ(s.refId("id_sklad_gp"), sklad);
    EXPECT_EQ(s.refName("id_sklad_gp"), QStringLiteral("Магазин"));
    EXPECT_EQ(s.value("DateDocSF").toDateTime(), s.date());
    // A sale stored before the base kind was kept was made from a reserve.
    EXPECT_EQ(s.baseText(), QStringLiteral(" РЕЗЕРВ № 1 от %1 г.").arg(daysAgo(5).toString("dd.MM.yyyy")));
    s.close();

    // A base document that is gone is forgotten.
    db::exec(QStringLiteral("DELETE FROM tDocReserv"));
    SaleRecord again;
    // The reserve was deleted directly in its table, so the stored sale still refers to it. The
    // load must succeed nevertheless and come out with no base document.
    ASSERT_TRUE(again.load(id));
    EXPECT_EQ(again.baseText(), QString());
    EXPECT_EQ(again.baseId(), 0);
}

TEST_F(SaleRecordTest, FilledFromAReserveReleasedOnlyWhenTheSalePosts) {
    stock(nails, 10, 50);
    stock(paint, 10, 100);
    const int reserve = b.reserve(daysAgo(3), sklad, other, {{nails, 2, 95}, {paint, 1, 240, 24}},
                                  {{"id_proect", project}, {"id_typeCena", retail}, {"ndsInSumma", 1}});
    // The reserve's header gets the same VAT sum as its paint line. The sale below starts in VAT
    // mode 0 and has to come out of the fill with mode 1.
    db::exec(QStringLiteral("UPDATE tDocReserv SET ndsSummaDoc=24 WHERE ID=%1").arg(reserve));
    ASSERT_TRUE(PostDocument(kind::Reserv, reserve, true));
    // Posting the reserve writes one row for each of its two lines. These rows are what the sale's
    // own posting must remove.
    ASSERT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 2);

    auto s = newSale();
    // This line is here to be replaced: after the fill, the count of 2 shows that it is gone.
    s->addGoods(noDiscount);
    ASSERT_TRUE(s->FillFromDocOsn(kind::Reserv, reserve));
    EXPECT_EQ(s->lineCount(), 2);                                     // the reserve's lines replace the sale's
    EXPECT_DOUBLE_EQ(lineOf(*s, nails).value("cena").toDouble(), 95); // at the reserve's prices
    EXPECT_EQ(s->refId("id_kontra"), other);
    EXPECT_EQ(s->vatMode(), 1);
    EXPECT_EQ(s->vatInSum(), 1);
    EXPECT_EQ(s->baseKind(), kind::Reserv);
    EXPECT_TRUE(s->baseText().startsWith(QStringLiteral(" РЕЗЕРВ № 1 от ")));

    ASSERT_TRUE(s->save().ok());
    const int id = s->id();
    EXPECT_EQ(header(id, "typeDocOsn").toInt(), kind::Reserv);
    EXPECT_EQ(header(id, "id_DocOsn").toInt(), reserve);
    // Saved, not posted: the reserve still holds the goods.
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 2);

    // Posting the sale releases the reserve: its register rows go, it is marked as not posted, and
    // it keeps the id of the sale that used it up.
    const PostOutcome p = s->post();
    ASSERT_TRUE(p.ok) << p.message.toStdString();
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserve)).toInt(), id);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_proved FROM tDocReserv WHERE ID=%1").arg(reserve)).toInt(), 0);
    // Goods that leave have a negative quantity: 2 nails and 1 paint make -3. The sum is checked
    // because the number of rows depends on the batches drawn on.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=4 AND id_doc=%1").arg(id))
            .toDouble(),
        -3);
}

TEST_F(SaleRecordTest, AStoredSaleFilledFromAnInvoiceDeletesItsOwnLinesAtTheSave) {
    const int id = b.sale(daysAgo(2), sklad, buyer, {{nails, 1, 99.99}, {paint, 1, 250}}, {{"id_proect", project}});
    const int invoice = b.document(kind::Schet, daysAgo(4),
                                   {{"id_kontra", other},
                                    {"id_sklad", sklad},
                                    {"id_proect", project},
                                    {"id_typeCena", retail},
                                    {"ndsSummaDoc", 0.0}});
    b.line(kind::Schet, invoice, {{"id_tovar", noDiscount}, {"kolvo", 4.0}, {"cena", 38.0}, {"summa", 152.0}});
    SaleRecord s;
    ASSERT_TRUE(s.load(id));
    ASSERT_TRUE(s.FillFromDocOsn(kind::Schet, invoice));
    // The sale's two stored lines are noted for deletion, and the save carries it out.
    EXPECT_EQ(s.deletedLines().size(), 2);
    // Filled twice: the first fill's lines are simply gone.
    ASSERT_TRUE(s.FillFromDocOsn(kind::Schet, invoice));
    EXPECT_EQ(s.lineCount(), 1);
    // Still 2 after the second fill. The line of the first fill was never stored, so there is
    // nothing of it to delete at the save.
    EXPECT_EQ(s.deletedLines().size(), 2);
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(rowCount("tTabRaschod", QStringLiteral("id_doc=%1").arg(id)), 1);
    EXPECT_DOUBLE_EQ(header(id, "summadoc").toDouble(), 152.0);
    EXPECT_EQ(header(id, "typeDocOsn").toInt(), kind::Schet);
    // Kinds a sale is not made from, and documents that do not exist, change nothing.
    EXPECT_FALSE(s.FillFromDocOsn(kind::Prichod, invoice));
    EXPECT_FALSE(s.FillFromDocOsn(kind::Schet, invoice + 100));
    // The save cleared the mark, and the two refused fills must not set it again.
    EXPECT_FALSE(s.isChanged());
}

TEST_F(SaleRecordTest, FilledFromAProductionOrderItsItemsBecomeProducedItemLines) {
    const int customer = b.counterparty(QStringLiteral("Заказчик"));
    const int order = b.productionOrder(daysAgo(1), sklad, skladGP, {{"id_ka", customer}, {"id_proect", project}});
    const int chair = b.goods(QStringLiteral("Стул"), {{"vid_nom", 2}});
    // Two of the items are made from the same goods, so the sale's lines have to be told apart by
    // the order's item and not by the goods.
    const int items[3] = {b.orderItem(order, table, QStringLiteral("Стол дубовый"), 1, {{"cena", 5000.0}}),
                          b.orderItem(order, chair, QStringLiteral("Стул дубовый"), 4, {{"cena", 700.0}}),
                          b.orderItem(order, table, QStringLiteral("Стол детский"), 2, {{"cena", 900.0}})};
    auto s = newSale();
    // The user's default is the same warehouse as the order's. It is emptied first, so that
    // finding skladGP below proves it came from the order.
    s->setRef("id_sklad_gp", 0, QString());
    ASSERT_TRUE(s->FillFromDocOsn(kind::ZakPro, order));
    EXPECT_EQ(s->lineCount(), 3);
    EXPECT_EQ(s->refId("id_kontra"), customer);
    EXPECT_EQ(s->refId("id_sklad_gp"), skladGP);
    EXPECT_TRUE(s->baseText().startsWith(QStringLiteral(" ЗАКАЗ № 1 от ")));
    // The goods' price of the sale's price type, else the item's computed one.
    const QSqlRecord first = lineOf(*s, items[0]);
    EXPECT_EQ(first.value("vid_tov").toInt(), 1);
    // The table has a list price of 1500.00, which wins over the item's own 5000.00. The chair has
    // none, so its item's price is used: 4 * 700.00 = 2800.00.
    EXPECT_DOUBLE_EQ(first.value("cena").toDouble(), 1500);
    const QSqlRecord chairs = lineOf(*s, items[1]);
    EXPECT_DOUBLE_EQ(chairs.value("kolvo").toDouble(), 4);
    EXPECT_DOUBLE_EQ(chairs.value("summa").toDouble(), 2800);
    EXPECT_DOUBLE_EQ(lineOf(*s, items[2]).value("kolvo").toDouble(), 2);
    // A produced item keeps what its order made: it takes no other goods.
    ASSERT_EQ(s->replaceGoods(keyOf(*s, items[1]), nails), QString());
    // replaceGoods reports no error here, yet the line must be left as it was.
    EXPECT_EQ(lineOf(*s, items[1]).value("id_tovar").toInt(), items[1]);
    EXPECT_EQ(s->addProduct(99999), QStringLiteral("Изделие не найдено!"));
}

} // namespace
} // namespace lv::test
