/*
 * Picks the SQL dialect for an engine: the server's for PostgreSQL, otherwise the file's.
 */
#include "core/db/Dialect.h"

namespace lv::db {

const Dialect& dialectOf(Engine engine) {
    return engine == Engine::PostgreSQL ? serverDialect() : fileDialect();
}

} // namespace lv::db
