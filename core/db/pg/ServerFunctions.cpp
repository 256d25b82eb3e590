// The functions of the server that every session may run, and what of them
// reaches an editor's session.
#include "core/db/pg/ServerFunctions.h"

#include "core/db/Query.h"

#include <algorithm>

namespace lv::db {

namespace {

// Every session may run these; they write, signal, lock or fill the disk.
const QStringList kLargeObjects = {
    QStringLiteral("lo_creat"),      QStringLiteral("lo_create"), QStringLiteral("lo_from_bytea"),
    QStringLiteral("lo_open"),       QStringLiteral("lo_close"),  QStringLiteral("loread"),
    QStringLiteral("lowrite"),       QStringLiteral("lo_lseek"),  QStringLiteral("lo_lseek64"),
    QStringLiteral("lo_tell"),       QStringLiteral("lo_tell64"), QStringLiteral("lo_truncate"),
    QStringLiteral("lo_truncate64"), QStringLiteral("lo_unlink"), QStringLiteral("lo_get"),
    QStringLiteral("lo_put")};
const QStringList kSignals = {QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_terminate_backend")};
const QStringList kAdvisory = {QStringLiteral("pg_advisory_lock"),
                               QStringLiteral("pg_advisory_lock_shared"),
                               QStringLiteral("pg_advisory_unlock"),
                               QStringLiteral("pg_advisory_unlock_shared"),
                               QStringLiteral("pg_advisory_unlock_all"),
                               QStringLiteral("pg_advisory_xact_lock"),
                               QStringLiteral("pg_advisory_xact_lock_shared"),
                               QStringLiteral("pg_try_advisory_lock"),
                               QStringLiteral("pg_try_advisory_lock_shared"),
                               QStringLiteral("pg_try_advisory_xact_lock"),
                               QStringLiteral("pg_try_advisory_xact_lock_shared")};
const QStringList kMessages = {QStringLiteral("pg_notify"), QStringLiteral("pg_logical_emit_message")};

} // namespace

const QStringList& withdrawnServerFunctions() {
    static const QStringList all = kLargeObjects + kSignals + kAdvisory + kMessages;
    return all;
}

QString sessionTempFileLimit(Connection& c) {
    return scalar(QStringLiteral("SELECT current_setting('temp_file_limit')"), {}, c).toString();
}

QStringList reachableServerFunctions(Connection& c) {
    const QString open =
        scalar(QStringLiteral("SELECT string_agg(DISTINCT p.proname, ',' ORDER BY p.proname) FROM pg_proc p WHERE "
                              "p.pronamespace = 'pg_catalog'::regnamespace AND p.proname = ANY "
                              "(string_to_array(:pList, ',')) AND has_function_privilege(p.oid, 'EXECUTE')"),
               {{":pList", withdrawnServerFunctions().join(QLatin1Char(','))}}, c)
            .toString();
    return open.isEmpty() ? QStringList() : open.split(QLatin1Char(','));
}

QString serverReachText(const QStringList& functions) {
    const auto any = [&](const QStringList& kind) {
        return std::any_of(kind.begin(), kind.end(), [&](const QString& f) { return functions.contains(f); });
    };
    QStringList can;
    if (any(kLargeObjects))
        can << QStringLiteral("создавать на сервере большие объекты, занимая его диск");
    if (any(kSignals))
        can << QStringLiteral("прерывать и завершать сеансы других пользователей редактора");
    if (any(kAdvisory))
        can << QStringLiteral("занимать рекомендательные блокировки (записи программ они не задерживают)");
    if (any(kMessages))
        can << QStringLiteral("посылать уведомления и писать сообщения в журнал сервера");
    if (can.isEmpty())
        return {};
    return QStringLiteral("Администратор сервера не закрыл редактору функции сервера, открытые всем (%1). Запросы с "
                          "ними отклоняет только проверка самого редактора; сервер позволил бы: %2.")
        .arg(functions.join(QStringLiteral(", ")), can.join(QStringLiteral("; ")));
}

} // namespace lv::db
