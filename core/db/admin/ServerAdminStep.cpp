#include "core/db/admin/ServerAdminStep.h"

#include "core/db/Query.h"
#include "core/db/ServerNames.h"
#include "core/db/admin/ServerRoles.h"
#include "core/db/pg/ServerFunctions.h"

namespace lv::db {

namespace {

QString textList(const QStringList& texts) {
    QStringList quoted;
    for (const QString& t : texts)
        quoted << sqlLiteral(t);
    return quoted.join(QStringLiteral(", "));
}

// The loop that gives the functions named (every overload, whatever the
// server's version calls them with) to `roles`, or takes them from them
// ("PUBLIC": everyone). The roles' names stand only as literals that
// format() quotes as names on the server.
QString functionRights(bool grant, const QStringList& names, const QStringList& roles) {
    QStringList targets, values;
    for (const QString& role : roles) {
        if (role == QLatin1String("PUBLIC")) {
            targets << role;
        } else if (!role.isEmpty() && !values.contains(sqlLiteral(role))) {
            targets << QStringLiteral("%I");
            values << sqlLiteral(role);
        }
    }
    return QStringLiteral("  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p WHERE p.pronamespace = "
                          "'pg_catalog'::regnamespace\n      AND p.proname IN (%1) LOOP\n"
                          "    EXECUTE format('%2 EXECUTE ON FUNCTION %s %3 %4', f%5);\n  END LOOP;\n")
        .arg(textList(names), grant ? QLatin1String("GRANT") : QLatin1String("REVOKE"),
             grant ? QLatin1String("TO") : QLatin1String("FROM"), targets.join(QStringLiteral(", ")),
             values.isEmpty() ? QString() : QStringLiteral(", ") + values.join(QStringLiteral(", ")));
}

// The functions the programs call that `role` may not run, by name.
QString closedToProgramsCall(Connection& c, const QString& role) {
    return scalar(QStringLiteral("SELECT string_agg(DISTINCT p.proname, ', ' ORDER BY p.proname) FROM pg_proc p "
                                 "WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.proname = ANY "
                                 "(string_to_array(:pList, ',')) AND NOT has_function_privilege(:pRole, p.oid, "
                                 "'EXECUTE')"),
                  {{":pList", serverFunctionsTheProgramsKeep().join(QLatin1Char(','))}, {":pRole", role}}, c)
        .toString();
}

const QString kWhyTheProgramsKeep =
    QStringLiteral("без них копия базы из «Сервис» (pg_dump) и восстановление из нее (pg_restore) не работают, а "
                   "сеанс программы, оборванный сетью, держит запись в базу %1, пока сервер сам не заметит обрыв.");

} // namespace

QString adminStepSql(const QString& programs, const QString& owner, const QString& query, const QString& queryWrite) {
    QStringList named;
    for (const QString& role : {programs, owner, query, queryWrite})
        if (!role.isEmpty() && !named.contains(role))
            named << role;
    // Taken from everyone, and from these roles by name: an earlier step gave
    // the programs' roles the locks they took as functions before they had a
    // table of their own, and the editor's write role the write lock. The
    // names stand only as literals and quoted names, and the body's quotes
    // are made of a tag no name holds: no name ends what encloses it. A role
    // the server does not have stops the step before it changes anything.
    const QString body =
        QStringLiteral(
            "\nDECLARE f regprocedure; r text;\nBEGIN\n  FOREACH r IN ARRAY ARRAY[%1]::text[] LOOP\n"
            "    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN\n"
            "      RAISE EXCEPTION 'На сервере нет пользователя %: создайте его (createuser) и выполните шаг "
            "снова', r;\n    END IF;\n  END LOOP;\n")
            .arg(textList(named)) +
        functionRights(false, withdrawnServerFunctions(),
                       {QStringLiteral("PUBLIC"), programs, owner, query, queryWrite}) +
        functionRights(true, serverFunctionsTheProgramsKeep(), {programs, owner}) + QStringLiteral("END\n");
    QString sql = QStringLiteral("-- The server administrator's step for a shop's database, run as the server's "
                                 "superuser\n-- in the database, stopping at the first error (psql -v "
                                 "ON_ERROR_STOP=1 -d DATABASE < FILE);\n-- again in a database restored from a "
                                 "backup.\nSET standard_conforming_strings = on;\nBEGIN;\nDO ") +
                  dollarQuoted(body) + QStringLiteral(";\n");
    for (const QString& role : {query, queryWrite})
        if (!role.isEmpty())
            sql += QStringLiteral("ALTER ROLE %1 SET temp_file_limit = '%2';\n")
                       .arg(sqlIdentifier(role), QLatin1String(kEditorTempFileLimit));
    return sql + QStringLiteral("COMMIT;\n");
}

QStringList adminStepMissing(Connection& c, const QString& programs, const QStringList& editorRoles,
                             bool editorDatabase) {
    QStringList missing;
    const QString database = scalar(QStringLiteral("SELECT current_database()"), {}, c).toString();
    const QString functions = withdrawnServerFunctions().join(QLatin1Char(','));
    for (const QString& role : editorRoles) {
        // A role not made yet is said by whoever names it; it has nothing
        // here to miss.
        if (role.isEmpty() || !roleExists(c, role))
            continue;
        const bool connects = scalar(QStringLiteral("SELECT has_database_privilege(:pRole, current_database(), "
                                                    "'CONNECT')"),
                                     {{":pRole", role}}, c)
                                  .toInt() != 0;
        if (!connects)
            continue;
        const QString open =
            scalar(QStringLiteral("SELECT string_agg(DISTINCT p.proname, ', ' ORDER BY p.proname) FROM pg_proc p "
                                  "WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.proname = ANY "
                                  "(string_to_array(:pList, ',')) AND has_function_privilege(:pRole, p.oid, "
                                  "'EXECUTE')"),
                   {{":pList", functions}, {":pRole", role}}, c)
                .toString();
        if (!open.isEmpty())
            missing << QStringLiteral("пользователю сервера %1 открыты функции сервера в базе %2: %3.")
                           .arg(role, database, open);
        if (!editorDatabase)
            continue;
        const QString limit =
            scalar(QStringLiteral(
                       "SELECT COALESCE((SELECT substring(s.c FROM 'temp_file_limit=(.*)') FROM (SELECT "
                       "unnest(setconfig) AS c, setrole, setdatabase FROM pg_db_role_setting) s, pg_roles r, "
                       "pg_database d WHERE r.rolname = :pRole AND d.datname = current_database() AND s.c LIKE "
                       "'temp\\_file\\_limit=%' AND ((s.setrole = r.oid AND s.setdatabase IN (d.oid, 0)) OR "
                       "(s.setrole = 0 AND s.setdatabase = d.oid)) ORDER BY s.setrole = 0, s.setdatabase = 0 "
                       "LIMIT 1), (SELECT setting FROM pg_settings WHERE name = 'temp_file_limit' AND source IN "
                       "('configuration file', 'command line', 'environment variable')), '-1')"),
                   {{":pRole", role}}, c)
                .toString();
        if (limit.trimmed() == QLatin1String("-1"))
            missing << QStringLiteral("пользователю сервера %1 не задан предел временных файлов (temp_file_limit): "
                                      "один его запрос может заполнить диск сервера.")
                           .arg(role);
    }
    if (!programs.isEmpty() && roleExists(c, programs)) {
        const QString closed = closedToProgramsCall(c, programs);
        if (!closed.isEmpty())
            missing << QStringLiteral("пользователю программ %1 закрыто то, что вызывают программы: %2; ")
                               .arg(programs, closed) +
                           kWhyTheProgramsKeep.arg(database);
    }
    return missing;
}

QStringList ownersStepMissing(Connection& c) {
    const QString self = scalar(QStringLiteral("SELECT current_user"), {}, c).toString();
    const QString closed = closedToProgramsCall(c, self);
    if (closed.isEmpty())
        return {};
    return {QStringLiteral("владельцу базы %1 закрыто то, что вызывает LorvaneDb: %2; ").arg(self, closed) +
            kWhyTheProgramsKeep.arg(scalar(QStringLiteral("SELECT current_database()"), {}, c).toString())};
}

} // namespace lv::db
