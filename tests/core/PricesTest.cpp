/*
 * Checks which price of goods is in force at a moment, how prices are stored per day, and where a
 * document line gets its price, VAT rate and discount flag. The fixture fills goods, price types
 * and two order lines, and each test adds the price history it needs through SetPrice. The same
 * history is read by GetPrice and by the SQL pieces that statements embed, which must agree.
 * Writing a sum with a dash is tested apart, without the database.
 */
#include "core/services/Prices.h"
#include "core/db/Query.h"
#include "core/services/MoneyWords.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

class PricesTest : public test::DbTest {
protected:
    void SetUp() override {
        db::exec("INSERT INTO tTovar (ID, kod, name, ndsStavka, no_skidka) VALUES (1, 1, 'Чай', 20, 0)");
        db::exec("INSERT INTO tTovar (ID, kod, name, ndsStavka, no_skidka) VALUES (2, 2, 'Сахар', 10, 1)");
        db::exec("INSERT INTO tTovar (ID, kod, name, ndsStavka, no_skidka) VALUES (3, 3, 'Соль', 0, NULL)");
        db::exec("INSERT INTO tTypeCena (ID, name) VALUES (4, 'Розничная'), (5, 'Оптовая')");
        db::exec("INSERT INTO tPRMDocSakTab (ID, id_doc, id_product_bas, cena) VALUES (7, 1, 2, 350.5)");
        db::exec("INSERT INTO tPRMDocSakTab (ID, id_doc, id_product_bas, cena) VALUES (8, 1, 99, 10)");
    }
    // The day comes before the month, so at(10, 3) is 10 March 2024.
    static QDateTime at(int day, int month, int h = 0, int m = 0) { return {QDate(2024, month, day), QTime(h, m)}; }
};

TEST_F(PricesTest, PriceInForceAtAMoment) {
    // Set at 14:20, this price already holds from midnight of 1 March. It stays in force up to the
    // last millisecond of 9 March, and 120 follows from the 10th with no end.
    SetPrice(1, 4, 100, at(1, 3, 14, 20));
    SetPrice(1, 4, 120, at(10, 3));
    SetPrice(1, 5, 90, at(1, 1));
    const struct {
        QDateTime moment;
        double price;
    } cases[] = {
        {at(9, 3, 23, 59), 100}, {at(10, 3), 120}, {at(10, 3, 0, 0).addMSecs(-1), 100},
        {at(28, 2, 23, 59), 0},  {at(1, 3), 100},  {at(31, 12, 23, 59), 120},
    };
    // Statements find the same price: as a sub-select, and as the one row a
    // join on the price history keeps (none where there is no price).
    const QString atSql = QStringLiteral("SELECT COALESCE(") +
                          priceAtSql(QStringLiteral("T.ID"), QStringLiteral("4"), QStringLiteral(":pDate")) +
                          QStringLiteral(", 0) FROM tTovar T WHERE T.ID=1");
    // With a price the join must keep exactly one history row, or the goods would be repeated in a
    // caller's list. COUNT shows a surplus row that the sum alone might hide. Before the first
    // price it keeps none and the goods drop out.
    const QString joinSql = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(tCena.Cena), 0) FROM tTovar T, tCena WHERE "
                                           "T.ID=1 AND ") +
                            priceRowCondition(QStringLiteral("T.ID"), 4);
    for (const auto& c : cases) {
        const std::string at = c.moment.toString().toStdString();
        EXPECT_EQ(GetPrice(1, 4, c.moment), c.price) << at;
        EXPECT_EQ(db::scalar(atSql, {{":pDate", c.moment}}).toDouble(), c.price) << at;
        db::Query joined(joinSql);
        joined.exec({{":pDate", c.moment}});
        ASSERT_TRUE(joined.next());
        EXPECT_EQ(joined.value(0).toInt(), c.price != 0 ? 1 : 0) << at;
        EXPECT_EQ(joined.value(1).toDouble(), c.price) << at;
    }
    EXPECT_EQ(GetPrice(1, 5, at(1, 3)), 90);
    // Price type 0 and goods without a history both give 0, so a price of zero also means that
    // none was found.
    EXPECT_EQ(GetPrice(1, 0, at(1, 3)), 0);
    EXPECT_EQ(GetPrice(2, 4, at(1, 3)), 0);
}

