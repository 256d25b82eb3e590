/*
 * Tracks running workstations as rows of tWorkUser. The ID from registration is handed to the
 * refresh and end calls, and both skip the 0 that a failed registration gives. Start, refresh and
 * purge all take the time from db::engineNow, so ages are measured on one clock.
 */
#include "core/services/Sessions.h"

#include "core/db/Query.h"

#include <QSysInfo>

namespace lv {

QString GetLocalHostName() {
    return QSysInfo::machineHostName();
}

int RegisterWorkSession(int userID, db::Connection& c) {
    try {
        return static_cast<int>(
            db::insertReturningId(QStringLiteral("INSERT INTO tWorkUser (id_user, HostName, DeviceNUM, date_start) "
                                                 "VALUES (:pUserID, :pHostName, :pDeviceNUM, :pNow)"),
                                  {{":pUserID", userID},
                                   {":pHostName", GetLocalHostName().left(50)},
                                   {":pDeviceNUM", QStringLiteral("0")},
                                   {":pNow", db::engineNow(c)}},
                                  c));
    } catch (const db::DbError&) {
        return 0;
    }
}

void EndWorkSession(int sessionID, db::Connection& c) {
    if (sessionID > 0)
        db::exec(QStringLiteral("DELETE FROM tWorkUser WHERE ID=%1").arg(sessionID), {}, c);
}

// Overwrites the start time, which is what the purge compares. A row already purged is not created
// again: the update then matches nothing.
void refreshWorkSession(int sessionID, db::Connection& c) {
    if (sessionID <= 0)
        return;
    try {
        db::exec(QStringLiteral("UPDATE tWorkUser SET date_start=:pNow WHERE ID=%1").arg(sessionID),
                 {{":pNow", db::engineNow(c)}}, c);
    } catch (const db::DbError&) {
    }
}

void purgeWorkSessions(bool all, db::Connection& c) {
    // At 15:00 the cut-off is 08:00, and a row stamped exactly 08:00 goes too.
    if (all)
        db::exec(QStringLiteral("DELETE FROM tWorkUser"), {}, c);
    else
        db::exec(QStringLiteral("DELETE FROM tWorkUser WHERE date_start<=:pCurDate"),
                 {{":pCurDate", db::engineNow(c).addSecs(-7 * 3600)}}, c);
}

} // namespace lv
