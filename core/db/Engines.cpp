// The one file of the front that names the wings.
#include "core/db/Engines.h"

#include "core/db/pg/ServerWing.h"
#include "core/db/sqlite/FileWing.h"

namespace lv::db {

const EngineWing& wingOf(Engine engine) {
    switch (engine) {
    case Engine::PostgreSQL:
        return serverWing();
    case Engine::SQLite:
        break;
    }
    return fileWing();
}

} // namespace lv::db
