#pragma once

// The functions of the server as the query editor and the administrator's
// step see them: the few a user's statement may call (everything else is
// refused by the editor's check, whatever the server would allow), those
// the server lets every role run that reach past the rows or run a query
// given as text, which the administrator's step takes back
// (core/db/admin/ServerAdminStep.h), and what of them an editor's session
// can still reach, as the editor's guard checks at its connection.
#include "core/db/Database.h"

#include <QString>
#include <QStringList>

namespace lv::db {

// The limit of temporary files a session of the editor's roles may write:
// room for sorting any table of a shop's database many times over, while a
// few users at once cannot fill a server's disk.
inline constexpr const char* kEditorTempFileLimit = "1GB";

// Whether a statement typed in the query editor may call the function of
// that name (upper case, unqualified): what a shop's queries need of
// aggregates, windows, dates, texts, numbers, conversions and conditionals.
// Nothing else, whatever the server lets the editor's role run.
bool editorMayCall(const QString& name);

// The functions (names in pg_catalog, every overload) withdrawn from
// everyone by the administrator's step.
const QStringList& withdrawnServerFunctions();
// Of them, those given back to the programs' role and to the owner: what the
// programs call themselves (ending their own broken server processes), and
// what pg_dump and pg_restore call (the backup from "Сервис" runs pg_dump as
// the programs' role, a restore runs as the owner) and a function of ours
// may call (the owner's, which run as their owner).
const QStringList& serverFunctionsTheProgramsKeep();

// In an editor's session: its limit of temporary files as the server says
// it ("-1": none), and the withdrawn functions it may still run.
QString sessionTempFileLimit(Connection& c);
QStringList reachableServerFunctions(Connection& c);

// What an editor's user can still make the server do with those functions,
// said to the user (empty when there are none).
QString serverReachText(const QStringList& functions);

} // namespace lv::db
