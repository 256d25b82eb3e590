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

// The end of a program after a login: `logText` in the event log, the
// session row removed, the shared discount database and the database closed;
// "Ошибка доступа к БД!" when the database fails meanwhile (it is closed all
// the same).
void endProgramSession(int sessionId, const QString& logText);

// One minute of the session heartbeat: every sixth call refreshes the
// session's row (errors ignored; the next beat tries again). False when the
// heartbeat is to stop (exclusive mode).
bool sessionHeartbeat(int& tick, int sessionId);

} // namespace lv::shell
