#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// The production order a product is costed on: one line of the product,
// quantity 1, under the chosen price type. It is no document: its kind
// (kod_vid_doc) is -12, which no document carries, so that the journal, the
// pickers of made goods and posting never see it; it lives only while the
// cost window is open, and an exclusive start removes any that a stopped
// program left behind.
struct CostOrder {
    int order = 0; // 0: none was made
    int line = 0;
};

inline constexpr int kCostOrderKind = -12;

// "(alias.kod_vid_doc<>-12)": a real production order, not a costing one.
QString realOrderSql(const QString& alias);

// Makes the order and its line at once (one transaction); throws db::DbError
// when it cannot.
CostOrder createCostOrder(int product, int priceType, db::Connection& c = db::current());
// The price type that prices the materials of the costing line.
void setCostLinePriceType(int line, int priceType, db::Connection& c = db::current());
// The name the costing line is shown under (at most 100 characters kept).
void setCostLineName(int line, const QString& name, db::Connection& c = db::current());
// Removes a costing order with every row that hangs on it (its line, the
// line's materials, substitutions, values and choices, its record locks), in
// one transaction. Only a costing order: any other ID is left alone.
void removeCostOrder(int order, db::Connection& c = db::current());
// Removes every costing order: those of windows still open included, so
// only where no other program works (an exclusive start).
void removeCostOrders(db::Connection& c = db::current());

} // namespace lv
