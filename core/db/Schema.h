#pragma once

#include "core/db/Location.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lv::db {
class Connection;
}

namespace lv::db::schema {

// The structure version this program is written for.
inline constexpr int kVersion = 30;

// The rows of the programs' lock table (tBlockingApl) that every database
// of this structure has: the one every writing transaction on a server locks,
// and the one a program locks while it records its presence.
inline constexpr int kWriteLockRow = 1;
inline constexpr int kPresenceLockRow = 2;

// Column types as the database's users think of them; sqlType() gives the
// SQLite declaration.
enum class Type { AutoInc, Int, Float, DateTime, Byte, Logical, Text, Memo };

struct Column {
    QString name;
    Type type = Type::Int;
    int width = 0;        // text width (informative: SQLite keeps any length)
    QString defaultValue; // "0", or empty for no default
    int addedAt = -1;     // upgrade step that adds the column; -1: with its table
    int droppedAt = 0;    // upgrade step that drops it; 0: kept

    Column& added(int step) {
        addedAt = step;
        return *this;
    }
    Column& dropped(int step) {
        droppedAt = step;
        return *this;
    }
    Column& def(const QString& v) {
        defaultValue = v;
        return *this;
    }
};

struct Table {
    QString name;
    int createdAt = 0; // 0: shipped with the database; N: created by upgrade step N
    int droppedAt = 0; // upgrade step that drops the table; 0: kept
    std::vector<Column> columns;
    // Written and read within one action (a snapshot a report reads once):
    // kept out of the engine's log where it has one.
    bool scratch = false;
    // Changed in place far more often than added to (a kept balance): new
    // rows fill each page only to this percent, the rest kept for the next
    // versions of its rows, where the engine has such an option (from
    // structure kFillFactorsAt on); 0: the engine's own fill.
    int fillFactor = 0;
    // The columns that find a row, one row a key, for a table read and
    // written by that key alone (a kept balance): from structure kKeyedAt
    // on, an engine that can (Dialect::keyedTableClause) keeps its rows in
    // the key's own order, each found by one search, and its ID is no key;
    // elsewhere the key's unique index (indexes()) finds them. Empty: rows
    // by their ID.
    QStringList key;

    // Columns present at a structure version.
    std::vector<Column> columnsAt(int version) const;
    const Column* column(const QString& name) const;
};

struct Index {
    QString table;
    QStringList columns;
    // Those of `columns` ordered by their case-folded text (the collation
    // every list sorts names by), so that a list comes in index order.
    QStringList folded;
    bool unique = false;
    QString name() const;
};

// Every table the programs know, in the order they are created.
const std::vector<Table>& tables();
const Table* table(const QString& name);
// The tables the registers' triggers keep (tOstPart, tOstPartVer, tOstTMC):
// derived from its rows, so never edited by hand nor copied, only made
// again from them.
bool keptByTriggers(const QString& table);
// Those tables, by name.
const QStringList& keptTables();
// Indexes and unique natural keys (created with their table).
const std::vector<Index>& indexes();
// Indexes earlier builds created that this build no longer keeps (a wider one
// of indexes() serves their readers, or no reader needs them): dropped
// wherever a database's indexes are brought up to date.
const std::vector<Index>& supersededIndexes();

// A table's or column's name as the schema spells it, from any spelling of
// it (a server gives names folded to lower case); the name itself when the
// schema has none such.
QString spelledName(const QString& name);
// A column's name as its own table spells it, from any spelling of the two
// (tables spell a name they share each their own way); empty when the schema
// has no such column in that table.
QString spelledColumn(const QString& table, const QString& column);

// Declaration of a column ("REAL", "INTEGER DEFAULT 0", ...) on an engine.
// The server keeps what the file keeps: every integer in 64 bits (BIGINT),
// reals as double precision, texts and date-times as TEXT of any length (date-times
// in the stored form, so that comparisons, MAX and the day's cut read alike).
QString sqlType(const Column& c, const Connection& on);
// CREATE TABLE statement of a table as it stands at a structure version.
QString createTableSql(const Table& t, int version, const Connection& on);
// From this structure on a table with a key of its own (Table::key) keeps
// its rows by that key where the engine can.
inline constexpr int kKeyedAt = 30;
// Whether the table is made so on that engine at that structure version.
bool keptByKey(const Table& t, int version, const Connection& on);
// The statement that keeps an existing scratch table out of the engine's
// log, as createTableSql makes a new one; empty for other tables or where
// the engine keeps every table alike.
QString scratchTableSql(const Table& t, const Connection& on);
// From this structure on a table with a fill factor is made with it.
inline constexpr int kFillFactorsAt = 28;
// The statement that gives an existing table its fill factor, as
// createTableSql makes a new one (its pages written from then on keep the
// room); empty for a table without one or where the engine has none.
QString fillFactorSql(const Table& t, const Connection& on);
// From this structure on, every real column of a table the programs write
// (not one the register's triggers keep) holds a finite number within the
// layer's bound (kMaxMoney), whoever writes it: the table itself refuses
// anything else, the query editor's statements included.
inline constexpr int kNumberChecksAt = 26;
struct Check {
    QString column;
    QString name;   // the constraint's name, unique in its table
    QString clause; // "CHECK (...)"
};
// The number checks of a table at a structure version.
std::vector<Check> numberChecks(const Table& t, int version);
// What a user reads of a statement a number check refused, from the
// engine's text of the refusal; empty when the text is no such refusal.
QString numberCheckRefusal(const QString& engineText);
// "ALTER TABLE ... ADD ..." for one column.
QString addColumnSql(const Table& t, const Column& c, const Connection& on);
// The statement that makes an index as of the structure version; for the
// unique index of a table's own key on an engine that keeps the table by it
// (keptByKey), the one that drops an index of that name instead: the
// table's own order is that index.
QString createIndexSql(const Index& ix, const Connection& on, int version = kVersion);
QString dropIndexSql(const Index& ix, const Connection& on);

} // namespace lv::db::schema