TEST_F(PricesTest, SetPriceKeepsOneRowPerDay) {
    SetPrice(1, 4, 100, at(1, 3, 9, 0));
    // The second price of the day replaces the first for the whole day, so even midnight of 1
    // March now gives 105.5.
    SetPrice(1, 4, 105.5, at(1, 3, 18, 30));
    EXPECT_EQ(test::rowCount("tCena"), 1);
    EXPECT_EQ(GetPrice(1, 4, at(1, 3)), 105.5);
    EXPECT_EQ(db::fromDbDateTime(db::scalar("SELECT DateSet FROM tCena")), at(1, 3)); // the day alone
    SetPrice(1, 4, 110, at(2, 3, 8, 0));
    EXPECT_EQ(test::rowCount("tCena"), 2);
    EXPECT_EQ(GetPrice(1, 4, at(1, 3, 23, 0)), 105.5);
    EXPECT_EQ(GetPrice(1, 4, at(2, 3)), 110);
    // NaN is refused with an error before a row for 3 March appears.
    EXPECT_THROW(SetPrice(1, 4, std::nan(""), at(3, 3)), db::DbError);
    EXPECT_EQ(test::rowCount("tCena"), 2);
}

TEST_F(PricesTest, VatAndDiscountFlags) {
    EXPECT_EQ(GetNDSStavka(1), 20);
    EXPECT_EQ(GetNDSStavka(3), 0);
    // Goods that do not exist read as a rate of 0 and, below, as open to discounts; neither call
    // reports them as missing.
    EXPECT_EQ(GetNDSStavka(42), 0);
    EXPECT_TRUE(IsDiscountAllowed(1));
    EXPECT_FALSE(IsDiscountAllowed(2));
    EXPECT_TRUE(IsDiscountAllowed(3)); // older rows hold NULL
    EXPECT_TRUE(IsDiscountAllowed(42));
}

TEST_F(PricesTest, MadeProductLinesTakeTheirOrderLine) {
    // The argument is the ID of an order line and the result the ID of its goods; 0 means there is
    // no such line.
    EXPECT_EQ(GetProductBaseID(7), 2);
    EXPECT_EQ(GetProductBaseID(0), 0);
    EXPECT_EQ(GetProductBaseID(42), 0);
    EXPECT_EQ(GetProductPrice(7), 350.5);
    EXPECT_EQ(GetProductPrice(42), 0);
    EXPECT_EQ(GetProductNDSStavka(7), 10);
    EXPECT_EQ(GetProductNDSStavka(8), 0); // its goods is gone
    EXPECT_FALSE(IsDiscountAllowedProd(7));
    EXPECT_TRUE(IsDiscountAllowedProd(8));

    SetPrice(2, 4, 40, at(1, 3));
    // The first argument chooses the source. With 0 the line names goods and the price comes from
    // the history, here 40. With 1 it names an order line, whose own 350.5 is taken whatever the
    // price type and date. The VAT rate and discount flag come from goods 2 both times.
    const LinePricing goods = priceOfLine(0, 2, 4, at(5, 3));
    EXPECT_EQ(goods.price, 40);
    EXPECT_EQ(goods.ndsStavka, 10);
    EXPECT_FALSE(goods.discountAllowed);
    const LinePricing product = priceOfLine(1, 7, 4, at(5, 3));
    EXPECT_EQ(product.price, 350.5);
    EXPECT_EQ(product.ndsStavka, 10);
    EXPECT_FALSE(product.discountAllowed);
}

TEST_F(PricesTest, PriceTypeName) {
    // The name passed in is overwritten only when the type is found, so the old text shows that 0
    // and 42 leave it alone.
    QString name = QStringLiteral("прежнее");
    GetTypeCenaName(0, name);
    EXPECT_EQ(name, QStringLiteral("прежнее"));
    GetTypeCenaName(42, name);
    EXPECT_EQ(name, QStringLiteral("прежнее"));
    GetTypeCenaName(5, name);
    EXPECT_EQ(name, QStringLiteral("Оптовая"));
}

TEST(FormatSumDash, TwoDecimalsWithDash) {
    const std::pair<double, const char*> cases[] = {
        {1234.5, "1234-50"},
        {0, "0-00"},
        {-0.001, "0-00"},
        {18.333333, "18-33"},
        {0.125, "0-12"},
        {2.675, "2-68"},
        {-12.5, "-12-50"},
        {99.999, "100-00"},
        {12345678901.23, "12345678901-23"}, // never scientific on a payment order
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(FormatSumDash(v), QString::fromLatin1(text)) << v;
}

} // namespace
} // namespace lv
