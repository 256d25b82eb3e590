/*
 * Fills the test database with a small shop and keeps the ids of its rows in the struct's fields,
 * which the tests then use to choose goods, price types and documents. Groups, units and price
 * types come first because the goods and prices refer to their ids; the documents come last and
 * are posted so that stock follows from them. Quantities, dates and prices are picked around
 * kDate, noon on 1 October 2024, and the tests' expected tags depend on them.
 */
#include "tests/reports/PriceTagsData.h"

#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "datakit/Builders.h"
#include "platform/report/Ean13.h"

#include <gtest/gtest.h>

namespace lv::test {

// Must stay longer than 50 characters: the tests expect it cut to 50 on one form and to 42 on
// another, and whole on others.
QString PriceTagsData::buckwheatName() {
    return QStringLiteral("Крупа гречневая ядрица высшего сорта в пакетах для варки 5 x 80 г");
}

void PriceTagsData::generate() {
    Builder b;
    shtuk = b.unit(QStringLiteral("шт"));
    kg = b.unit(QStringLiteral("кг"));
    groupDairy = b.goodsGroup(QStringLiteral("Молочные продукты"));
    groupCheese = b.goodsGroup(QStringLiteral("Сыры"), groupDairy);
    groupGrocery = b.goodsGroup(QStringLiteral("Бакалея"));
    retail = b.priceType(QStringLiteral("Розничная"));
    wholesale = b.priceType(QStringLiteral("Оптовая"));
    // Takes the first twelve digits of a barcode; the tests build the codes they expect with the
    // same normalize call.
    const auto code = [](const char* twelve) { return ui::ean13::normalize(QString::fromLatin1(twelve)); };
    milk = b.goods(QStringLiteral("Молоко 3,2% 1 л"), {{"ParentID", groupDairy},
                                                       {"id_bas_ei", shtuk},
                                                       {"artikul", QStringLiteral("М-32")},
                                                       {"shtrich", code("460123456789")},
                                                       {"prorisv", QStringLiteral("Молкомбинат")},
                                                       {"name_sv1", QStringLiteral("Белый")},
                                                       {"Param_1", QStringLiteral("1 л")},
                                                       {"Param_2", QStringLiteral("10 суток")}});
    cheese = b.goods(QStringLiteral("Сыр Российский"), {{"ParentID", groupCheese},
                                                        {"id_bas_ei", kg},
                                                        {"shtrich", code("200000123450")},
                                                        {"prorisv", QStringLiteral("Сыроварня")}});
    buckwheat =
        b.goods(buckwheatName(),
                {{"ParentID", groupGrocery}, {"id_bas_ei", shtuk}, {"en_price", 1}, {"shtrich", code("460765432109")}});
    // Zero ids leave salt without group and unit, and its short barcode is stored as it is, not
    // passed through normalize.
    salt = b.goods(QStringLiteral("Соль"), {{"ParentID", 0}, {"id_bas_ei", 0}, {"shtrich", QStringLiteral("12345")}});
    sugar = b.goods(QStringLiteral("Сахар"), {{"ParentID", groupGrocery}, {"id_bas_ei", kg}});

    const QDateTime september(QDate(2024, 9, 1), QTime(0, 0));
    b.price(milk, retail, september, 89.90);
    // Later than kDate, so a tag for that date still shows 89.90, while one for 5 October or after
    // shows 95.50.
    b.price(milk, retail, QDateTime(QDate(2024, 10, 5), QTime(0, 0)), 95.50);
    b.price(milk, wholesale, september, 80.00);
    b.price(cheese, retail, september, 1234.50);
    b.price(buckwheat, retail, september, 120.00);
    b.price(salt, retail, september, 19.00);
    b.price(sugar, retail, QDateTime(QDate(2024, 10, 20), QTime(0, 0)), 70.00);

    const int sklad = b.warehouse(QStringLiteral("Магазин"));
    const int supplier = b.counterparty(QStringLiteral("Поставщик"));
    const QDateTime at(QDate(2024, 9, 10), QTime(10, 0));
    // Milk stands on two lines on purpose: with two extra tags they give 5 + 2 = 7 and 3 + 2 = 5
    // separately, and 2.5 kg of cheese counts as 2 + 2 = 4.
    receipt = b.receipt(at, sklad, supplier, {{milk, 5, 60}, {cheese, 2.5, 800}, {milk, 3, 61}, {sugar, 1, 50}});
    EXPECT_TRUE(PostDocument(kind::Prichod, receipt, true));
    const int saltIn = b.receipt(at, sklad, supplier, {{salt, 1, 10}});
    EXPECT_TRUE(PostDocument(kind::Prichod, saltIn, true));
    // Leaves 1 - 0.99996 = 0.00004 of salt, a remainder the in-stock filter is expected to treat
    // as none.
    const int saltOut = b.writeOff(at.addDays(1), sklad, {{salt, 0.99996}});
    EXPECT_TRUE(PostDocument(kind::Spisan, saltOut, true));

    order = b.productionOrder(at, sklad, sklad);
    // Both products are made as milk but carry their own line prices, so a tag showing 89.90 would
    // reveal that the goods' price was used.
    cake = b.orderItem(order, milk, QStringLiteral("Торт «Наполеон»"), 2,
                       {{"cena", 450.0}, {"summa", 900.0}, {"shtrich", code("290000000012")}});
    pie = b.orderItem(order, milk, QStringLiteral("Пирог с вишней"), 1, {{"cena", 300.0}, {"summa", 300.0}});
}

} // namespace lv::test
