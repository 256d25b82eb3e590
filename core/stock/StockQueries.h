#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>

namespace lv {

// A code of tOstTMP that no rows carry. Draw it inside the write transaction
// that writes the rows under it, so that no other run can draw it meanwhile.
int newOstTmpCode(db::Connection& c = db::current());

// A stock snapshot by batch into tOstTMP: the goods-movement history before
// `before` (the stock at the close of a day: db::periodEnd of that day)
// summed per batch, warehouse, goods, price and VAT mode (to 4 places),
// groups that sum to zero left out. `sklad` below 1 takes every warehouse;
// `tovar` above 0 one goods item, below 0 the goods group -tovar with the
// groups below it, 0 every item. Returns the snapshot's request code, or 0
// when nothing was written. The rows stay until an exclusive start empties
// the table.
int FillOstTMP(int sklad, int tovar, const QDateTime& before, db::Connection& c = db::current());

// The rows FillOstTMP writes, as a statement: num_part, id_sklad, id_tovar,
// kolvo, cena, summa, NDS_summa, NDSinSumma of every batch `where` picks
// (a condition over alias B; stockFilter) before the moment bound as
// :pDateRec (stockMomentParam of the snapshot's `before`). `rowsWhere`: the
// same condition spelled for the goods-movement rows (empty: `where`).
QString stockBatchesSql(const QString& where, const QString& rowsWhere, db::Connection& c = db::current());
// The condition over alias B of FillOstTMP's warehouse and goods (or
// group) filter.
QString stockFilter(int sklad, int tovar, db::Connection& c = db::current());
// The value bound as :pDateRec for a snapshot before `before`.
QDateTime stockMomentParam(const QDateTime& before);
// FillOstTMP's rows as a table of a report's own statement, "(...) alias":
// read where the statement reads them, nothing written, so the report
// waits for no writer and keeps none waiting. The statement binds
// :pDateRec (stockMomentParam).
QString stockSnapshotSql(int sklad, int tovar, const QString& alias, db::Connection& c = db::current());
// Whether any batch of the warehouse and goods (FillOstTMP's filter) holds
// something before `before`.
bool anyStock(int sklad, int tovar, const QDateTime& before, db::Connection& c = db::current());

// Stock of goods on a moment (every warehouse when sklad is not above 0),
// from the balance register; 0 for goods not above 0. Not rounded.
double GetStockQty(int tovar, int sklad, const QDateTime& date, db::Connection& c = db::current());
// The same as a subquery of a statement, every warehouse: goods and moment
// are expressions of it (a column, a bound parameter); NULL when nothing
// moved.
QString stockAtSql(const QString& goodsExpr, const QString& momentExpr);
// Stock of a produced item (a production-order line) on a moment.
double GetProductQty(int produkt, int sklad, const QDateTime& date, db::Connection& c = db::current());
// Quantity of goods held by posted reserves on a moment, every warehouse.
double GetReservedQty(int tovar, const QDateTime& date, db::Connection& c = db::current());

// The result of the goods lookup by code, article or barcode.
struct TTovarLookup {
    int ID = -1;         // -1: not found
    int kind = 0;        // 0 goods, 1 produced item
    QString name;        // at most 250 characters
    double stock = 0;    // on the lookup's date, every warehouse
    double reserved = 0; // on the lookup's date (0 for a produced item)
};

// Looks goods up by code (mode 0: the text as a whole number, 0 when it is
// not one), article (mode 1) or barcode (mode 2; a barcode no goods carries is
// looked up among produced items). Not found: r.ID is -1 and the other fields
// keep what they held.
void FindTovarByCode(const QString& text, int mode, TTovarLookup& r, const QDateTime& date,
                     db::Connection& c = db::current());

// Settlement balance on a moment: above 0 the firm owes, below 0 it is owed.
// `kontra` above 0 one counterparty, below 0 the group -kontra with the groups
// below it, 0 every counterparty. Place: with `desksOnly`, place above 0 means
// every cash desk, else no limit; without it place above 0 is that cash desk,
// -1 the bank, 0 the documents' debts, below -1 no limit.
double GetSaldoKA(int kontra, int place, bool desksOnly, const QDateTime& date, db::Connection& c = db::current());
// The same with the date before the flag, as the document windows pass them.
inline double GetSaldoKA(int kontra, int place, const QDateTime& date, bool desksOnly,
                         db::Connection& c = db::current()) {
    return GetSaldoKA(kontra, place, desksOnly, date, c);
}

// The first of Parent1..Parent4 of a group that is 0: the slot in which its
// sub-groups (at any depth) hold its ID. 0 for a fifth-level group (no empty
// slot), -1 when the group does not exist. `table` is tGroupTovar or
// tGroupKontra.
int groupChildSlot(const QString& table, int groupId, db::Connection& c = db::current());

// " AND (<memberColumn> IN (...))": the elements of a group and of every group
// below it (only the group itself for a fifth-level group); empty for a group
// that does not exist.
QString groupMembersFilter(const QString& table, int groupId, const QString& memberColumn,
                           db::Connection& c = db::current());

} // namespace lv
