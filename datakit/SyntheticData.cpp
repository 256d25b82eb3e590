/*
 * Fills a database with made-up trading data drawn from seeded random generators, and posts the
 * documents in batches. generateSyntheticData writes the reference rows, then goes day by day
 * through receipts, sales, the optional other kinds and evening returns, with one StockList per
 * warehouse so that later documents draw on what earlier ones left. Stock is kept by a goods
 * item's index in goodsIds, not by its database id. Posting is a separate step:
 * documentsInDateOrder lists the documents, postDocuments takes them one transaction per batch.
 * generateSettlementDatabase stands apart and inserts settlement rows directly, without documents.
 */
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Transaction.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostingBatch.h"
#include "core/util/Rounding.h"
#include "datakit/Builders.h"

#include <QRandomGenerator>

#include <algorithm>
#include <tuple>
#include <vector>

namespace lv::bench {

// Returned by reference so that a caller can assign a new length, which then holds for the whole
// process.
int& syntheticDays() {
    static int days = 365;
    return days;
}

using db::ColumnValues;

namespace {

// Goods that have stock in one warehouse, for picking sale lines in O(1).
class StockList {
public:
    // Goods are numbered 0 to goods - 1. All start with nothing in stock and position -1, which
    // means "not in m_with".
    explicit StockList(int goods) : m_qty(goods, 0.0), m_pos(goods, -1) {}

    double qty(int g) const { return m_qty[g]; }
    void add(int g, double q) {
        m_qty[g] = roundTo(m_qty[g] + q, 4);
        // Goods count as in stock from one whole unit: 0.75 left is kept in m_qty but not offered.
        // So a document that takes one unit of a listed item cannot bring it below zero.
        const bool has = m_qty[g] >= 1;
        if (has && m_pos[g] < 0) {
            m_pos[g] = static_cast<int>(m_with.size());
            m_with.push_back(g);
        } else if (!has && m_pos[g] >= 0) {
            // Removal without shifting: the last entry moves into the freed place. With m_with {4,
            // 7, 9}, taking out 4 gives {9, 7} and m_pos[9] becomes 0. The -1 for g must be set
            // last, because g may itself be the last entry and its position is still needed until
            // then.
            const int last = m_with.back();
            m_with[m_pos[g]] = last;
            m_pos[last] = m_pos[g];
            m_with.pop_back();
            m_pos[g] = -1;
        }
    }
    const std::vector<int>& withStock() const { return m_with; }

private:
    std::vector<double> m_qty;
    // Place of each goods item in m_with, or -1. For a listed g, m_with[m_pos[g]] == g must hold
    // after every add().
    std::vector<int> m_pos;
    std::vector<int> m_with;
};

// What the year holds beside receipts and sales when every kind is asked for.
// Its random numbers are its own, so that the receipts and sales of a seed stay
// as they are.
class EveryKind {
public:
    EveryKind(test::Builder& b, quint32 seed) : m_b(b), m_rnd(seed ^ 0x5eedu) {}

    // Both ends are included: between(1, 2) draws bounded(2), 0 or 1, and adds 1.
    int between(int lo, int hi) { return lo + static_cast<int>(m_rnd.bounded(hi - lo + 1)); }
    template <typename T> const T& pick(const std::vector<T>& v) {
        // The list must not be empty, as there would be no element to return.
        return v[m_rnd.bounded(static_cast<quint32>(v.size()))];
    }
    // True once in oneIn draws on average; chance(4) is true when 0 comes out of 0..3.
    bool chance(int oneIn) { return m_rnd.bounded(static_cast<quint32>(oneIn)) == 0; }

