#pragma once

#include <QDateTime>
#include <QString>

namespace lv::test {

// A small shop for the price list and the price tags: groups with a subgroup,
// goods with units, barcodes, makers and properties (one without a group and
// a unit, one with a name too long for the tags), two price types whose
// prices change, a posted receipt that gives stock, and a production order
// with two made products.
struct PriceTagsData {
    void generate();

    static inline const QDateTime kDate{QDate(2024, 10, 1), QTime(12, 0)};

    int shtuk = 0, kg = 0;
    int groupDairy = 0, groupCheese = 0, groupGrocery = 0;
    int retail = 0, wholesale = 0;
    int milk = 0;      // "Молоко 3,2% 1 л", dairy, in stock (8), 89,90 (95,50 from 05.10)
    int cheese = 0;    // "Сыр Российский", cheese (under dairy), in stock (2,5 kg), 1 234,50
    int buckwheat = 0; // a long name, grocery, no stock, 120,00, marked for the price list
    int salt = 0;      // "Соль", no group and no unit, in stock (0,00004 left), 19,00
    int sugar = 0;     // "Сахар", grocery, priced only after the date
    int receipt = 0;   // milk 5, cheese 2,5, milk 3, sugar 1
    int order = 0;
    int cake = 0, pie = 0; // the order's made products, 450,00 and 300,00

    static QString buckwheatName();
};

} // namespace lv::test
