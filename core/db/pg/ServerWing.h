#pragma once

// The server's wing as the table of engines and the room above both wings
// reach it, and the parts of the wing its own files share.
#include "core/db/Engines.h"

namespace lv::db {

const EngineWing& serverWing();

// The server's dialect (PgDialect.cpp).
const Dialect& serverDialect();
// A server's connection as the query editor's own role, bound by the state's
// rules (StatementGuardServer.cpp).
std::unique_ptr<Connection> openGuardedServer(const Location& where, OpenMode mode, GuardedConnection::State* state);

// Refuses (DbError with a message) a server database that the programs'
// database cannot be made in: one that holds any table, whose encoding or
// character classification cannot keep and fold Russian text, or where the
// server user may not create tables (one the user does not own).
void requireEmptyServerDatabase(Connection& c);

} // namespace lv::db
