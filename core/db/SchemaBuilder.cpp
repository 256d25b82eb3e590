/*
 * Builds the structure of an empty database from the schema's declarations, picking the tables and
 * indexes that belong to the version asked for. One transaction runs the dialect's functions, then
 * tables, indexes and the kept balances' statements, the later steps choosing by the list of
 * tables just made. The lock table's rows and the ID counters are separate steps for the caller,
 * and opening the empty database is left to the engine's own wing.
 */
#include "core/db/SchemaBuilder.h"

#include "core/db/Dialect.h"
#include "core/db/Engines.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <algorithm>

namespace lv::db {

void createSchema(Connection& c, int version) {
    Transaction tr(c);
    for (const QString& sql : c.dialect().functionsSql())
        exec(sql, {}, c);
    QStringList created;
    for (const schema::Table& t : schema::tables()) {
        // A table dropped at step N is already gone at version N: tPRMZnPerDocAA (10, 13) is made
        // for versions 10 to 12 only.
        if (t.createdAt > version || (t.droppedAt != 0 && t.droppedAt <= version))
            continue;
        exec(schema::createTableSql(t, version, c), {}, c);
        created << t.name;
    }
    for (const schema::Index& ix : schema::indexes()) {
        if (!created.contains(ix.table))
            continue;
        const schema::Table* t = schema::table(ix.table);
        bool allThere = true;
        const auto cols = t->columnsAt(version);
        for (const QString& name : ix.columns)
            allThere = allThere && std::any_of(cols.begin(), cols.end(),
                                               [&](const schema::Column& col) { return col.name == name; });
        // At an older version an index may name a column added later: tRegRealTov gets kod_vid_doc
        // at step 18, so version 17 goes without its (kod_vid_doc, id_doc) index.
        if (allThere)
            exec(schema::createIndexSql(ix, c, version), {}, c);
    }
    for (const kept::Register r : kept::kRegisters)
        if (keepsBalances(r, [&](const QString& t) { return created.contains(t); }))
            for (const QString& sql : c.dialect().keptBalancesSql(r))
                exec(sql, {}, c);
    tr.commit();
}

void seedLockRows(Connection& c) {
    // The single arg() fills both %1, and a row already there is left as it is, so running this
    // again adds nothing.
    for (const int row : {schema::kWriteLockRow, schema::kPresenceLockRow})
        exec(QStringLiteral("INSERT INTO tBlockingApl (ID, kind, pid) SELECT %1, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM "
                            "tBlockingApl WHERE ID = %1)")
                 .arg(row),
             {}, c);
}

void createLockTable(Connection& c) {
    const schema::Table& t = *schema::table(QStringLiteral("tBlockingApl"));
    // Compared without case, since a server gives names folded to lower case.
    if (!tableNames(c).contains(t.name, Qt::CaseInsensitive))
        exec(schema::createTableSql(t, schema::kVersion, c), {}, c);
    seedLockRows(c);
}

void syncIdCounters(Connection& c) {
    // tUser only probes whether the engine has counters at all.
    if (c.dialect().idCounterSql(QStringLiteral("tUser")).isEmpty())
        return; // the engine takes the largest ID there is
    for (const QString& table : tableNames(c)) {
        const schema::Table* t = schema::table(table);
        // Tables the schema does not know are passed over, as are those whose first column is not
        // the self-numbering ID.
        if (!t || t->columns.empty() || t->columns.front().type != schema::Type::AutoInc)
            continue;
        exec(c.dialect().idCounterSql(t->name), {}, c);
    }
}

std::unique_ptr<Connection> openEmptyDatabase(const Location& where) {
    return wingOf(where.engine).openEmpty(where);
}

} // namespace lv::db
