#pragma once

// What differs in the SQL text between the engines, asked of the connection
// the statement runs on (Connection::dialect()). The programs' statements
// are written once; the few words an engine spells its own way come from
// here, so no code outside the layer asks which engine it runs on.
#include "core/db/Location.h"

#include <QString>
#include <QStringList>

namespace lv::db {

class Connection;
namespace kept {
enum class Register : int;
}

// The day of a stored date-time as text in SQL: "yyyy-MM-dd" (Iso) or
// "dd.MM.yyyy" (Short), for lists that show or sort by the day.
enum class DayText { Iso, Short };

class Dialect {
public:
    virtual ~Dialect() = default;

    // Case-insensitive (any alphabet) comparison or ordering of a text
    // expression; a comparison takes it on both sides.
    virtual QString ci(const QString& expr) const = 0;
    // "expr LIKE param", case-insensitive in every alphabet, with '\' as the
    // escape of the pattern.
    virtual QString like(const QString& expr, const QString& param) const = 0;
    // `expr` rounded to `digits` places, an exact half to the even neighbour.
    virtual QString round(const QString& expr, int digits) const = 0;
    // Holds when a number column's expression holds what no number may: not
    // a number, or one beyond ±limitParam; NULL passes.
    virtual QString notSaneNumber(const QString& expr, const QString& limitParam) const = 0;
    // "An ordering expression holds nothing", in the terms its index holds.
    virtual QString isNullInOrder(const QString& expr) const = 0;
    // An ORDER BY that sorts the few rows another index found instead of
    // walking the ordering's own index until they come.
    virtual QString sortFoundRows(const QString& orderBy) const = 0;
    // How many savepoints one transaction of many small units should hold.
    virtual int savepointsPerTransaction() const = 0;
    // A statement giving the engine's clock, local time, in the stored form.
    virtual QString nowSql() const = 0;
    // Whether every program of the database dates by one clock (a server's,
    // db::clockNow), or each by its own computer's (the file).
    virtual bool oneClockForAll() const = 0;
    // The declarations of the column types: an integer (every integer kept
    // in 64 bits), a real, and the ID that numbers a table's rows. Texts and
    // date-times are TEXT on every engine.
    virtual QString integerType() const = 0;
    virtual QString realType() const = 0;
    virtual QString rowIdType() const = 0;
    // The most bytes of a name the engine keeps; 0: any.
    virtual int longestName() const = 0;
    // What a new database is made with beyond its tables: the engine's own
    // functions the statements call (none where each connection registers
    // its own, as on the file).
    virtual QStringList functionsSql() const = 0;
    // What keeps each batch's balance row (tOstPart, tOstTMC) in step with
    // its register (tRegDvigToROL, tRegDvigTMC) in every statement that
    // inserts, deletes or changes its rows, whoever runs it: the engine's
    // triggers, spelled from the rule's parts (KeptBalances.h), made anew by
    // each run (dropped and created, or replaced).
    virtual QStringList keptBalancesSql(kept::Register r) const = 0;
    // The word that keeps a scratch table's rows out of the engine's log
    // (rows written and read within one action: a crash that empties the
    // table loses nothing), so that filling it costs no log and no synced
    // commit; empty where the engine has none.
    virtual QString scratchTableWord() const = 0;
    // The storage option that leaves `percent` of each page of a table
    // filled by new rows ("fillfactor = 70"), the rest kept for the next
    // versions of the rows it holds, so that a changed row stays on its page;
    // empty where the engine rewrites a row in place anyway.
    virtual QString fillFactorOption(int percent) const = 0;
    // The clause that keeps a table with a key of its own (Table::key) in
    // that key's order, a row found by one search of the key instead of one
    // of its index and another of the table; empty where the engine keeps
    // every table by its row ID, the key's unique index beside it.
    virtual QString keyedTableClause() const { return {}; }
    // One statement inserting any number of rows into `table`'s `columns`,
    // each column's values bound as one parameter (arrayParam) in the
    // columns' order and `types` their declarations: a server runs one
    // statement, and its statement triggers once, for all the rows. Empty
    // where the engine has no such statement (rows then take places of
    // their own in the statement's text).
    virtual QString insertFromArraysSql(const QString& table, const QStringList& columns,
                                        const QStringList& types) const = 0;
    // The values of one column of many rows as one parameter of that
    // statement: `rows` rows of `width` values one after the other, the
    // column's value at `column` of each. An invalid QVariant where a value
    // has no such form (the rows are then written the other way). A number
    // neither engine keeps is refused (DbError) as any bound value is.
    virtual QVariant arrayParam(const QVariant* values, size_t rows, size_t width, size_t column, const QString& sql,
                                const QString& columnName) const = 0;
    // A statement that moves a table's ID counter past its largest ID after
    // rows came with their IDs; empty where the engine takes the largest ID
    // by itself.
    virtual QString idCounterSql(const QString& table) const = 0;
    // A statement giving the next ID of a table's counter before its row is
    // written, so that the row's insert need not be awaited for its ID;
    // empty where an ID is known only from the row's insert.
    virtual QString nextIdSql(const QString& table) const = 0;
    // The tables of the open database, and a table's columns, as the
    // programs spell them (for the upgrade and checks).
    virtual QStringList tableNames(Connection& c) const = 0;
    virtual QStringList columnNames(const QString& table, Connection& c) const = 0;
    // What gives a stored table the checks a new one is made with, those
    // it lacks: `createSql` makes the table as this structure has it,
    // `columns` are those the stored table shares with it, `checks` each
    // constraint's name and clause. Added to the table where the engine adds
    // a check to a stored table, else the table is made again with its rows.
    // Values stored already are kept as they are: only what is written from
    // then on is checked. `afterwards` is run whatever happened to `sql`.
    // Nothing when the table has every check.
    struct ChecksSql {
        QStringList sql;
        QString afterwards;
    };
    virtual ChecksSql addChecksSql(Connection& c, const QString& table, const QString& createSql,
                                   const QStringList& columns, const QList<QPair<QString, QString>>& checks) const = 0;
};

} // namespace lv::db
