/*
 * Fills new database files with random but repeatable trading data for benchmarks. One generator
 * writes the reference books and then walks day by day through receipts and sales, keeping a stock
 * list per warehouse so that sales take only what earlier receipts brought in. The other writes
 * rows straight into the settlement register. Both use a connection of their own and one
 * transaction, followed by a checkpoint. The data depends on the order of the random draws, so an
 * added or moved draw changes what comes after it.
 */
#include "bench/SyntheticData.h"

#include "core/db/DatabaseBuilder.h"
#include "core/db/Transaction.h"
#include "core/services/DocKinds.h"
#include "core/util/Rounding.h"
#include "tests/fixtures/Builders.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace lv::bench {

namespace {

// Goods that have stock in one warehouse, for picking sale lines in O(1).
class StockList {
public:
    // Goods are numbered by their place in the generator's lists, not by database id. A position
    // of -1 means not listed as in stock.
    explicit StockList(int goods) : m_qty(goods, 0.0), m_pos(goods, -1) {}

    double qty(int g) const { return m_qty[g]; }
    // Goods are listed from a quantity of 1 up: 1.25 less 0.5 leaves 0.75, which stays in m_qty
    // but drops off the list. Removal moves the last entry into the gap, and m_pos[g] is cleared
    // last because g may itself be that entry.
    void add(int g, double q) {
        m_qty[g] = roundTo(m_qty[g] + q, 4);
        const bool has = m_qty[g] >= 1;
        if (has && m_pos[g] < 0) {
            m_pos[g] = static_cast<int>(m_with.size());
            m_with.push_back(g);
        } else if (!has && m_pos[g] >= 0) {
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
    std::vector<int> m_pos;
    std::vector<int> m_with;
};

} // namespace

SyntheticStats generateSyntheticDatabase(const QString& path, const SyntheticShape& shape) {
    db::createDeliveredDatabase(path);
    auto conn = db::openSeparate(path);
    db::Connection& c = *conn;
    QRandomGenerator rnd(shape.seed + static_cast<quint32>(shape.scale));
    // Both ends are included, and lo must not exceed hi.
    const auto between = [&](int lo, int hi) { return lo + static_cast<int>(rnd.bounded(hi - lo + 1)); };
    SyntheticStats stats;

    db::Transaction tr(c);
    test::Builder b(c);
    std::vector<int> warehouses, suppliers, buyers, goodsIds, services;
    std::vector<double> basePrice;
    std::vector<bool> weighed; // sold by weight, in fractions
    for (int i = 0; i < shape.warehouses(); ++i)
        warehouses.push_back(b.warehouse(QStringLiteral("Склад %1").arg(i + 1)));
    for (int i = 0; i < shape.suppliers(); ++i)
        suppliers.push_back(b.counterparty(QStringLiteral("Поставщик %1").arg(i + 1)));
    for (int i = 0; i < shape.buyers(); ++i)
        buyers.push_back(b.counterparty(QStringLiteral("Покупатель %1").arg(i + 1)));
    for (int i = 0; i < shape.goods(); ++i) {
        goodsIds.push_back(b.goods(QStringLiteral("Товар %1").arg(i + 1),
                                   {{"artikul", QStringLiteral("А-%1").arg(i + 1)},
                                    {"shtrich", QStringLiteral("46%1").arg(i + 1, 11, 10, QLatin1Char('0'))},
                                    {"ndsStavka", 20.0}}));
        basePrice.push_back(between(50, 5000) / 10.0);
        weighed.push_back(rnd.bounded(20) == 0);
    }
    for (int i = 0; i < shape.services(); ++i)
        services.push_back(b.service(QStringLiteral("Услуга %1").arg(i + 1)));

    std::vector<StockList> stock(warehouses.size(), StockList(shape.goods()));
    // Takes the 20% tax out of a sum that already includes it: 120 gives 20.
    const auto vatInside = [](double summa) { return roundTo(summa * 20 / 120, 2); };

    for (int d = 0; d < shape.days; ++d) {
        const QDate date = shape.firstDay.addDays(d);
        // Early days bring in more, so that the shelves are full when selling starts.
        const int receipts = shape.receiptsPerDay() * (d < 14 ? 4 : 1);
        for (int r = 0; r < receipts; ++r) {
            const int w = between(0, static_cast<int>(warehouses.size()) - 1);
            const int n = between(shape.minLines, shape.maxLines);
            std::vector<test::Line> lines;
            for (int l = 0; l < n; ++l) {
                const int g = between(0, shape.goods() - 1);
                const double qty = weighed[g] ? between(20, 200) / 4.0 : between(10, 60);
                // Purchase prices drift over the year: every batch has its own.
                const double price =
                    roundTo(basePrice[g] * (0.9 + 0.2 * d / shape.days) * (0.97 + rnd.bounded(7) / 100.0), 2);
                // With a base price of 100, halfway through the period the drift factor is 1.0 and
                // the price falls between 97 and 103.
                lines.push_back({goodsIds[g], qty, price, vatInside(qty * price)});
                stock[w].add(g, qty);
            }
            // Receipts start at 9:00 and sales at 12:00, each a minute apart, so up to 180
            // receipts a day stay ahead of that day's sales.
            const QDateTime at(date, QTime(9, 0).addSecs(60 * r));
            const int supplier = suppliers[between(0, static_cast<int>(suppliers.size()) - 1)];
            double total = 0;
            for (const test::Line& l : lines)
                total += l.lineSumma();
            b.receipt(at, warehouses[w], supplier, lines,
                      {{"ndsInSumma", 1}, {"SumOplata", rnd.bounded(2) ? total : 0.0}, {"id_kassa", 1}});
            ++stats.receipts;
            stats.lines += n;
        }
        for (int s = 0; s < shape.salesPerDay(); ++s) {
            const int w = between(0, static_cast<int>(warehouses.size()) - 1);
            const int n = between(shape.minLines, shape.maxLines);
            std::vector<test::Line> lines;
            std::vector<int> used;
            for (int l = 0; l < n && !stock[w].withStock().empty(); ++l) {
                const std::vector<int>& have = stock[w].withStock();
                const int g = have[rnd.bounded(static_cast<quint32>(have.size()))];
                // A repeated pick uses up its turn, so a sale can have fewer lines than n.
                if (std::find(used.begin(), used.end(), g) != used.end())
                    continue;
                used.push_back(g);
                double qty = weighed[g] ? between(1, 16) / 4.0 : between(1, 8);
                // Listed goods have at least 1 left, so the capped quantity stays above zero: 2.5
                // drawn against 1.25 in stock sells 1.25.
                qty = std::min(qty, stock[w].qty(g));
                const double price = roundTo(basePrice[g] * 1.3, 2);
                lines.push_back({goodsIds[g], qty, price, vatInside(qty * price)});
                stock[w].add(g, -qty);
            }
            // Headers only needs minLines at 0 as well, since n is drawn between the two. Without
            // this flag the empty sales would be skipped below.
            const bool headersOnly = shape.maxLines == 0;
            if (rnd.bounded(5) == 0 && !headersOnly)
                lines.push_back({services[between(0, static_cast<int>(services.size()) - 1)], 1, 300, 50});
            if (lines.empty() && !headersOnly)
                continue;
            double total = 0;
            for (const test::Line& l : lines)
                total += l.lineSumma();
            const QDateTime at(date, QTime(12, 0).addSecs(60 * s));
            b.sale(at, warehouses[w], buyers[between(0, static_cast<int>(buyers.size()) - 1)], lines,
                   {{"ndsInSumma", 1}, {"SumOplata", rnd.bounded(10) < 7 ? total : 0.0}, {"id_kassa", 1}});
            ++stats.sales;
            stats.lines += static_cast<int>(lines.size());
        }
    }
    tr.commit();
    // In SQLite this moves the write-ahead log into the main file and empties the log. It has to
    // come after the commit, as it cannot run inside the open transaction.
    db::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, c);
    return stats;
}

void generateSettlementDatabase(const QString& path, const SettlementShape& shape) {
    db::createDeliveredDatabase(path);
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
    // 64 bits are needed because span is multiplied by the row number before dividing: 31,536,000
    // seconds times a million rows is far beyond 32 bits.
    const qint64 span = qint64(shape.days) * 86400;
    const QDateTime start(shape.firstDay, QTime(8, 0));
    for (int r = 0; r < shape.rows; ++r) {
        const QDateTime at = start.addSecs(span * r / shape.rows);
        const int ka = ids[rnd.bounded(static_cast<quint32>(ids.size()))];
        // One draw settles place, document kind and sign together. For example, 45 gives place 0,
        // kind 4 and a negative sum, while 90 gives a place from 1 to 3, kind 7 and a positive
        // one.
        const quint32 kind = rnd.bounded(100);
        // Debts of receipts (+) and sales (-), then payments by bank and at the desks.
        const int place = kind < 60 ? 0 : kind < 85 ? -1 : 1 + static_cast<int>(rnd.bounded(3));
        const int docKind = kind < 30 ? 1 : kind < 60 ? 4 : kind < 85 ? 8 : 7;
        // Amounts run from 1.00 to 10000.99 before the sign.
        const double summa = (kind < 30 || kind >= 60 ? 1 : -1) * (100 + rnd.bounded(1000000)) / 100.0;
        ins.execValues({at, place, ka, docKind, r + 1, summa});
    }
    tr.commit();
    db::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, c);
}

} // namespace lv::bench
