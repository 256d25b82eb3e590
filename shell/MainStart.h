#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv::shell {

// What the main window does with the database when it is shown, without the
// window itself.

// "Для корректной работы ядра программы ..." shown when the structure is old
// and the database is not open exclusively.
QString upgradeNeededText();

// Brings the database structure up to date: only in exclusive mode; in shared
// mode an old structure is only reported.
void upgradeDatabaseIfNeeded(db::Connection& c = db::shared());

// Reads the user's report permissions (user default 12) and document rights
// (10, 11, 18, 14) into gRightsReport, gRightsPost, gRightsReal,
// gRightsVozwrat and gRightsSakaz.
void loadUserRights(int userId, db::Connection& c = db::shared());

// The exclusive start's clean-up: record locks, stock scratch tables, the
// working copies of document lines, sessions and selections are emptied and
// the batch-posting flag is cleared, all in one transaction.
void clearScratchTables(db::Connection& c = db::shared());

// Registers this workstation's session for the user; returns the row's ID.
int startSession(int userId, db::Connection& c = db::shared());
// Removes the session row (nothing for 0).
void endSession(int sessionId, db::Connection& c = db::shared());
// The heartbeat: moves the session's start to the database's current time.
void touchSession(int sessionId, db::Connection& c = db::shared());

} // namespace lv::shell
