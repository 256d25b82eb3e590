#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>

namespace lv::reports {

// The free list of the price-tag window (tListCeniks): goods and made
// products with the number of tags and the price of each. One list for the
// whole database, shared by every user and workstation.
class CennikList {
public:
    // The grid's statement: StrID, TovarName, kolvo, cena in the list's order.
    static QString selectSql();
    static int rowCount(db::Connection& c = db::current());

    // A made product (a production-order line): one tag at its computed price.
    static void addProduct(int orderLineId, db::Connection& c = db::current());
    // The lines of a receipt at the latest prices of the type up to `moment`;
    // lines whose goods have no such price are left out. Returns the rows added.
    static int addReceiptLines(int receiptId, int typeCen, const QDateTime& moment, db::Connection& c = db::current());
    static void deleteRow(int rowId, db::Connection& c = db::current());
    static void deleteAll(db::Connection& c = db::current());

    // A number of tags or a price typed into the list ("." or "," as the
    // decimal separator): the number is stored whole, the price to the
    // kopeck, halves to the even neighbour. False, after saying why, for a
    // text that is no such number; nothing is changed then.
    static bool setQuantity(int rowId, const QString& text, db::Connection& c = db::current());
    static bool setPrice(int rowId, const QString& text, db::Connection& c = db::current());

    static QString notANumberText(const QString& text);
};

} // namespace lv::reports
