/*
 * Fills the current database with warehouses, suppliers, goods, prices and a run of receipts and
 * sales, and keeps the same facts in memory. generate() has to run first; balances(), price() and
 * inGroup() then answer from the kept lists without touching the database. A test can therefore
 * set their results against a report that gets its figures from the registers. All random choices
 * come from one generator, so the seed fixes the whole run.
 */
#include "tests/reports/StockData.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/util/Rounding.h"
#include "datakit/Builders.h"

#include <QRandomGenerator>

#include <cmath>
#include <map>
#include <tuple>

namespace lv::test {

// The lists are appended to and not cleared, so call this once per object. Adding, removing or
// moving a random draw shifts all later ones and changes the data that a given seed produces.
void StockData::generate(quint32 seed) {
    QRandomGenerator rnd(seed);
    db::Transaction tr(db::current());
    Builder b;

    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("Склад №%1").arg(i);
        sklads << b.warehouse(name);
        names[sklads.last()] = name;
    }
    for (const char* n : {"ООО «Альфа»", "ИП Борисов", "ЗАО «Вега»"}) {
        suppliers << b.counterparty(QString::fromUtf8(n));
        names[suppliers.last()] = QString::fromUtf8(n);
    }
    groupTop = b.goodsGroup(QStringLiteral("Продукты"));
    groupMid = b.goodsGroup(QStringLiteral("Молочные"), groupTop);
    groupLow = b.goodsGroup(QStringLiteral("Сыры"), groupMid);
    groupOther = b.goodsGroup(QStringLiteral("Хозтовары"));
    // A parent of 0 marks a top group and ends the climb in inGroup().
    m_groupParent = {{groupTop, 0}, {groupMid, groupTop}, {groupLow, groupMid}, {groupOther, 0}};

    const char* sv[3][2] = {{"Красный", "Синий"}, {"Россия", "Китай"}, {"Лето", "Зима"}};
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 2; ++k)
            svValues[n] << b.insert(QStringLiteral("tSVTovar"),
                                    {{"num_sv", n + 1}, {"name", QString::fromUtf8(sv[n][k])}});

    typeRetail = b.priceType(QStringLiteral("Розничная"));
    typeWholesale = b.priceType(QStringLiteral("Оптовая"));

    // The last entry is 0, so every fifth item lies at the root, outside all groups.
    const int groups[] = {groupTop, groupMid, groupLow, groupOther, 0};
    const char* kinds[] = {"Сыр", "Молоко", "Кефир", "Мыло", "Хлеб", "Масло", "Чай", "Кофе"};
    for (int i = 0; i < 24; ++i) {
        const int g = groups[i % 5];
        // Property values are spread by the item's number, with 0 for no value. For i = 6 this
        // gives "Красный", "Китай" and no third value, as 6 divides by 3; for i = 7 it gives
        // "Синий", "Китай", "Зима".
        const std::array<int, 3> v{svValues[0][i % 2], svValues[1][(i / 2) % 2], i % 3 == 0 ? 0 : svValues[2][i % 2]};
        const QString name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kinds[i % 8])).arg(100 + i);
        const int id = b.goods(name, {{"ParentID", g}, {"id_sv1", v[0]}, {"id_sv2", v[1]}, {"id_sv3", v[2]}});
        goods << id;
        goodsGroup[id] = g;
        goodsSv[id] = v;
        names[id] = name;
        // Every fifth item has no retail price; every third a wholesale one.
        auto setPrice = [&](int type, const QDate& d, double cena) {
            const QDateTime at(d, QTime(0, 0));
            b.price(id, type, at, cena);
            // Kept with the same moment and value as the row in the database, since price()
            // searches this list.
            prices << Price{id, type, at, cena};
        };
        // The items left out are the same ones that lie at the root. Item 3 costs 53, then 58.5
        // from June and 73 from December.
        if (i % 5 != 4) {
            setPrice(typeRetail, QDate(2024, 1, 1), 50 + i);
            setPrice(typeRetail, QDate(2024, 6, 1), 55.5 + i);
            setPrice(typeRetail, QDate(2024, 12, 1), 70 + i);
        }
        // Overlaps only partly with the retail prices: item 9 has a wholesale price alone, 49.25,
        // and item 4 has no price at all.
        if (i % 3 == 0)
            setPrice(typeWholesale, QDate(2024, 2, 1), 40.25 + i);
    }

    // Batches: a receipt of one to three goods into one warehouse; then sales
    // out of what is there.
    std::map<std::tuple<int, int, int, double>, double> stock; // part, sklad, tovar, cena -> kolvo
    for (int n = 1; n <= 40; ++n) {
        // Receipts come every eight days, from 13 January to 20 November 2024, so the December
        // prices take effect after the last movement.
        const QDateTime dt(QDate(2024, 1, 5).addDays(n * 8), QTime(10, 0));
        const int ka = suppliers[rnd.bounded(3)];
        const int part = b.batch(ka, dt);
        partSupplier[part] = ka;
        partDate[part] = dt;
        const int sklad = sklads[rnd.bounded(3)];
        const int lines = 1 + rnd.bounded(3);
        for (int l = 0; l < lines; ++l) {
            const int tovar = goods[rnd.bounded(goods.size())];
            // Quantities run from 1 to 50.75 in quarters, and prices on the next line from 10.00
            // to 99.99.
            const double kolvo = 1 + rnd.bounded(200) / 4.0;
            const double cena = roundTo(10 + rnd.bounded(9000) / 100.0, 2);
            moves << Move{dt, part, sklad, tovar, kolvo, cena};
            // The price is part of the key, so one item received twice in a batch at different
            // prices makes two lines, while equal prices add up.
            stock[{part, sklad, tovar, cena}] += kolvo;
        }
        // Sales out of a random earlier batch line.
        for (int s = 0; s < 2; ++s) {
            // The map is sorted by key, so the same random number leads to the same line on every
            // run. It cannot be empty here, because the receipt above has added at least one line.
            auto it = stock.begin();
            std::advance(it, rnd.bounded(int(stock.size())));
            // Lines that are sold out stay in the map with 0 and can be drawn again; such a draw
            // simply gives no sale.
            if (it->second <= 0)
                continue;
            // Now and then the whole line goes.
            const double q = rnd.bounded(4) == 0 ? it->second : roundTo(it->second * rnd.bounded(90) / 100.0, 3);
            if (q <= 0)
                continue;
            const auto [p, sk, tv, c] = it->first;
            // Dated an hour after this round's receipt, so a sale never comes before the receipt
            // of the line it draws on, whichever round that was.
            moves << Move{dt.addSecs(3600), p, sk, tv, -q, c};
            it->second -= q;
        }
    }
    // Into both goods-movement registers, as a posting writes each row.
    int doc = 0;
    // Each move becomes a document of its own, with the same number in both registers. The sign of
    // the quantity decides between kind 1 for a receipt and 4 for a sale, and carries over into
    // summa.
    for (const Move& m : moves) {
        ++doc;
        for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
            b.insert(QLatin1String(reg), {{"dt_record", m.dt},
                                          {"num_part", m.part},
                                          {"id_sklad", m.sklad},
                                          {"id_tovar", m.tovar},
                                          {"kod_vid_doc", m.kolvo > 0 ? 1 : 4},
                                          {"id_doc", doc},
                                          {"kolvo", m.kolvo},
                                          {"cena", m.cena},
                                          {"summa", roundTo(m.kolvo * m.cena, 2)},
                                          {"NDS_summa", 0.0},
                                          {"NDSinSumma", 0}});
    }
    tr.commit();
}

