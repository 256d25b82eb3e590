#pragma once

#include "core/db/Database.h"
#include "platform/DataGrid.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace lv::refbooks {

// What the simple reference window (TfrmSpr) shows for each kind, and how
// its elements are created, changed and deleted.
struct SprKindConfig {
    struct Search {
        QString caption;
        QString field;
    };
    int kind = 0;
    QString table; // the listed table
    QString sql;   // the list statement
    std::vector<ui::QueryRowsModel::Column> columns;
    QString caption;                               // the window's caption
    QString displayField = QStringLiteral("name"); // the text handed over on a choice
    // How elements are created and changed: a form kind of the dispatcher,
    // kGenericEditor for the generic record editor, 0 for a read-only list.
    int formKind = 0;
    int formBaseKind = 0;       // passed to the form (discount cards: 1 the shared database)
    bool sharedDb = false;      // listed from the shared discount database
    bool discountCard = false;  // deleted as a discount card
    std::vector<Search> search; // the search box's fields; none: no search box
    bool dateRange = false;     // made products: the start-date picker
};

inline constexpr int kGenericEditor = -1;

// The kinds TfrmSpr lists; nullptr for any other.
const SprKindConfig* sprKindConfig(int kind);
// Every kind TfrmSpr lists, in menu order.
std::vector<int> sprKinds();

// Made products: the date range of the list from the asking document's date
// (the seven days before it and that day): from min up to, not including, max.
struct DateRange {
    QDateTime min, max;
};
DateRange productDateRange(const QDateTime& docDate);
// The asking document's date written as text into the target control's hint;
// now when there is none or it is no date.
QDateTime dateFromHint(const QString& hint);

// Deletes a discount card (kind 14 from the main database, 34 from the shared
// discount database) and logs it with the reason (empty when none was asked).
void deleteDiscountCard(int kind, int id, const QString& reason, db::Connection& main = db::current());
// The shared discount database's connection, or nullptr when it is not open.
db::Connection* discountDb();
// The connection a kind's list lives on (nullptr: the shared discount
// database is not open).
db::Connection* connectionOfKind(int kind);

} // namespace lv::refbooks
