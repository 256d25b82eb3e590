/*
 * Forwards backup and compaction clean-up to the wing of the connection's engine, holding no state
 * itself.
 */
#include "core/db/Backup.h"

#include "core/db/Engines.h"

namespace lv::db {

std::unique_ptr<Backup> backupOf(Connection& c, const BackupOptions& options) {
    return wingOf(c.engine()).backup(c, options);
}

void removeStaleCompactionFiles(Connection& c) {
    wingOf(c.engine()).removeStaleCompactionFiles(c);
}

} // namespace lv::db
