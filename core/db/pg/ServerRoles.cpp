#include "core/db/pg/ServerRoles.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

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

bool queryRoleMade(Connection& c) {
    return c.isServer() && roleExists(c, queryRoleOf(c.location()));
}

QString loginRoleOf(const Location& where) {
    if (!where.user.isEmpty())
        return where.user;
    const QByteArray env = qgetenv("PGUSER");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QString queryRoleOf(const Location& where) {
    if (!where.queryUser.isEmpty())
        return where.queryUser;
    return loginRoleOf(where) + QStringLiteral("_query");
}

Location queryLocationOf(const Location& where) {
    Location l = where;
    l.user = queryRoleOf(where);
    l.queryUser.clear();
    return l;
}

QStringList grantServerRoles(Connection& owner, const ServerRoles& roles) {
    Connection& c = owner;
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    const QString programs = roles.programs.isEmpty() ? self : roles.programs;
    for (const QString& role : {programs, roles.query})
        if (!role.isEmpty() && !roleExists(c, role))
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("На сервере нет пользователя %1.\rАдминистратор сервера создает его один "
                                         "раз: createuser %1")
                              .arg(role));
    if (!roles.query.isEmpty() && (roles.query == programs || roles.query == self))
        throw DbError(DbError::Kind::Refused,
                      QStringLiteral("Редактор запросов должен работать под своим пользователем сервера, не под "
                                     "пользователем %1.")
                          .arg(roles.query));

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
    if (!roles.query.isEmpty()) {
        const QByteArray q = quoted(c, roles.query);
        add("REVOKE ALL ON ALL TABLES IN SCHEMA " + schemaName + " FROM " + q);
        add("REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + schemaName + " FROM " + q);
        // Each shown table, and its ID counter, which gives a new row its ID;
        // moving a counter (setval) needs a right the role does not get.
        Query counters(QStringLiteral("SELECT t.tablename, n.nspname, s.relname FROM pg_tables t LEFT JOIN pg_class s "
                                      "ON s.oid = pg_get_serial_sequence(quote_ident(t.schemaname) || '.' || "
                                      "quote_ident(t.tablename), 'id')::regclass LEFT JOIN pg_namespace n ON n.oid = "
                                      "s.relnamespace WHERE t.schemaname = current_schema()"),
                       c);
        counters.exec();
        while (counters.next()) {
            const QString t = counters.value(0).toString();
            if (roles.hiddenFromQueries.contains(t, Qt::CaseInsensitive))
                continue;
            add("GRANT SELECT, INSERT, UPDATE, DELETE ON " + schemaName + '.' + quoted(c, t) + " TO " + q);
            if (!counters.value(2).toString().isEmpty())
                add("GRANT USAGE ON SEQUENCE " + quoted(c, counters.value(1).toString()) + '.' +
                    quoted(c, counters.value(2).toString()) + " TO " + q);
        }
    }
    if (!batch.isEmpty())
        pgExec(c, batch);
    for (const QString& role : {programs == self ? QString() : programs, roles.query}) {
        if (role.isEmpty())
            continue;
        tryGrant(c, "GRANT USAGE ON SCHEMA " + schemaName + " TO " + quoted(c, role), QStringLiteral("USAGE"), notDone);
        tryGrant(c, "GRANT CONNECT ON DATABASE " + dbName + " TO " + quoted(c, role), QStringLiteral("CONNECT"),
                 notDone);
    }
    // What every role gets by default and none of ours needs: temporary
    // tables, and creating in the schema (older servers give it to all).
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

void refuseWiderQueryRole(Connection& c, const QStringList& hiddenTables) {
    const std::optional<QSqlRecord> r = firstRow(
        QStringLiteral(
            "SELECT r.rolsuper AS su, r.rolcreaterole OR r.rolcreatedb OR r.rolbypassrls OR r.rolreplication AS maker, "
            "EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid) AS member, "
            "EXISTS (SELECT 1 FROM pg_tables t WHERE t.schemaname = current_schema() AND "
            "pg_has_role(t.tableowner, 'USAGE')) AS owner, "
            "EXISTS (SELECT 1 FROM pg_database d WHERE d.datname = current_database() AND "
            "pg_has_role(d.datdba, 'USAGE')) AS dbowner, "
            "has_schema_privilege(current_schema(), 'CREATE') AS creates, "
            "(SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
            "c.relnamespace WHERE n.nspname = current_schema() AND c.relname = ANY (string_to_array(:pHidden, ',')) "
            "AND has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE')) AS hidden "
            "FROM pg_roles r WHERE r.rolname = current_user"),
        {{":pHidden", hiddenTables.join(QLatin1Char(',')).toLower()}}, c);
    if (!r)
        return;
    QStringList wider;
    if (r->value(QStringLiteral("su")).toInt())
        wider << QStringLiteral("суперпользователь");
    if (r->value(QStringLiteral("maker")).toInt())
        wider << QStringLiteral("создает пользователей или базы данных");
    if (r->value(QStringLiteral("member")).toInt())
        wider << QStringLiteral("входит в другие роли");
    if (r->value(QStringLiteral("owner")).toInt() || r->value(QStringLiteral("dbowner")).toInt())
        wider << QStringLiteral("владеет базой данных или ее таблицами");
    if (r->value(QStringLiteral("creates")).toInt())
        wider << QStringLiteral("может создавать таблицы");
    if (!r->value(QStringLiteral("hidden")).toString().isEmpty())
        wider << QStringLiteral("читает таблицы %1").arg(r->value(QStringLiteral("hidden")).toString());
    if (wider.isEmpty())
        return;
    throw DbError(DbError::Kind::Refused,
                  QStringLiteral("Редактор запросов не работает под пользователем сервера %1: у него больше прав, "
                                 "чем нужно редактору (%2).\rАдминистратор сервера оставляет ему только права, "
                                 "которые назначает команда LorvaneDb grant.")
                      .arg(loginRoleOf(c.location()), wider.join(QStringLiteral("; "))));
}

QString serverRefusalText(const QString& serverText, const Location& where) {
    static const QRegularExpression denied(QStringLiteral("permission denied for (table|relation|sequence|function|"
                                                          "schema|view|column) ([^\\s]+)"));
    const QRegularExpressionMatch m = denied.match(serverText);
    if (m.hasMatch()) {
        const QString kind = m.captured(1);
        const QString name = m.captured(2);
        if (kind == QLatin1String("sequence"))
            return QStringLiteral("Запрос не может менять счетчик ID %1 и задавать ID новой строки: ID дает "
                                  "новой строке сервер.")
                .arg(name);
        if (kind == QLatin1String("function"))
            return QStringLiteral("Функция %1 редактору запросов недоступна.").arg(name);
        if (kind == QLatin1String("schema"))
            return QStringLiteral("Схема %1 редактору запросов недоступна.").arg(name);
        return QStringLiteral("Таблица %1 редактору запросов недоступна: у пользователя сервера %2 нет на нее "
                              "права.\rТаблицы программы администратор открывает редактору командой LorvaneDb grant.")
            .arg(name, loginRoleOf(where));
    }
    if (serverText.contains(QLatin1String("read-only transaction")))
        return QStringLiteral("Запросу не разрешено изменять данные.");
    if (serverText.trimmed() == QLatin1String("interrupted"))
        return QStringLiteral("Запрос прерван пользователем.");
    if (serverText.contains(QLatin1String("statement timeout")))
        return QStringLiteral("Запрос выполнялся дольше отведенного ему времени и прерван.");
    return serverText;
}

} // namespace lv::db
