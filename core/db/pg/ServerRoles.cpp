/*
 * Works out which server roles the programs and the query editor log in as, gives those roles
 * their rights, checks that an editor's role has no more than it needs, and turns the server's
 * refusals into text for the user. Role names are derived from a Location, with the editor's names
 * built on the login role unless set explicitly. grantServerRoles() runs on the owner's connection
 * and checks every role before it changes anything. widerThanQueryRole() serves both that step,
 * where table rights are about to be replaced, and refuseWiderQueryRole(), where the rights in
 * force count too.
 */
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
    // libpq needs the connection to know the encoding, and returns the name with its quotes in
    // memory of its own. The result is copied before PQfreemem releases it; a null result becomes
    // a DbError.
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
    // After an error PostgreSQL refuses further statements until a rollback, so each grant gets an
    // attempt of its own and one refusal does not stop those that follow. The refusal is kept as
    // "CONNECT: " and the server's text.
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

// The name is compared exactly, case included: "Shop" and "shop" are two roles. count(*) gives a
// row even when nothing matches.
bool roleExists(Connection& c, const QString& role) {
    return scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = :pRole"), {{":pRole", role}}, c)
               .toInt() > 0;
}

// Lists the reading role before the changing one, leaving out any that does not exist. A database
// that is not on a server has no roles and is not queried.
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

// Follows the order libpq itself uses when no user is given: PGUSER, then the system account of
// the effective user. An empty result means that none of them gave a name.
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

// A name set in the location wins; otherwise the login role "shop" gives "shop_query" for reading
// and "shop_query_write" for changes.
QString queryRoleOf(const Location& where, bool changes) {
    const QString& named = changes ? where.queryWriteUser : where.queryUser;
    if (!named.isEmpty())
        return named;
    return loginRoleOf(where) + (changes ? QStringLiteral("_query_write") : QStringLiteral("_query"));
}

// Expects the programs' location, not one this function returned: the result has the editor's role
// as its user, and deriving from it again would give "shop_query_query". Everything but the three
// user fields is copied as it is.
Location queryLocationOf(const Location& where, bool changes) {
    Location l = where;
    l.user = queryRoleOf(where, changes);
    l.queryUser.clear();
    l.queryWriteUser.clear();
    return l;
}

