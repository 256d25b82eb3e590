#pragma once

#include "core/documents/DocumentRecord.h"

#include <QString>

namespace lv {

// What "Подбор по условию" fills an order with: the goods of the order's
// supplier whose stock from that supplier's batches has fallen to their
// minimum stock.
struct OrderFillCondition {
    int sklad = 0;       // one warehouse; 0 every warehouse
    int goods = 0;       // above 0 one goods item, below 0 the goods group -goods with its subgroups, 0 all
    bool season = false; // only goods whose sale season lists the month of the order's date
};

// A purchase order to a supplier (kind 13) without a screen: goods with a
// quantity and a unit, no prices, never posted. Its lines are written
// straight into tTabSakPost, so the order must be stored before its first
// line. The purchase order window and the tests share it.
class PurchaseOrderRecord : public DocumentRecord {
public:
    explicit PurchaseOrderRecord(db::Connection& c = db::current());

    // A goods line in the goods' base unit, quantity 1; a product is refused.
    QString addGoods(int goods) override;
    // Other goods on a line in their base unit; the quantity stays.
    QString replaceGoods(int key, int goods) override;
    // The typed quantity (0 stays 0; below 0 refused).
    QString editLine(int key, const QString& field, double value) override;
    // The line's unit becomes the goods' other one (base and main unit); the
    // quantity is not converted. Nothing happens for goods with one unit.
    QString switchUnit(int key);

    // Adds one line per goods that the condition finds, in name order, after
    // the lines there are or (`clearFirst`) in their place, in one
    // transaction. Returns the number of lines added; throws db::DbError
    // when the statement fails (the lines are then as they were).
    int fillByCondition(const OrderFillCondition& condition, bool clearFirst);

    static const QString kGroupMissing;

protected:
    // A base product is made, never ordered from a supplier.
    QString goodsRefusal(int goods) const override;

private:
    QString fillSql(const OrderFillCondition& condition) const;
};

} // namespace lv
