#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace lv::test {

// A small trading year in the database, written straight into the registers: warehouses, suppliers, a goods group
// tree, goods with property values, batches received from the suppliers,
// sales out of them, and two price types whose prices change over the year.
// It keeps what it wrote, so a test can work out the stock on any day itself.
class StockData {
public:
    struct Move {
        QDateTime dt;
        int part, sklad, tovar;
        double kolvo, cena;
    };
    struct Price {
        int tovar, type;
        QDateTime set;
        double cena;
    };
    struct Balance {
        int part, sklad, tovar;
        double cena, kolvo;
    };

    // Writes the data; the same seed writes the same year.
    void generate(quint32 seed = 7);

    // Batch balances at a moment, for a warehouse (0 all) and goods item,
    // minus a group, or 0.
    QList<Balance> balances(const QDateTime& at, int sklad, int tovar) const;
    // The price of a type valid at a moment; false when there is none.
    bool price(int tovar, int type, const QDateTime& at, double* value) const;
    bool inGroup(int tovar, int group) const;

    QList<int> sklads, suppliers, goods;
    int groupTop = 0, groupMid = 0, groupLow = 0, groupOther = 0;
    int typeRetail = 0, typeWholesale = 0;
    QHash<int, int> goodsGroup;             // goods -> its group (0 at the root)
    QHash<int, std::array<int, 3>> goodsSv; // goods -> property values
    QList<int> svValues[3];
    QHash<int, int> partSupplier;
    QHash<int, QDateTime> partDate;
    QHash<int, QString> names; // goods, warehouses, suppliers by ID
    QList<Move> moves;
    QList<Price> prices;

private:
    QHash<int, int> m_groupParent;
};

} // namespace lv::test
