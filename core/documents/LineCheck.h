#pragma once

#include "core/db/Database.h"
#include "core/db/RowWriter.h"
#include "core/documents/DocSpec.h"

#include <QString>

namespace lv {

// What the lines of a kind name, for checking them whoever wrote them (a
// window, the till, an import, a fill from another document).
struct LineItems {
    QString column;                // the column naming the goods or made product; empty: not checked
    bool madeItemLines = false;    // a line of vid_tov 1 names a made product (a production-order line)
    bool madeProductsOnly = false; // every line names a made product
    bool positiveQuantity = false; // a quantity of 0 or less is no line (sale, write-off)
};
LineItems lineItemsOf(const DocSpec& entry);

// A number of a header or line column is finite and of a size the engine
// takes for that column (anything but a number passes).
bool isSaneValue(const QString& column, const QVariant& v);
// Every value of a line is.
bool saneLineValues(const db::ColumnValues& values);

// The first line of the document `docId` in `table` that cannot be saved,
// told as "<what is wrong>\r<the goods' name, or the line's number>": goods
// or a made product that does not exist, a quantity not above 0 where the
// kind needs one, or (told as the engine tells it) a number beyond what the
// engine takes. "" when every line can be saved. What goods a kind refuses is
// its own rule, asked where lines are entered.
QString firstLineFault(const QString& table, int docId, const LineItems& items, db::Connection& c);

// The same for the values of one new line: "" when the goods or made product
// they name exists (or they name none).
QString missingLineItem(const LineItems& items, const db::ColumnValues& values, db::Connection& c);

// The name of the goods or made product the values of a line name ("" when
// they name none, or one that does not exist).
QString lineItemName(const LineItems& items, const db::ColumnValues& values, db::Connection& c);

} // namespace lv
