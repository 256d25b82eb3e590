// How the till prices its lines: a made item at its production-order line's
// own price, lines without VAT, and a card's holder kept only where the card
// gave a discount.
#include "core/db/Query.h"
#include "core/documents/TillSaleRecord.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace lv;
using namespace lv::test;

namespace {

class TillPricingTest : public TillTest {
protected:
    std::vector<QVariantMap> linesOf(const QString& table, int sale) {
        return select(QStringLiteral("SELECT id_tovar, vid_tov, cena, summa, sum_skd, ndsStavka, ndsSumma FROM %1 "
                                     "WHERE id_doc=%2 ORDER BY ID")
                          .arg(table)
                          .arg(sale));
    }
};

// The base goods of the made item have a list price of their own (300,00);
// the till sells the item at its order line's price (400,00) whether it was
// added, priced again by a card, or the card was taken off again.
TEST_F(TillPricingTest, AMadeItemIsSoldAtItsOrderLinesPriceNeverAtItsBaseGoodsPrice) {
    b.price(productBase, retail, QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0)), 300);
    TillSaleRecord sale;
    sale.startNew();
    const struct {
        const char* what;
        std::function<void()> act;
        double cena, summa, skd;
    } steps[] = {
        {"added", [&] { ASSERT_EQ(sale.addProduct(cake, 1), QString()); }, 400, 400, 0},
        {"a card of 10 %",
         [&] {
             sale.applyCard(DiscountCard{0, QStringLiteral("77"), 10, {}, 0});
         },
         360, 360, 40},
        {"the card taken off", [&] { sale.dropCard(); }, 400, 400, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const auto lines = linesOf(sale.linesTable(), sale.id());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_DOUBLE_EQ(lines[0].value("cena").toDouble(), s.cena);
        EXPECT_DOUBLE_EQ(lines[0].value("summa").toDouble(), s.summa);
        EXPECT_DOUBLE_EQ(lines[0].value("sum_skd").toDouble(), s.skd);
    }
    sale.close();
}

// Goods taxed at 20 % and a made item sold with a card's discount: neither
// the working lines nor the stored ones carry a rate or a VAT sum.
TEST_F(TillPricingTest, TillLinesCarryNoVatWhenACardPricesThemAgain) {
    db::exec(QStringLiteral("UPDATE tTovar SET ndsStavka=20"));
    TillSaleRecord sale;
    sale.startNew();
    ASSERT_EQ(sale.addGoods(paint, 2), QString());
    ASSERT_EQ(sale.addProduct(cake, 1), QString());
    sale.applyCard(DiscountCard{0, QStringLiteral("77"), 5, QStringLiteral("Петров"), 0});
    const auto check = [&](const QString& table, int id) {
        SCOPED_TRACE(table.toStdString());
        const auto lines = linesOf(table, id);
        ASSERT_EQ(lines.size(), 2u);
        for (const QVariantMap& l : lines) {
            EXPECT_TRUE(l.value("ndsStavka").isNull()) << l.value("ndsStavka").toString().toStdString();
            EXPECT_TRUE(l.value("ndsSumma").isNull()) << l.value("ndsSumma").toString().toStdString();
            EXPECT_GT(l.value("sum_skd").toDouble(), 0) << "the amounts are the discounted ones";
        }
    };
    check(sale.linesTable(), sale.id());
    ASSERT_TRUE(sale.save().ok());
    check(QStringLiteral("tTabRaschod"), sale.id());
    check(sale.linesTable(), sale.id());
    sale.close();
}

// A card whose percent discounts nothing (the goods take no discount) leaves
// no holder on the saved sale; a card that discounts keeps its holder.
TEST_F(TillPricingTest, TheCardHoldersNameIsKeptOnlyWhenTheCardGaveADiscount) {
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("5005")}, {"idKA", buyer}, {"Procent", 10.0}});
    const struct {
        const char* what;
        int noDiscount; // the goods' "no discount" flag
        bool holderKept;
    } cases[] = {{"goods that take no discount", 1, false}, {"goods that take it", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::exec(QStringLiteral("UPDATE tTovar SET no_skidka=%1 WHERE ID=%2").arg(c.noDiscount).arg(paint));
        cashdesk::TfrmKassa& w = open();
        w.NewDoc();
        scan(kPaintCode);
        w.cardEdit()->setText(QStringLiteral("5005"));
        key(w.cardEdit(), Qt::Key_Return);
        ASSERT_DOUBLE_EQ(w.sale().discountPercent(), 10) << hook.texts().join('|').toStdString();
        ASSERT_TRUE(w.SaveDoc()) << hook.texts().join('|').toStdString();
        const QString holder =
            db::scalar(QStringLiteral("SELECT KA_DiskCard FROM tDocRaschod WHERE ID=%1").arg(w.sale().id())).toString();
        EXPECT_EQ(!holder.isEmpty(), c.holderKept) << holder.toStdString();
        EXPECT_EQ(w.cardHolderMemo()->toPlainText(), holder);
        till.reset();
    }
}

} // namespace
