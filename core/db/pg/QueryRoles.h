#pragma once

// The query editor's roles on a server as the editor's guard checks them at
// its connection, and what the server says of a statement it refuses them.
// The rights themselves are given from the room above both wings
// (core/db/admin/ServerRoles.h).
#include "core/db/Database.h"

#include <QString>
#include <QStringList>

namespace lv::db {

// What makes `role` wider than a query editor's role may be, each said in a
// few words (empty: nothing): a superuser, a role that owns the tables or the
// database, may make roles or databases, or is a member of another role (it
// could switch to it). With `rights`, also what its rights on the tables
// give: creating in the schema, reading a hidden table, using an ID counter,
// emptying tables, and (without `changes`) changing any row.
QStringList widerThanQueryRole(Connection& c, const QString& role, bool rights, const QStringList& hiddenTables = {},
                               bool changes = false);
// Refuses (DbError Refused) a query editor's session whose role could do more
// than the editor may for a user who may (`changes`) or may not change rows.
void refuseWiderQueryRole(Connection& c, const QStringList& hiddenTables, bool changes);

// A server's refusal of a user's statement (no right on a table, a column, an
// ID counter, a function, a role or a setting; a read-only session; the
// limits of time and of temporary files) said in the programs' words, with
// all the server says of it; other texts as they are.
QString serverRefusalText(const QString& serverText, const Location& where);
// What a user who may not change rows is told of a statement that would,
// and of one that would lock rows (FOR UPDATE, FOR KEY SHARE, ...).
QString readOnlyRefusalText();
QString lockRefusalText();
// What a user reads of a statement stopped at its time limit, and of one
// whose row would take more than `bytes` of the program's memory.
QString statementTimeText();
QString answerTooLargeText(qint64 bytes);
// A statement the server could not read or plan, said in the programs'
// words: the server's error (`sqlstate`, its `primary` message) and the
// user's own text `sql` with the place the server points at (`position`,
// 0-based in `sql`; -1: none).
QString statementErrorText(const QString& sqlstate, const QString& primary, const QString& sql, int position);

} // namespace lv::db