    // Reference books: groups three levels deep, projects, users, desks,
    // discount cards, a price type.
    void books(const QDate& firstDay) {
        // Parents are created first, since a child group needs its parent's id.
        const int top = m_b.goodsGroup(QStringLiteral("Продукты"));
        const int mid = m_b.goodsGroup(QStringLiteral("Молочные"), top);
        const int low = m_b.goodsGroup(QStringLiteral("Сыры"), mid);
        const int other = m_b.goodsGroup(QStringLiteral("Хозтовары"));
        // 0 is one of the choices, so some goods get ParentID 0 instead of one of these groups.
        goodsGroups = {0, top, mid, low, other};
        const int wholesale = m_b.counterpartyGroup(QStringLiteral("Оптовики"));
        const int large = m_b.counterpartyGroup(QStringLiteral("Крупные"), wholesale);
        const int retail = m_b.counterpartyGroup(QStringLiteral("Розница"));
        buyerGroups = {0, wholesale, large, retail};
        supplierGroup = m_b.counterpartyGroup(QStringLiteral("Поставщики"));
        for (const char* n : {"Магазин", "Опт", "Интернет"})
            projects.push_back(m_b.project(QString::fromUtf8(n)));
        // User 1 and, below, desk 1 are not created here; the code counts on the database having
        // them already.
        users = {1};
        for (const char* n : {"Кассир", "Менеджер"})
            users.push_back(m_b.insert(QStringLiteral("tUser"),
                                       {{"name", QString::fromUtf8(n)}, {"uroven", 2}, {"passw", QString()}}));
        desks = {1};
        for (const char* n : {"Касса 2", "Касса 3"})
            desks.push_back(m_b.cashDesk(QString::fromUtf8(n)));
        retailType = m_b.priceType(QStringLiteral("Розничная"));
        serviceType = m_b.priceType(QStringLiteral("Услуги"));
        m_firstDay = firstDay;
    }
    int goodsGroup() { return pick(goodsGroups); }

    void cards(const std::vector<int>& buyers) {
        // Makes cards 1001 to 1005 with 5, 10, 5, 10 and 5 percent. discount() picks from these
        // numbers, so this has to run before the first sale.
        for (int i = 0; i < 5; ++i) {
            const int holder = pick(buyers);
            const QString num = QStringLiteral("%1").arg(1001 + i);
            m_b.insert(QStringLiteral("tDiskont"),
                       {{"NumCard", num}, {"idKA", holder}, {"Procent", 5.0 * (1 + i % 2)}});
            cardNumbers.push_back(num);
        }
    }

    void prices(const std::vector<int>& goods, const std::vector<double>& base, const std::vector<int>& services,
                int days) {
        // books() must have run: it sets the first day and both price types used here.
        const QDateTime first(m_firstDay, QTime(0, 0));
        for (size_t g = 0; g < goods.size(); ++g) {
            // Skips indexes 6, 13, 20 and so on.
            if (g % 7 == 6)
                continue; // a few goods without a retail price
            m_b.price(goods[g], retailType, first, roundTo(base[g] * 1.4, 2));
            // A second, dearer price starts halfway through: for a base of 100 it is 140 from the
            // first day and 150 from day 182 of 365.
            m_b.price(goods[g], retailType, first.addDays(days / 2), roundTo(base[g] * 1.5, 2));
        }
        for (int s : services)
            m_b.price(s, serviceType, first, 250);
    }

    // Header fields every document of the year gets: a project and its author.
    ColumnValues header() { return {{"id_proect", pick(projects)}, {"id_user_creater", pick(users)}}; }

    // A sale's discount card (one sale in four).
    void discount(ColumnValues& f, double total) {
        if (!chance(4))
            return;
        // Gives 5 or 10 percent. On a total of 200 at 10 percent, SummSk is 20; the total itself
        // is not changed here.
        const double pct = between(1, 2) * 5.0;
        f.emplace_back(QStringLiteral("ProcentSk"), pct);
        f.emplace_back(QStringLiteral("SummSk"), roundTo(total * pct / 100, 2));
        f.emplace_back(QStringLiteral("NumDiskCard"), pick(cardNumbers));
        f.emplace_back(QStringLiteral("KA_DiskCard"), QStringLiteral("Держатель карты"));
    }

