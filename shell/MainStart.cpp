/*
 * Handles what the main program needs from the database around a working session: rights in,
 * leftovers out, session row kept alive, and an orderly end. Rights are stored as bit masks among
 * the user's defaults and are unpacked into global arrays. The clean-up and the ending depend on
 * their order: table changes share one transaction with file removal after it, and log entries are
 * written while the connection is still open.
 */
#include "shell/MainStart.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Backup.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/CostOrder.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"
#include "core/services/EventLog.h"
#include "core/services/Rights.h"
#include "core/services/Sessions.h"
#include "core/services/SharedDiscounts.h"
#include "core/util/Messages.h"

namespace lv::shell {

namespace {
// The mask is kept in the ID field of the user default; the cast keeps its low 16 bits, so 65537
// would read as 1. The length of `r` sets how many flags are asked for.
void unpack(int userId, int code, TRights& r, db::Connection& c) {
    TBoolArray flags(r.size());
    BitsToBoolArray(static_cast<quint16>(GetDefOption(userId, code, c).ID), flags);
    std::copy(flags.begin(), flags.end(), r.begin());
}
} // namespace

// Overwrites the five global arrays in place, so after a change of user it has to run again before
// any right is consulted.
void loadUserRights(int userId, db::Connection& c) {
    unpack(userId, defopt::RightsReports, gRightsReport, c);
    unpack(userId, defopt::RightsPrichod, gRightsPost, c);
    unpack(userId, defopt::RightsRaschod, gRightsReal, c);
    unpack(userId, defopt::RightsVozwrat, gRightsVozwrat, c);
    unpack(userId, defopt::RightsSakaz, gRightsSakaz, c);
}

void clearScratchTables(db::Connection& c) {
    QStringList tables = {QStringLiteral("tBlockingSprDoc"), QStringLiteral("tOstTMP"), QStringLiteral("tOstBABTMP")};
    const QStringList existing = db::tableNames(c);
    // Working copies of the line tables; production-order lines, purchase-order
    // lines and disassembly lines have none.
    const QStringList noCopy = {QStringLiteral("tPRMDocSakTab"), QStringLiteral("tTabSakPost"),
                                QStringLiteral("tTabDisasPRM")};
    // Kinds may share a line table, hence the check against `tables` as well as `existing`; a copy
    // the database lacks is skipped because deleting from a missing table would raise an error.
    for (int kind = kind::First; kind <= kind::Last; ++kind) {
        const QString lines = GetDocTabTableName(kind);
        if (lines.isEmpty() || noCopy.contains(lines))
            continue;
        const QString copy = lines + QStringLiteral("TMP");
        if (existing.contains(copy, Qt::CaseInsensitive) && !tables.contains(copy))
            tables << copy;
    }
    tables << QStringLiteral("tWorkUser") << QStringLiteral("tTmpSELECT");

    db::Transaction tr(c);
    for (const QString& t : tables)
        db::exec(QStringLiteral("DELETE FROM ") + t, {}, c);
    SetParApl(par::GroupPostingRunning, 0, c);
    // A product costed when a program stopped left its order behind.
    removeCostOrders(c);
    tr.commit();
    // Runs after the commit because removing files is no part of the database transaction and
    // could not be rolled back with it.
    db::removeStaleCompactionFiles(c);
}

void endProgramSession(int sessionId, const QString& logText) {
    try {
        if (db::hasShared()) {
            // Logging and removing the session row both need the shared connection, so they come
            // before the closes.
            LogAction(action::Program, 0, logText);
            EndWorkSession(sessionId);
        }
        closeSharedDiscountDb();
        db::closeShared();
    } catch (const db::DbError&) {
        ShowMessage(QStringLiteral("Ошибка доступа к БД!"));
        // The exception may have come before either close was reached, so both are repeated here.
        closeSharedDiscountDb();
        db::closeShared();
    }
}

bool sessionHeartbeat(int& tick, int sessionId) {
    if (gMonopol)
        return false;
    // The caller keeps `tick` between calls. Starting at 0, calls one to five leave it at 1 to 5
    // and return here; the sixth makes it 6, passes on and resets it to 0.
    if (++tick <= 5)
        return true;
    tick = 0;
    if (sessionId > 0 && db::hasShared())
        refreshWorkSession(sessionId);
    return true;
}

} // namespace lv::shell
