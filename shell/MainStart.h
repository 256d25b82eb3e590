#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv::shell {

// What the main window does with the database when it is shown, without the
// window itself.

// Reads the user's report permissions (user default 12) and document rights
// (10, 11, 18, 14) into gRightsReport, gRightsPost, gRightsReal,
// gRightsVozwrat and gRightsSakaz.
void loadUserRights(int userId, db::Connection& c = db::shared());

// The exclusive start's clean-up: record locks, stock scratch tables, the
// working copies of document lines, sessions and selections are emptied and
// the batch-posting flag is cleared, all in one transaction; what a killed
// compaction left beside the database is removed.
void clearScratchTables(db::Connection& c = db::shared());

} // namespace lv::shell
