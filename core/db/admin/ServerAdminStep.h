#pragma once

// The server administrator's step: what only the server's superuser can do
// for a shop's database, and LorvaneDb and the query editor check. The server
// lets every role run some functions that reach past the rows (large
// objects, which fill the server's disk; ending and cancelling other
// sessions of the same role, the editor's users among them; advisory locks;
// notifications and messages written to the server's log), some that run a
// query given as text (ts_rewrite, query_to_xml and their kin: what they run
// is in no plan a check reads) and set_config (a session's memory, time
// limit and read-only switch), and only a superuser can take them back: they
// are withdrawn from everyone in each database and given back to the roles
// whose connections call them (the programs' role and the owner, which run
// pg_dump and pg_restore and own the functions of ours). And only
// a superuser sets the editor's roles a limit of temporary files, without
// which one statement (a large sort, a long series) fills the server's disk.
#include "core/db/Database.h"

#include <QString>
#include <QStringList>

namespace lv::db {

// The statements the superuser runs in one database (and again in one
// restored from a backup, whose restore without rights drops them) for
// these roles, in one transaction; the roles' names are written only as
// quoted names and literals, and the step stops, changing nothing, when the
// server has no role of one of the names.
// `owner`: the tables' owner, whose LorvaneDb ends its own broken server
// processes as the programs do (empty or the programs' role: none of its own).
QString adminStepSql(const QString& programs, const QString& owner, const QString& query, const QString& queryWrite);

// What of the step is missing in the connection's database for these roles,
// each in a sentence (empty: nothing). A role the server does not have, or
// an editor's role that may not connect to the database, needs nothing there; `editorDatabase`: the editor's roles
// work in it (their temporary-file limit is checked).
QStringList adminStepMissing(Connection& c, const QString& programs, const QStringList& editorRoles,
                             bool editorDatabase);
// The same for the connection's own role (the owner LorvaneDb works as).
QStringList ownersStepMissing(Connection& c);

} // namespace lv::db
