#pragma once

// The functions of the server that every session may run and that reach past
// the rows (large objects, ending other sessions, advisory locks, messages
// to the server's log), which the administrator's step takes back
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

// The functions (names in pg_catalog, every overload) withdrawn from
// everyone.
const QStringList& withdrawnServerFunctions();

// In an editor's session: its limit of temporary files as the server says
// it ("-1": none), and the withdrawn functions it may still run.
QString sessionTempFileLimit(Connection& c);
QStringList reachableServerFunctions(Connection& c);

// What an editor's user can still make the server do with those functions,
// said to the user (empty when there are none).
QString serverReachText(const QStringList& functions);

} // namespace lv::db
