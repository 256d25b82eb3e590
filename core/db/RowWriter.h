#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace lv::db {

// The values of one row by column: {{"name", text}, {"kod", 12}}. Every value
// is bound as a parameter, codes and IDs included.
using ColumnValues = std::vector<std::pair<QString, QVariant>>;

// Inserts a row and returns the ID the insert gave it. No values: a row of
// the columns' defaults. Table and column names come from code, never from a
// user: anything but a plain identifier is refused (DbError) before any SQL
// runs. Throws DbError on failure.
qint64 insertRow(const QString& table, const ColumnValues& values, Connection& c = current());

// Updates the columns of the row with that ID; nothing to do without values.
// Names are checked as for insertRow. Throws DbError on failure.
void updateRow(const QString& table, qint64 id, const ColumnValues& values, Connection& c = current());

// Inserts rows of one table and column set through one statement prepared
// once, the values bound in the columns' order (a document's lines stored at
// once). Names are checked as for insertRow. Throws DbError on failure.
class RowInserter {
public:
    RowInserter(const QString& table, const QStringList& columns, Connection& c = current());
    const QStringList& columns() const { return m_columns; }
    void insert(const QVariantList& values);

private:
    QStringList m_columns;
    CachedQuery m_q;
};

// True for a plain SQL identifier: a letter or '_', then letters, digits, '_'.
bool isPlainIdentifier(const QString& name);

} // namespace lv::db