// Can be run again: rights on tables and counters are first revoked and then granted anew, so they
// end up as `roles` says whatever they were. Returns the grants the server refused to this
// connection; a missing or unsuitable role throws before anything is changed.
QStringList grantServerRoles(Connection& owner, const ServerRoles& roles) {
    Connection& c = owner;
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    // Without a separate programs' role the programs work as the owner, who needs no grants on its
    // own tables.
    const QString programs = roles.programs.isEmpty() ? self : roles.programs;
    const QStringList editors = QStringList{roles.query, roles.queryWrite};
    for (const QString& role : QStringList{programs} + editors)
        if (!role.isEmpty() && !roleExists(c, role))
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("На сервере нет пользователя %1.\rАдминистратор сервера создает его один "
                                         "раз: createuser %1")
                              .arg(role));
    for (const QString& role : editors) {
        if (role.isEmpty())
            continue;
        // The revokes below would strip the programs or the owner if an editor shared their role,
        // and one role for both editors would let the reading one change rows.
        if (role == programs || role == self || (role == roles.query && role == roles.queryWrite))
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("Редактор запросов должен работать под своими пользователями сервера: для "
                                         "чтения и для изменения строк по одному, не под пользователем %1.")
                              .arg(role));
        // Only the role itself is judged here (attributes, memberships, ownership), as revoking
        // table rights cannot take those away. Its present table rights are ignored because the
        // batch below replaces them.
        const QStringList wider = widerThanQueryRole(c, role, false);
        if (!wider.isEmpty())
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("Пользователь сервера %1 не может быть пользователем редактора запросов: у "
                                         "него больше прав, чем нужно редактору (%2).\rЗаведите редактору своего "
                                         "пользователя (createuser %3) без других прав.")
                              .arg(role, wider.join(QStringLiteral("; ")),
                                   role == roles.query ? programs + QStringLiteral("_query")
                                                       : programs + QStringLiteral("_query_write")));
    }

    // Everything here concerns the connection's current schema and database, so the owner must be
    // connected to the shop's own.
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
        // Revoking first removes what the grants do not name, such as TRUNCATE. Both are sent in
        // one transaction, so other sessions do not see the programs without rights in between.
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
        // This also closes tables that have become hidden since the last run, because the loop
        // below merely skips them. The editor's roles get no default privileges here, so a table
        // made later needs another run before they can read it.
        add("REVOKE ALL ON ALL TABLES IN SCHEMA " + schemaName + " FROM " + both);
        add("REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + schemaName + " FROM " + both);
        Query tables(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"), c);
        tables.exec();
        while (tables.next()) {
            const QString t = tables.value(0).toString();
            // Hidden names match in any case, so "TParapl" in the list hides the table tparapl.
            if (roles.hiddenFromQueries.contains(t, Qt::CaseInsensitive))
                continue;
            const QByteArray table = schemaName + '.' + quoted(c, t);
            // For the role shop_query and the table tparapl in the schema public this adds GRANT
            // SELECT ON "public"."tparapl" TO "shop_query".
            if (!roles.query.isEmpty())
                add("GRANT SELECT ON " + table + " TO " + quoted(c, roles.query));
            if (!roles.queryWrite.isEmpty())
                add("GRANT SELECT, INSERT, UPDATE, DELETE ON " + table + " TO " + quoted(c, roles.queryWrite));
        }
    }
    // The batch is empty when the programs work as the owner and no editor's role is given; the
    // revokes from PUBLIC below are still tried.
    if (!batch.isEmpty())
        pgExec(c, batch);
    for (const QString& role : QStringList{programs == self ? QString() : programs} + editors) {
        if (role.isEmpty())
            continue;
        // Schema and database rights are given to each role by name, because the revokes below
        // take away what it had through PUBLIC. Table rights are of no use without USAGE on the
        // schema.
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
    // The batch and the grants that succeeded take effect together here; a refused grant does not
    // undo the others.
    tr.commit();
    return notDone;
}

// Whether this connection may change the structure, judged by the owner of one table. pg_has_role
// with USAGE also accepts a member that inherits the owner's rights, so the user need not be the
// owner itself.
bool ownsStructure(Connection& c) {
    if (!c.isServer())
        return true;
    const QVariant tables =
        scalar(QStringLiteral("SELECT pg_has_role(tableowner, 'USAGE') FROM pg_tables WHERE schemaname = "
                              "current_schema() AND tablename = 'tparapl'"),
               {}, c);
    // No row means that the table does not exist yet, as in a new database; then the owner of the
    // database decides.
    if (tables.isValid())
        return tables.toInt() != 0;
    return scalar(QStringLiteral("SELECT pg_has_role(datdba, 'USAGE') FROM pg_database WHERE datname = "
                                 "current_database()"),
                  {}, c)
               .toInt() != 0;
}

// Returns the reasons why a role is too wide for the editor, worded for the user; empty means none
// was found. With `rights` false only what the role is counts, with true also what it may do in
// the current schema. `changes` says that the role is meant to change rows.
QStringList widerThanQueryRole(Connection& c, const QString& role, bool rights, const QStringList& hiddenTables,
                               bool changes) {
    // The has_..._privilege functions report effective rights, including those that come through
    // PUBLIC or a membership, and a list such as 'INSERT, UPDATE, DELETE' is true if any one is
    // held. The CASE makes sure that has_sequence_privilege is asked about sequences alone, since
    // it raises an error for other relations and the order of AND conditions is not fixed. Hidden
    // names travel as one lower-case list, so they must hold no comma and match lower-case table
    // names.
    const std::optional<QSqlRecord> r = firstRow(
        QStringLiteral(
            "SELECT r.rolsuper AS su, r.rolcreaterole OR r.rolcreatedb OR r.rolbypassrls OR r.rolreplication AS maker, "
            "EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid) AS member, "
            "EXISTS (SELECT 1 FROM pg_tables t WHERE t.schemaname = current_schema() AND "
            "pg_has_role(r.oid, t.tableowner, 'USAGE')) AS owner, "
            "EXISTS (SELECT 1 FROM pg_database d WHERE d.datname = current_database() AND "
            "pg_has_role(r.oid, d.datdba, 'USAGE')) AS dbowner, "
            "has_schema_privilege(r.oid, current_schema(), 'CREATE') AS creates, "
            "(SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
            "c.relnamespace WHERE n.nspname = current_schema() AND c.relname = ANY (string_to_array(:pHidden, ',')) "
            "AND has_table_privilege(r.oid, c.oid, 'SELECT, INSERT, UPDATE, DELETE')) AS hidden, "
            "EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND CASE WHEN c.relkind = 'S' THEN has_sequence_privilege(r.oid, c.oid, 'USAGE, UPDATE') "
            "END) AS "
            "counters, "
            "EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND c.relkind IN ('r', 'p') AND has_table_privilege(r.oid, c.oid, 'TRUNCATE')) AS "
            "empties, "
            "EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND c.relkind IN ('r', 'p') AND has_table_privilege(r.oid, c.oid, 'INSERT, UPDATE, "
            "DELETE')) AS writes "
            "FROM pg_roles r WHERE r.rolname = :pRole"),
        {{":pHidden", hiddenTables.join(QLatin1Char(',')).toLower()}, {":pRole", role}}, c);
    QStringList wider;
    // An unknown role gives an empty list too, so a caller that needs the role to exist must ask
    // roleExists() first, as grantServerRoles() does.
    if (!r)
        return wider;
    // For the yes or no columns; a null counts as no. "hidden" is read apart because it holds
    // table names.
    const auto has = [&](const char* what) { return r->value(QLatin1String(what)).toInt() != 0; };
    if (has("su"))
        wider << QStringLiteral("суперпользователь");
    if (has("maker"))
        wider << QStringLiteral("создает пользователей или базы данных");
    if (has("member"))
        wider << QStringLiteral("входит в другие роли");
    if (has("owner") || has("dbowner"))
        wider << QStringLiteral("владеет базой данных или ее таблицами");
    if (!rights)
        return wider;
    if (has("creates"))
        wider << QStringLiteral("может создавать таблицы");
    if (!r->value(QStringLiteral("hidden")).toString().isEmpty())
        wider << QStringLiteral("читает таблицы %1").arg(r->value(QStringLiteral("hidden")).toString());
    if (has("counters"))
        wider << QStringLiteral("может сдвигать счетчики ID");
    if (has("empties"))
        wider << QStringLiteral("может очищать таблицы");
    // INSERT, UPDATE and DELETE are what the changing role is for, so they count against the
    // reading role alone.
    if (!changes && has("writes"))
        wider << QStringLiteral("может изменять строки таблиц");
    return wider;
}

// Must be called on the editor's own connection, since it judges current_user. It checks the
// rights in force, so a right granted by hand after grantServerRoles() is found here.
void refuseWiderQueryRole(Connection& c, const QStringList& hiddenTables, bool changes) {
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    const QStringList wider = widerThanQueryRole(c, self, true, hiddenTables, changes);
    if (wider.isEmpty())
        return;
    throw DbError(DbError::Kind::Refused,
                  QStringLiteral("Редактор запросов не работает под пользователем сервера %1: у него больше прав, "
                                 "чем нужно редактору (%2).\rАдминистратор сервера оставляет ему только права, "
                                 "которые назначает команда LorvaneDb grant.")
                      .arg(self, wider.join(QStringLiteral("; "))));
}

QString readOnlyRefusalText() {
    return QStringLiteral("Запросу не разрешено изменять данные.");
}

// Recognizes the English wording of the server's messages, so a session with translated messages
// gets them back unchanged. `where` should be the location the statement ran under, because its
// login role is named in the answers.
QString serverRefusalText(const QString& serverText, const Location& where) {
    // "permission denied for table tparapl" gives the kind "table" and the name "tparapl". Kinds
    // without a text of their own below (table, relation, view, column) share the last one.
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
    // The name and its quotes are optional: 'permission denied to set role "shop"' captures
    // "shop", while the refusal of a session authorization may name nobody and then gets no
    // brackets in the answer.
    static const QRegularExpression setDenied(
        QStringLiteral("permission denied to set (role|parameter|session authorization) ?\"?([^\"\\s]*)\"?"));
    const QRegularExpressionMatch set = setDenied.match(serverText);
    if (set.hasMatch()) {
        if (set.captured(1) == QLatin1String("parameter"))
            return QStringLiteral("Пользователю сервера %1 не разрешено менять параметр сервера %2.")
                .arg(loginRoleOf(where), set.captured(2));
        return QStringLiteral("Пользователю сервера %1 не разрешено действовать от имени другого пользователя "
                              "сервера%2.")
            .arg(loginRoleOf(where),
                 set.captured(2).isEmpty() ? QString() : QStringLiteral(" (%1)").arg(set.captured(2)));
    }
    static const QRegularExpression tempLimit(
        QStringLiteral("temporary file size exceeds temp_file_limit \\((\\d+)kB\\)"));
    const QRegularExpressionMatch temp = tempLimit.match(serverText);
    if (temp.hasMatch()) {
        const qint64 kb = temp.captured(1).toLongLong();
        // A limit of 1GB is reported as 1048576kB, which divides evenly and is shown as 1024 МБ;
        // 1500kB does not and stays 1500 КБ.
        return QStringLiteral("Запрос прерван: его временные файлы на сервере превысили предел, заданный "
                              "администратором (temp_file_limit, %1). Сузьте запрос: отберите меньше строк или "
                              "сортируйте меньше.")
            .arg(kb % 1024 == 0 ? QStringLiteral("%1 МБ").arg(kb / 1024) : QStringLiteral("%1 КБ").arg(kb));
    }
    if (serverText.contains(QLatin1String("read-only transaction")))
        return readOnlyRefusalText();
    // Compared whole, unlike the checks around it, so that a longer message that merely contains
    // this word is not taken for the user's own interruption.
    if (serverText.trimmed() == QLatin1String("interrupted"))
        return QStringLiteral("Запрос прерван пользователем.");
    if (serverText.contains(QLatin1String("statement timeout")))
        return QStringLiteral("Запрос выполнялся дольше отведенного ему времени и прерван.");
    // What no pattern recognizes goes to the user in the server's own words.
    return serverText;
}

} // namespace lv::db