    // Empty until books() has run, and cardNumbers until cards() has; pick() on them before that
    // would have nothing to choose from.
    std::vector<int> goodsGroups, buyerGroups, projects, users, desks;
    std::vector<QString> cardNumbers;
    int supplierGroup = 0, retailType = 0, serviceType = 0;

private:
    test::Builder& m_b;
    QRandomGenerator m_rnd;
    QDate m_firstDay;
};

} // namespace

namespace {

// A day's documents of the other kinds: write-offs, returns to suppliers,
// transfers and production out of what the warehouses hold, money in and out
// through the desks and the bank. Returns how many were made.
int otherDocuments(test::Builder& b, EveryKind& every, const QDate& date, const std::vector<int>& warehouses,
                   const std::vector<int>& suppliers, const std::vector<int>& buyers, const std::vector<int>& goods,
                   const std::vector<int>& services, std::vector<StockList>& stock) {
    int made = 0;
    // Gives an index into goods, not a database id, or -1 when the warehouse has no item with a
    // whole unit left. The test for an empty list keeps pick() within its precondition.
    const auto someStock = [&](int w) -> int {
        const std::vector<int>& have = stock[size_t(w)].withStock();
        return have.empty() ? -1 : every.pick(have);
    };
    const auto header = [&](ColumnValues f) {
        for (auto& h : every.header())
            f.push_back(h);
        return f;
    };
    // One warehouse serves all of the day's stock documents. Each takes a single unit and books it
    // out of the stock at once, so that the next one chooses from what is really left.
    const int w = every.between(0, int(warehouses.size()) - 1);
    if (every.chance(2)) {
        if (const int g = someStock(w); g >= 0) {
            b.writeOff(QDateTime(date, QTime(18, 0)), warehouses[size_t(w)], {{goods[size_t(g)], 1}});
            stock[size_t(w)].add(g, -1);
            ++made;
        }
    }
    if (every.chance(5)) {
        if (const int g = someStock(w); g >= 0) {
            b.returnToSupplier(QDateTime(date, QTime(18, 10)), warehouses[size_t(w)], every.pick(suppliers),
                               {{goods[size_t(g)], 1, 10, 0}}, header({{"ndsInSumma", 1}}));
            stock[size_t(w)].add(g, -1);
            ++made;
        }
    }
    if (every.chance(5)) {
        // The next warehouse in the list, wrapping round: of three, index 2 sends to index 0.
        const int to = (w + 1) % int(warehouses.size());
        if (const int g = someStock(w); g >= 0) {
            b.transfer(QDateTime(date, QTime(18, 20)), warehouses[size_t(w)], warehouses[size_t(to)],
                       {{goods[size_t(g)], 1}});
            // The unit leaves one warehouse and enters the other, so both lists have to be
            // changed.
            stock[size_t(w)].add(g, -1);
            stock[size_t(to)].add(g, 1);
            ++made;
        }
    }
    if (every.chance(10)) {
        if (const int g = someStock(w); g >= 0) {
            const int order = b.productionOrder(QDateTime(date, QTime(18, 30)), warehouses[size_t(w)],
                                                warehouses[size_t(w)], header({}));
            const int item =
                b.orderItem(order, goods[size_t(g)], QStringLiteral("Набор"), 1, {{"id_type_cena", every.serviceType}});
            b.orderMaterial(order, item, goods[size_t(g)], 1);
            // A service is added as a second material. It has no stock, so only the goods unit is
            // booked out below.
            b.orderMaterial(order, item, every.pick(services), 1);
            stock[size_t(w)].add(g, -1);
            ++made;
        }
    }
    // Two cash orders, at 17:00 and 17:01, for 10 to 5000 each. The 0 goes with a buyer and the 1
    // with a supplier, as in the bank line below.
    for (int i = 0; i < 2; ++i) {
        const bool fromBuyer = every.chance(2);
        b.cashOrder(QDateTime(date, QTime(17, 0).addSecs(60 * i)),
                    fromBuyer ? every.pick(buyers) : every.pick(suppliers), every.between(100, 50000) / 10.0,
                    fromBuyer ? 0 : 1, every.pick(every.desks), header({}));
        ++made;
    }
    const bool fromBuyer = every.chance(2);
    b.bankLine(QDateTime(date, QTime(16, 0)), fromBuyer ? every.pick(buyers) : every.pick(suppliers),
               every.between(1000, 500000) / 10.0, fromBuyer ? 0 : 1, header({}));
    // The 1 is the bank line, which is not counted in made. The result lies between 3 (two cash
    // orders and the bank line) and 7, when all four stock documents were made too.
    return made + 1;
}

} // namespace

SyntheticStats generateSyntheticDatabase(const QString& path, const SyntheticShape& shape) {
    content::createDeliveredDatabase(path);
    auto conn = db::openSeparate(path);
    const SyntheticStats stats = generateSyntheticData(*conn, shape);
    // The log is copied only after generateSyntheticData has returned, that is, after its
    // transaction was committed.
    db::copyLogIntoFile(*conn);
    return stats;
}

SyntheticStats generateSyntheticData(db::Connection& c, const SyntheticShape& shape) {
    // The scale is part of the seed, so the same shape at another scale gets other numbers.
    QRandomGenerator rnd(shape.seed + static_cast<quint32>(shape.scale));
    const auto between = [&](int lo, int hi) { return lo + static_cast<int>(rnd.bounded(hi - lo + 1)); };
    SyntheticStats stats;

    db::Transaction tr(c);
    test::Builder b(c);
    EveryKind every(b, shape.seed + static_cast<quint32>(shape.scale));
    // The groups must exist before the counterparties and goods below, which store their ids.
    if (shape.everyKind)
        every.books(shape.firstDay);
    std::vector<int> warehouses, suppliers, buyers, goodsIds, services;
    std::vector<double> basePrice;
    std::vector<bool> weighed; // sold by weight, in fractions
    for (int i = 0; i < shape.warehouses(); ++i)
        warehouses.push_back(b.warehouse(QStringLiteral("Склад %1").arg(i + 1)));
    // With every kind asked for, each second supplier goes into the supplier group and the others
    // get 0.
    for (int i = 0; i < shape.suppliers(); ++i)
        suppliers.push_back(b.counterparty(QStringLiteral("Поставщик %1").arg(i + 1),
                                           shape.everyKind && i % 2 ? every.supplierGroup : 0));
    // Buyers take the four group values in turn: the first gets 0, the fifth 0 again.
    for (int i = 0; i < shape.buyers(); ++i)
        buyers.push_back(b.counterparty(QStringLiteral("Покупатель %1").arg(i + 1),
                                        shape.everyKind ? every.buyerGroups[size_t(i) % every.buyerGroups.size()] : 0));
    for (int i = 0; i < shape.goods(); ++i) {
        // The bar code is 46 and the number padded to 11 digits, 13 characters in all: the first
        // item has 4600000000001.
        ColumnValues goodsFields{{"artikul", QStringLiteral("А-%1").arg(i + 1)},
                                 {"shtrich", QStringLiteral("46%1").arg(i + 1, 11, 10, QLatin1Char('0'))},
                                 {"ndsStavka", 20.0}};
        if (shape.everyKind)
            goodsFields.emplace_back(QStringLiteral("ParentID"), every.goodsGroup());
        goodsIds.push_back(b.goods(QStringLiteral("Товар %1").arg(i + 1), goodsFields));
        // Base prices run from 5.0 to 500.0. basePrice and weighed grow together with goodsIds, so
        // one index fits all three.
        basePrice.push_back(between(50, 5000) / 10.0);
        weighed.push_back(rnd.bounded(20) == 0);
    }
    for (int i = 0; i < shape.services(); ++i)
        services.push_back(b.service(QStringLiteral("Услуга %1").arg(i + 1)));
    if (shape.everyKind) {
        every.cards(buyers);
        every.prices(goodsIds, basePrice, services, shape.days);
    }

    std::vector<StockList> stock(warehouses.size(), StockList(shape.goods()));
    // The VAT contained in a sum that includes 20 percent: 120 gives 20.
    const auto vatInside = [](double summa) { return roundTo(summa * 20 / 120, 2); };

    for (int d = 0; d < shape.totalDays(); ++d) {
        const QDate date = shape.firstDay.addDays(d);
        // Starts again at 0 after shape.days, so the price drift repeats when totalDays() covers
        // more than one such period.
        const int dayOfYear = d % shape.days;
        // Goods brought back in the evening are on the shelves only after it.
        std::vector<std::tuple<int, int, double>> returned; // warehouse, goods, quantity
        // Early days bring in more, so that the shelves are full when selling starts.
        const int receipts = shape.receiptsPerDay() * (d < 14 ? 4 : 1);
        for (int r = 0; r < receipts; ++r) {
            const int w = between(0, static_cast<int>(warehouses.size()) - 1);
            const int n = between(shape.minLines, shape.maxLines);
            std::vector<test::Line> lines;
            for (int l = 0; l < n; ++l) {
                int g = between(0, shape.goods() - 1);
                if (shape.steady) {
                    // The next goods item from there that runs short, if any.
                    int k = 0;
                    // Walks on from the drawn item, wrapping at the end, until one is below the
                    // reorder level. k counts the steps; once it reaches the number of goods,
                    // nothing is short and the receipt takes no more lines.
                    while (k < shape.goods() && stock[w].qty(g) >= SyntheticShape::kReorderBelow) {
                        g = (g + 1) % shape.goods();
                        ++k;
                    }
                    if (k == shape.goods())
                        break;
                }
                // Weighed goods come in quarters from 5 to 50, the others in whole units from 10
                // to 60.
                const double qty = weighed[g] ? between(20, 200) / 4.0 : between(10, 60);
                // Purchase prices drift over the year: every batch has its own.
                const double price =
                    roundTo(basePrice[g] * (0.9 + 0.2 * dayOfYear / shape.days) * (0.97 + rnd.bounded(7) / 100.0), 2);
                // The price factor rises from 0.9 to nearly 1.1 over the period, times 0.97 to
                // 1.03 by chance: a base of 100 costs 87.30 to 92.70 on the first day. The line
                // takes the database id, the stock the index.
                lines.push_back({goodsIds[g], qty, price, vatInside(qty * price)});
                stock[w].add(g, qty);
            }
            if (shape.steady && lines.empty())
                continue; // nothing ran short there
            const QDateTime at(date, QTime(9, 0).addSecs(60 * r));
            const int supplier = suppliers[between(0, static_cast<int>(suppliers.size()) - 1)];
            double total = 0;
            for (const test::Line& l : lines)
                total += l.lineSumma();
            ColumnValues fields{{"ndsInSumma", 1}, {"SumOplata", rnd.bounded(2) ? total : 0.0}, {"id_kassa", 1}};
            if (shape.everyKind) {
                for (auto& f : every.header())
                    fields.push_back(f);
                // Place 2 is id_kassa in the list above. The header fields are appended behind it,
                // so the place holds; a field put in front would shift it.
                fields[2].second = every.pick(every.desks);
            }
            b.receipt(at, warehouses[w], supplier, lines, fields);
            ++stats.receipts;
            stats.lines += n;
        }
        for (int s = 0; s < shape.salesPerDay(); ++s) {
            const int w = between(0, static_cast<int>(warehouses.size()) - 1);
            const int n = between(shape.minLines, shape.maxLines);
            std::vector<test::Line> lines;
            std::vector<int> used;
            // n is a number of tries, not of lines: an item drawn twice is skipped and its try is
            // lost. The loop also ends when the warehouse has nothing left to offer.
            for (int l = 0; l < n && !stock[w].withStock().empty(); ++l) {
                const std::vector<int>& have = stock[w].withStock();
                const int g = have[rnd.bounded(static_cast<quint32>(have.size()))];
                if (std::find(used.begin(), used.end(), g) != used.end())
                    continue;
                used.push_back(g);
                double qty = weighed[g] ? between(1, 16) / 4.0 : between(1, 8);
                // Caps the sale at what is there, so stock does not go below zero: a draw of 8
                // with 5 left sells 5.
                qty = std::min(qty, stock[w].qty(g));
                const double price = roundTo(basePrice[g] * 1.3, 2);
                lines.push_back({goodsIds[g], qty, price, vatInside(qty * price)});
                stock[w].add(g, -qty);
            }
            const bool headersOnly = shape.maxLines == 0;
            // About one sale in five gets a service line: 300 with 50 of VAT inside, which is 300
            // * 20 / 120. It can also be the only line. The draw comes first in the condition, so
            // it is made for header-only shapes too.
            if (rnd.bounded(5) == 0 && !headersOnly)
                lines.push_back({services[between(0, static_cast<int>(services.size()) - 1)], 1, 300, 50});
            // A sale without lines is written only when the shape asks for bare headers (maxLines
            // is 0); otherwise it is dropped and not counted.
            if (lines.empty() && !headersOnly)
                continue;
            double total = 0;
            for (const test::Line& l : lines)
                total += l.lineSumma();
            const QDateTime at(date, QTime(12, 0).addSecs(60 * s));
            const int buyer = buyers[between(0, static_cast<int>(buyers.size()) - 1)];
            // Draws 0 to 6 out of 0 to 9 count as paid in full, so about seven sales in ten; the
            // others have nothing paid.
            ColumnValues fields{{"ndsInSumma", 1}, {"SumOplata", rnd.bounded(10) < 7 ? total : 0.0}, {"id_kassa", 1}};
            if (shape.everyKind) {
                for (auto& f : every.header())
                    fields.push_back(f);
                fields[2].second = every.pick(every.desks);
                every.discount(fields, total);
            }
            const int sale = b.sale(at, warehouses[w], buyer, lines, fields);
            ++stats.sales;
            stats.lines += static_cast<int>(lines.size());
            // Now and then the buyer brings the first line back the same evening.
            if (shape.everyKind && !lines.empty() && every.chance(25)) {
                const test::Line& l = lines.front();
                // The first line is a service when no goods were sold; services are not brought
                // back.
                if (std::find(services.begin(), services.end(), l.goods) == services.end()) {
                    ColumnValues rf{{"id_doc_real", sale}, {"dt_doc_real", at}, {"ndsInSumma", 1}};
                    for (auto& f : every.header())
                        rf.push_back(f);
                    b.returnFromBuyer(QDateTime(date, QTime(20, 0).addSecs(60 * s)), warehouses[w], buyer, {l}, rf);
                    // The line holds the database id, so the index that StockList needs is
                    // searched for again.
                    const auto g = std::find(goodsIds.begin(), goodsIds.end(), l.goods) - goodsIds.begin();
                    returned.emplace_back(w, int(g), l.kolvo);
                    ++stats.others;
                }
            }
        }
        if (shape.everyKind)
            stats.others += otherDocuments(b, every, date, warehouses, suppliers, buyers, goodsIds, services, stock);
        // Returns are dated from 20:00, after the other documents, the last of which is at 18:30.
        // Adding the goods earlier would let those documents use them before they came back.
        for (const auto& [w, g, q] : returned)
            stock[size_t(w)].add(g, q);
    }
    // The whole period is one transaction; nothing is committed before this point.
    tr.commit();
    return stats;
}

// Lists (kind, ID) pairs of nine document kinds by date. from is included and before is not: for 1
// March to 1 April, a document of 1 April 00:00 stays out. An invalid date leaves that side open.
std::vector<std::pair<int, int>> documentsInDateOrder(db::Connection& c, const QDateTime& from,
                                                      const QDateTime& before) {
    QStringList parts;
    for (int kind : {kind::Prichod, kind::Perem, kind::Spisan, kind::Raschod, kind::VipBank, kind::KasOrder,
                     kind::VzrPost, kind::Vozwrat, kind::ZakPro})
        parts << QStringLiteral("SELECT ID, %1 AS kind, dt_doc FROM %2").arg(kind).arg(GetDocTableName(kind));
    // Sorts by date, then kind, then ID, so documents of the same moment come in a fixed order.
    db::Query q(parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 3, 2, 1"), c);
    q.exec();
    std::vector<std::pair<int, int>> docs;
    while (q.next()) {
        const QDateTime at = q.value(2).toDateTime();
        if (from.isValid() && at < from)
            continue;
        if (before.isValid() && at >= before)
            break; // in date order: the rest are later still
        // The pair is turned round against the SELECT, which has the ID first; postDocuments
        // expects the kind first.
        docs.emplace_back(q.value(1).toInt(), q.value(0).toInt());
    }
    return docs;
}

bool postSyntheticData(db::Connection& c, QString* error, const QDateTime& from, const QDateTime& before) {
    return postDocuments(documentsInDateOrder(c, from, before), setupBatch(c), c, error);
}

QDateTime documentDate(int kind, int id, db::Connection& c) {
    return db::fromDbDateTime(
        db::scalar(QStringLiteral("SELECT dt_doc FROM %1 WHERE ID=%2").arg(GetDocTableName(kind)).arg(id), {}, c));
}

// Ten documents with a batch of 4 are posted as 4, 4 and 2. batch must be at least 1, or the outer
// loop would not move on. On failure the current batch is left uncommitted, while earlier ones
// stay posted.
bool postDocuments(const std::vector<std::pair<int, int>>& docs, size_t batch, db::Connection& c, QString* error) {
    for (size_t i = 0; i < docs.size(); i += batch) {
        db::Transaction tr(c);
        // The batch is opened with its first document's date, which is its earliest only if docs
        // is in date order.
        PostingBatch posting(documentDate(docs[i].first, docs[i].second, c), c);
        for (size_t j = i; j < std::min(docs.size(), i + batch); ++j)
            if (!posting.post(docs[j].first, docs[j].second)) {
                if (error)
                    *error = QStringLiteral("%1 %2: %3").arg(docs[j].first).arg(docs[j].second).arg(lastError());
                return false;
            }
        // store() has to come before the commit to belong to the batch's transaction.
        posting.store();
        tr.commit();
    }
    return true;
}

void generateSettlementDatabase(const QString& path, const SettlementShape& shape) {
    content::createDeliveredDatabase(path);
    auto conn = db::openSeparate(path);
    db::Connection& c = *conn;
    QRandomGenerator rnd(shape.seed);
    db::Transaction tr(c);
    test::Builder b(c);
    std::vector<int> ids;
    for (int i = 0; i < shape.counterparties; ++i)
        ids.push_back(b.counterparty(QStringLiteral("Контрагент %1").arg(i + 1)));
    db::Query ins(c);
    ins.prepare(QStringLiteral("INSERT INTO tRegDvigBabos (dt_record, type_mhd, id_ka, kod_vid_doc, id_doc, summa, "
                               "id_user_doc, id_proj_doc) VALUES (?, ?, ?, ?, ?, ?, 1, 1)"));
    // 64 bits are needed for span * r below: 365 days are 31,536,000 seconds, and times 1000 that
    // no longer fits in 32.
    const qint64 span = qint64(shape.days) * 86400;
    const QDateTime start(shape.firstDay, QTime(8, 0));
    for (int r = 0; r < shape.rows; ++r) {
        // Spreads the rows evenly in rising time order: 100 rows over 10 days lie 8640 seconds
        // apart, and the last falls before the end of the span.
        const QDateTime at = start.addSecs(span * r / shape.rows);
        const int ka = ids[rnd.bounded(static_cast<quint32>(ids.size()))];
        // One draw of 0 to 99 decides place, document kind and sign together: 0-29 kind 1, 30-59
        // kind 4, 60-84 kind 8 at place -1, 85-99 kind 7 at place 1 to 3.
        const quint32 kind = rnd.bounded(100);
        // Debts of receipts (+) and sales (-), then payments by bank and at the desks.
        const int place = kind < 60 ? 0 : kind < 85 ? -1 : 1 + static_cast<int>(rnd.bounded(3));
        const int docKind = kind < 30 ? 1 : kind < 60 ? 4 : kind < 85 ? 8 : 7;
        // Amounts run from 1.00 to 10000.99; only draws 30 to 59 are negative.
        const double summa = (kind < 30 || kind >= 60 ? 1 : -1) * (100 + rnd.bounded(1000000)) / 100.0;
        ins.execValues({at, place, ka, docKind, r + 1, summa});
    }
    tr.commit();
    db::copyLogIntoFile(c);
}

} // namespace lv::bench
