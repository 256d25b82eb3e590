#pragma once

// The file's wing as the table of engines reaches it, and the parts of the
// wing its own files share.
#include "core/db/Engines.h"

namespace lv::db {

const EngineWing& fileWing();

// The file's dialect (SqliteDialect.cpp).
const Dialect& fileDialect();
// A file's connection bound by the state's rules through the engine's
// authorizer (StatementGuardFile.cpp).
std::unique_ptr<Connection> openGuardedFile(const Location& where, OpenMode mode, GuardedConnection::State* state);

} // namespace lv::db
