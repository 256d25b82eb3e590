#pragma once

#include "core/db/Database.h"
#include "core/db/Read.h"

#include <QString>

namespace lv {

// Next numbers and codes: the largest value in the table plus one (1 when the
// table is empty). They are proposals; a caller that stores the value calls
// the routine inside the transaction that stores it, which holds the
// database's write lock, so that no other workstation takes the same value
// meanwhile.

// Next number of a document kind (1..14). Production orders (kind 12) count
// from 1 January of the current year when application parameter 43 is 1.
// Throws db::DbError for a kind outside 1..14.
int GetNewDocNumber(int kind, db::Connection& c = db::current());
// The same number, its read as a handle: a caller that already holds the
// write lock sends it ahead (nobody numbers a document meanwhile), and the
// number is taken where it is given. Throws db::DbError for a kind outside
// 1..14.
class NewDocNumber {
public:
    NewDocNumber(int kind, db::Connection& c);
    void send() { m_read.send(); }
    int take();

private:
    db::Read m_read;
};

// Invoice number (NumDocSF) proposed for a sale: the number of the latest sale
// of the year (0: this year) whose number is neither empty nor "0", with its
// trailing digits increased by one and their width kept; "1" when there is
// none.
QString GetNextInvoiceNumber(int year = 0, db::Connection& c = db::current());

// The number after `number`: its trailing run of digits plus one, zero-padded
// to the old width (А-0099 -> А-0100, 999 -> 1000, АБ -> АБ1).
QString nextInvoiceNumberAfter(const QString& number);

// Next code of a reference book: warehouses (1), units (2), goods (10),
// counterparties (11). Throws db::DbError for any other kind.
int GetNewKod(int referenceKind, db::Connection& c = db::current());

// Next code of a group tree: goods groups (10), counterparty groups (11).
int GetNewGroupKod(int referenceKind, db::Connection& c = db::current());

// Next currency code; at least 3 (codes 0 to 2 are the built-in currencies).
int GetNewValutaKod(db::Connection& c = db::current());

// Next row number of a product's bill of materials; 1 for a product ID of 0
// or less.
int GetNewProdRowNum(int productID, db::Connection& c = db::current());

// Code under which a picker stores a multi-selection in tTmpSELECT.
int GetNewTmpSelectKod(db::Connection& c = db::current());

} // namespace lv
