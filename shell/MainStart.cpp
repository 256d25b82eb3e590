#include "shell/MainStart.h"

#include "core/app/Globals.h"
#include "core/app/Rights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/params/ParApl.h"
#include "core/services/DocKinds.h"
#include "core/util/Messages.h"

#include <QSysInfo>

namespace lv::shell {

namespace {

constexpr int kCurrentVersion = 21;

// ---- stand-ins until the core's defaults and sessions services land ----
int readDefOptionValue(int userId, int code, db::Connection& c) {
    const QVariant v =
        db::scalar(QStringLiteral("SELECT Id_def_Element FROM tDefOptions WHERE Id_user=") + QString::number(userId) +
                       QStringLiteral(" AND Kod_Element=") + QString::number(code),
                   {}, c);
    return v.isValid() ? v.toInt() : 0;
}

void unpackRights(int bits, TRights& r) {
    const int n = static_cast<int>(r.size());
    for (int i = 0; i < n; ++i)
        r[n - 1 - i] = (bits >> i) & 1;
}
// ---- end of stand-ins ----

} // namespace

QString upgradeNeededText() {
    return QStringLiteral("Для корректной работы ядра программы\rнеобходимо обновление БД!\rДля обновления версии БД "
                          "запустите\rпрограмму в монопольном режиме!");
}

void upgradeDatabaseIfNeeded(db::Connection& c) {
    const int version = GetParApl(par::DbVersion, c).toInt();
    if (version == kCurrentVersion)
        return;
    if (!c.isExclusive()) {
        ShowWarning(upgradeNeededText());
        return;
    }
    // UPGRADE: the stepwise structure upgrade runs here, in exclusive mode.
}

void loadUserRights(int userId, db::Connection& c) {
    unpackRights(readDefOptionValue(userId, 12, c), gRightsReport);
    unpackRights(readDefOptionValue(userId, 10, c), gRightsPost);
    unpackRights(readDefOptionValue(userId, 11, c), gRightsReal);
    unpackRights(readDefOptionValue(userId, 18, c), gRightsVozwrat);
    unpackRights(readDefOptionValue(userId, 14, c), gRightsSakaz);
}

void clearScratchTables(db::Connection& c) {
    QStringList tables = {QStringLiteral("tBlockingSprDoc"), QStringLiteral("tOstTMP"), QStringLiteral("tOstBABTMP")};
    const QStringList existing = db::tableNames(c);
    // Working copies of the line tables; production-order lines, purchase-order
    // lines and disassembly lines have none.
    const QStringList noCopy = {QStringLiteral("tPRMDocSakTab"), QStringLiteral("tTabSakPost"),
                                QStringLiteral("tTabDisasPRM")};
    for (int kind = 1; kind <= 14; ++kind) {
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
    tr.commit();
}

int startSession(int userId, db::Connection& c) {
    return static_cast<int>(
        db::insertReturningId(QStringLiteral("INSERT INTO tWorkUser (id_user, HostName, DeviceNUM, date_start) "
                                             "VALUES (:pUserID, :pHostName, :pDeviceNUM, :pNow)"),
                              {{":pUserID", userId},
                               {":pHostName", QSysInfo::machineHostName()},
                               {":pDeviceNUM", QStringLiteral("0")},
                               {":pNow", db::engineNow(c)}},
                              c));
}

void endSession(int sessionId, db::Connection& c) {
    if (sessionId > 0)
        db::exec(QStringLiteral("DELETE FROM tWorkUser WHERE ID=") + QString::number(sessionId), {}, c);
}

void touchSession(int sessionId, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tWorkUser SET date_start=:pNow WHERE ID=") + QString::number(sessionId),
             {{":pNow", db::engineNow(c)}}, c);
}

} // namespace lv::shell
