#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// This computer's host name; empty when the system does not tell it.
QString GetLocalHostName();

// Registers this workstation's session (user, host name, device "0", started
// now) and returns the new row's ID, which the main window keeps for the
// heartbeat and for EndWorkSession. A failed insert is not fatal to a start:
// it gives 0.
int RegisterWorkSession(int userID, db::Connection& c = db::current());

// Removes the session row; an ID of 0 or less does nothing.
void EndWorkSession(int sessionID, db::Connection& c = db::current());

// The main window's heartbeat: marks the session as alive now. Errors are
// ignored (a missed beat only makes the row look older).
void refreshWorkSession(int sessionID, db::Connection& c = db::current());

// Clean-up at login: every session row when `all` (an exclusive login), else
// the rows whose last sign of life is 7 hours old or older.
void purgeWorkSessions(bool all, db::Connection& c = db::current());

} // namespace lv