bool StockData::inGroup(int tovar, int group) const {
    // Climbs from the item's own group to the top: an item in groupLow is also found in groupMid
    // and groupTop. An unknown item yields 0 and ends the loop at once, and asking for group 0
    // gives false for every item.
    for (int g = goodsGroup.value(tovar); g != 0; g = m_groupParent.value(g))
        if (g == group)
            return true;
    return false;
}

QList<StockData::Balance> StockData::balances(const QDateTime& at, int sklad, int tovar) const {
    std::map<std::tuple<int, int, int, double>, double> sums;
    for (const Move& m : moves) {
        // Moves at the very moment asked for still count.
        if (m.dt > at || (sklad > 0 && m.sklad != sklad) || (tovar > 0 && m.tovar != tovar) ||
            (tovar < 0 && !inGroup(m.tovar, -tovar)))
            continue;
        sums[{m.part, m.sklad, m.tovar, m.cena}] += m.kolvo;
    }
    QList<Balance> out;
    // Rounding to four places removes the tiny remainders that adding and subtracting doubles
    // leaves, so a line that was sold out drops from the result. The list comes out ordered by
    // batch, warehouse, item and price.
    for (const auto& [k, kolvo] : sums)
        if (roundTo(kolvo, 4) != 0)
            out << Balance{std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), roundTo(kolvo, 4)};
    return out;
}

bool StockData::price(int tovar, int type, const QDateTime& at, double* value) const {
    const Price* best = nullptr;
    // The latest price set at or before the moment wins. Item 0 at retail in July gives 55.5: the
    // 50 of January is older and the 70 of December has not started. If nothing fits, *value stays
    // as it was.
    for (const Price& p : prices)
        if (p.tovar == tovar && p.type == type && p.set <= at && (!best || p.set > best->set))
            best = &p;
    if (best)
        *value = best->cena;
    return best != nullptr;
}

} // namespace lv::test
