#include "core/db/admin/ServerRoles.h"

#include "core/db/Query.h"
#include "core/db/ServerNames.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/QueryRoles.h"

#include <libpq-fe.h>

namespace lv::db {

namespace {

// A role's or table's name as the server reads a name: quoted by libpq, so
// that no name can be read as anything else.
QByteArray quoted(Connection& c, const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    char* q = PQescapeIdentifier(serverOf(c)->handle(), utf8.constData(), size_t(utf8.size()));
    if (!q)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Недопустимое имя: %1").arg(name));
    QByteArray out(q);
    PQfreemem(q);
    return out;
}

// Runs a grant that needs more than owning the tables (the database's or
// the schema's owner): done when it can be, else said why.
void tryGrant(Connection& c, const QByteArray& sql, const QString& what, QStringList& notDone) {
    Transaction attempt(c);
    try {
        pgExec(c, sql);
        attempt.commit();
    } catch (const DbError& e) {
        attempt.rollback();
        notDone << what + QStringLiteral(": ") + e.text();
    }
}

} // namespace

bool roleExists(Connection& c, const QString& role) {
    return scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = :pRole"), {{":pRole", role}}, c)
               .toInt() > 0;
}

QStringList queryRolesMade(Connection& c) {
    QStringList made;
    if (!c.isServer())
        return made;
    for (bool changes : {false, true}) {
        const QString role = queryRoleOf(c.location(), changes);
        if (roleExists(c, role))
            made << role;
    }
    return made;
}

namespace {

// Why `role` may not be the programs' role, in a few words (empty: it may):
// a superuser (a workstation's password would open the whole server), or
// one of the query editor's roles (the editor's statements would run with
// every right of the programs).
QString notTheProgramsRole(Connection& c, const QString& role, const ServerRoles& roles) {
    if (role == roles.query || role == roles.queryWrite)
        return QStringLiteral("он назван пользователем редактора запросов");
    const std::optional<QSqlRecord> r = firstRow(
        QStringLiteral(
            "SELECT r.rolsuper AS su, "
            "EXISTS (SELECT 1 FROM pg_roles o WHERE r.rolname IN (o.rolname || '_query', o.rolname || "
            "'_query_write')) AS named, "
            "EXISTS (SELECT 1 FROM pg_db_role_setting s WHERE s.setrole = r.oid AND EXISTS (SELECT 1 FROM "
            "unnest(s.setconfig) c WHERE c LIKE 'temp\\_file\\_limit=%')) AS limited, "
            "EXISTS (SELECT 1 FROM pg_tables t WHERE t.schemaname = current_schema() AND "
            "has_table_privilege(r.oid, format('%I.%I', t.schemaname, t.tablename), 'SELECT')) AND EXISTS (SELECT 1 "
            "FROM pg_tables t WHERE t.schemaname = current_schema() AND t.tablename = ANY (string_to_array(:pHidden, "
            "',')) AND NOT has_table_privilege(r.oid, format('%I.%I', t.schemaname, t.tablename), 'SELECT')) AS "
            "shows "
            "FROM pg_roles r WHERE r.rolname = :pRole"),
        {{":pRole", role}, {":pHidden", roles.hiddenFromQueries.join(QLatin1Char(',')).toLower()}}, c);
    if (!r)
        return {};
    const auto has = [&](const char* what) { return r->value(QLatin1String(what)).toInt() != 0; };
    if (has("su"))
        return QStringLiteral("он суперпользователь сервера");
    if (has("named"))
        return QStringLiteral("его имя — имя пользователя редактора запросов (с _query или _query_write после "
                              "имени пользователя программ)");
    if (has("limited"))
        return QStringLiteral("ему задан предел временных файлов, как пользователю редактора запросов");
    if (has("shows"))
        return QStringLiteral("у него права пользователя редактора запросов: читать таблицы, которые показывает "
                              "редактор, кроме скрытых от него");
    return {};
}

[[noreturn]] void refuseRole(const QString& why) {
    throw DbError(DbError::Kind::Refused, why);
}

} // namespace

void checkServerRoles(Connection& owner, const ServerRoles& roles) {
    Connection& c = owner;
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    const QString programs = roles.programs.isEmpty() ? self : roles.programs;
    const QStringList editors = QStringList{roles.query, roles.queryWrite};
    for (const QString& role : QStringList{programs} + editors)
        if (!role.isEmpty() && !roleExists(c, role))
            refuseRole(QStringLiteral("На сервере нет пользователя %1.\rАдминистратор сервера создает его один "
                                      "раз: createuser %2")
                           .arg(role, shellWord(role)));
    if (!roles.programs.isEmpty()) {
        const QString why = notTheProgramsRole(c, programs, roles);
        if (!why.isEmpty())
            refuseRole(QStringLiteral("Пользователь сервера %1 не может быть пользователем программ: %2.\rВ --user "
                                      "называют пользователя, под которым программы входят на сервер (DBUser в "
                                      "AplConf.ini), а не пользователя редактора запросов.")
                           .arg(programs, why));
    }
    for (const QString& role : editors) {
        if (role.isEmpty())
            continue;
        if (role == programs || role == self || (role == roles.query && role == roles.queryWrite))
            refuseRole(QStringLiteral("Редактор запросов должен работать под своими пользователями сервера: для "
                                      "чтения и для изменения строк по одному, не под пользователем %1.")
                           .arg(role));
        const QStringList wider = widerThanQueryRole(c, role, false);
        if (!wider.isEmpty())
            refuseRole(QStringLiteral("Пользователь сервера %1 не может быть пользователем редактора запросов: у "
                                      "него больше прав, чем нужно редактору (%2).\rЗаведите редактору своего "
                                      "пользователя (createuser %3) без других прав.")
                           .arg(role, wider.join(QStringLiteral("; ")),
                                shellWord(role == roles.query ? programs + QStringLiteral("_query")
                                                              : programs + QStringLiteral("_query_write"))));
    }
}

QStringList grantServerRoles(Connection& owner, const ServerRoles& roles) {
    Connection& c = owner;
    checkServerRoles(c, roles);
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    const QString programs = roles.programs.isEmpty() ? self : roles.programs;
    const QStringList editors = QStringList{roles.query, roles.queryWrite};

    const QByteArray schemaName = quoted(c, scalar(QStringLiteral("SELECT current_schema()"), {}, c).toString());
    const QByteArray dbName = quoted(c, scalar(QStringLiteral("SELECT current_database()"), {}, c).toString());
    QStringList notDone;
    Transaction tr(c);
    // One batch: a database of a hundred tables gets its rights in one
    // round trip.
    QByteArray batch;
    const auto add = [&](const QByteArray& sql) { batch += sql + ";\n"; };
    if (programs != self) {
        const QByteArray p = quoted(c, programs);
        add("REVOKE ALL ON ALL TABLES IN SCHEMA " + schemaName + " FROM " + p);
        add("REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + schemaName + " FROM " + p);
        add("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schemaName + " TO " + p);
        add("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " + schemaName + " TO " + p);
        // A table the owner makes later (a structure upgrade, whichever
        // program runs it) has the programs' rights from the start.
        add("ALTER DEFAULT PRIVILEGES IN SCHEMA " + schemaName + " GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " +
            p);
        add("ALTER DEFAULT PRIVILEGES IN SCHEMA " + schemaName + " GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO " + p);
    }
    // The editor's roles: the shown tables, to read, or to read and change
    // rows of; no ID counter (an insert takes its ID from the column's
    // default, which asks no right of the inserting role).
    QByteArrayList editorRoles;
    for (const QString& role : editors)
        if (!role.isEmpty())
            editorRoles << quoted(c, role);
    if (!editorRoles.isEmpty()) {
        const QByteArray both = editorRoles.join(", ");
        add("REVOKE ALL ON ALL TABLES IN SCHEMA " + schemaName + " FROM " + both);
        add("REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + schemaName + " FROM " + both);
        Query tables(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"), c);
        tables.exec();
        while (tables.next()) {
            const QString t = tables.value(0).toString();
            if (roles.hiddenFromQueries.contains(t, Qt::CaseInsensitive))
                continue;
            const QByteArray table = schemaName + '.' + quoted(c, t);
            if (!roles.query.isEmpty())
                add("GRANT SELECT ON " + table + " TO " + quoted(c, roles.query));
            if (!roles.queryWrite.isEmpty())
                add("GRANT SELECT, INSERT, UPDATE, DELETE ON " + table + " TO " + quoted(c, roles.queryWrite));
        }
    }
    if (!batch.isEmpty())
        pgExec(c, batch);
    for (const QString& role : QStringList{programs == self ? QString() : programs} + editors) {
        if (role.isEmpty())
            continue;
        tryGrant(c, "GRANT USAGE ON SCHEMA " + schemaName + " TO " + quoted(c, role), QStringLiteral("USAGE"), notDone);
        tryGrant(c, "GRANT CONNECT ON DATABASE " + dbName + " TO " + quoted(c, role), QStringLiteral("CONNECT"),
                 notDone);
    }
    // What every role gets by default and none of ours needs: connecting
    // (another shop's roles on the same server, or the editor's roles to a
    // database the editor does not show), temporary tables, and creating in
    // the schema (older servers give it to all).
    tryGrant(c, "REVOKE CONNECT ON DATABASE " + dbName + " FROM PUBLIC", QStringLiteral("CONNECT"), notDone);
    tryGrant(c, "REVOKE TEMPORARY ON DATABASE " + dbName + " FROM PUBLIC", QStringLiteral("TEMPORARY"), notDone);
    tryGrant(c, "REVOKE CREATE ON SCHEMA " + schemaName + " FROM PUBLIC", QStringLiteral("CREATE"), notDone);
    tr.commit();
    return notDone;
}

bool ownsStructure(Connection& c) {
    if (!c.isServer())
        return true;
    const QVariant tables =
        scalar(QStringLiteral("SELECT pg_has_role(tableowner, 'USAGE') FROM pg_tables WHERE schemaname = "
                              "current_schema() AND tablename = 'tparapl'"),
               {}, c);
    if (tables.isValid())
        return tables.toInt() != 0;
    return scalar(QStringLiteral("SELECT pg_has_role(datdba, 'USAGE') FROM pg_database WHERE datname = "
                                 "current_database()"),
                  {}, c)
               .toInt() != 0;
}

} // namespace lv::db
