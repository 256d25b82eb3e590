// Statements typed by a user, on a server. The server itself bounds them: they
// run as a role of their own that may read (and, for a user with the right,
// change) the rows of the tables the editor shows and nothing else, whose
// session starts read-only unless changes are allowed and with the statement
// time limit, and whose session is reset after every statement (settings,
// advisory locks, prepared statements, temporary tables), so nothing a
// statement did outlives it. The checks here come first, for a clear message:
// the statement's words, and the tables of its plan.
#include "core/db/Query.h"
#include "core/db/StatementGuardState.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgStatement.h"
#include "core/db/pg/QueryRoles.h"
#include "core/db/pg/ServerFunctions.h"
#include "core/db/pg/ServerLexer.h"
#include "core/db/pg/ServerWing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <libpq-fe.h>

namespace lv::db {

namespace {

const QStringList kRowVerbs = {QStringLiteral("SELECT"), QStringLiteral("WITH"),   QStringLiteral("VALUES"),
                               QStringLiteral("TABLE"),  QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                               QStringLiteral("DELETE")};
const QStringList kStructureVerbs = {QStringLiteral("CREATE"),   QStringLiteral("ALTER"),    QStringLiteral("DROP"),
                                     QStringLiteral("TRUNCATE"), QStringLiteral("COMMENT"),  QStringLiteral("REINDEX"),
                                     QStringLiteral("CLUSTER"),  QStringLiteral("REFRESH"),  QStringLiteral("GRANT"),
                                     QStringLiteral("REVOKE"),   QStringLiteral("SECURITY"), QStringLiteral("IMPORT"),
                                     QStringLiteral("VACUUM"),   QStringLiteral("ANALYZE"),  QStringLiteral("ANALYSE")};

[[noreturn]] void refuse(GuardedConnection::State* s, bool structure, const QString& why, const QString& sql) {
    if (structure)
        s->structureTouched = true;
    throw DbError(DbError::Kind::Statement, QStringLiteral("not authorized: ") + why, sql);
}

// A word of a statement, as the server reads it: outside texts and comments,
// a quoted name taken as the name (U&"..." with its escapes decoded), each
// with the depth of parentheses it stands at and whether a call's "(" follows
// it (comments between the two are nothing).
struct Word {
    QString text; // upper case
    int depth;
    bool call;
};

std::vector<Word> wordsOf(const QString& sql) {
    using pglex::Kind;
    const std::vector<pglex::Token> all = pglex::tokens(sql);
    const auto significant = [&](size_t k) {
        while (k < all.size() && (all[k].kind == Kind::Space || all[k].kind == Kind::Comment))
            ++k;
        return k;
    };
    const auto textOf = [&](size_t k) { return sql.mid(all[k].from, all[k].to - all[k].from); };
    std::vector<Word> out;
    int depth = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        const pglex::Token& t = all[k];
        if (t.kind == Kind::Punct) {
            if (sql[t.from] == QLatin1Char('('))
                ++depth;
            else if (sql[t.from] == QLatin1Char(')'))
                --depth;
            continue;
        }
        if (t.kind != Kind::Word && t.kind != Kind::QuotedName)
            continue;
        const QString word = t.kind == Kind::Word ? textOf(k) : pglex::quotedName(sql, all, k);
        size_t next = significant(k + 1);
        // A U&"..." name's UESCAPE 'c' stands between it and its "(".
        if (t.kind == Kind::QuotedName && next < all.size() && all[next].kind == Kind::Word &&
            textOf(next).compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) == 0) {
            const size_t escape = significant(next + 1);
            if (escape < all.size() && all[escape].kind == Kind::Text)
                next = significant(escape + 1);
        }
        const bool call = next < all.size() && all[next].kind == Kind::Punct && sql[all[next].from] == QLatin1Char('(');
        out.push_back({word.toUpper(), depth, call});
    }
    return out;
}

// Functions that reach past the rows: the server's files, settings and
// sessions, large objects, the ID counters (the server's own, as SQLite's
// sqlite_sequence is), and those that run a query given as text (its tables
// are in no plan). The role the statements run as is refused most of them
// by the server anyway; this names them first.
bool serverFunction(const QString& name) {
    for (const char* prefix : {"PG_", "LO_", "DBLINK", "TXID_"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    for (const char* f : {"SET_CONFIG",
                          "CURRENT_SETTING",
                          "NEXTVAL",
                          "SETVAL",
                          "CURRVAL",
                          "LASTVAL",
                          "QUERY_TO_XML",
                          "QUERY_TO_XMLSCHEMA",
                          "QUERY_TO_XML_AND_XMLSCHEMA",
                          "TABLE_TO_XML",
                          "TABLE_TO_XMLSCHEMA",
                          "TABLE_TO_XML_AND_XMLSCHEMA",
                          "CURSOR_TO_XML",
                          "CURSOR_TO_XMLSCHEMA",
                          "DATABASE_TO_XML",
                          "DATABASE_TO_XMLSCHEMA",
                          "DATABASE_TO_XML_AND_XMLSCHEMA",
                          "SCHEMA_TO_XML",
                          "SCHEMA_TO_XMLSCHEMA",
                          "SCHEMA_TO_XML_AND_XMLSCHEMA",
                          "TS_STAT",
                          "XPATH_TABLE",
                          "CURRENT_QUERY",
                          "INET_SERVER_ADDR",
                          "INET_SERVER_PORT"})
        if (name == QLatin1String(f))
            return true;
    return false;
}

void collectRelations(const QJsonObject& node, QStringList& out) {
    for (const char* key : {"Relation Name", "Function Name"})
        if (node.contains(QLatin1String(key)))
            out << node.value(QLatin1String(key)).toString();
    for (const QJsonValue& child : node.value(QStringLiteral("Plans")).toArray())
        collectRelations(child.toObject(), out);
}

void check(GuardedConnection::State* s, Connection& c, const QString& sql, const QByteArray& serverSql,
           const std::vector<const char*>& values) {
    // The statement is read as the server will read it: the text sent, its
    // placeholders already the server's. A NUL would end the server's reading
    // where this one goes on.
    if (serverSql.contains('\0'))
        refuse(s, false, QStringLiteral("NUL"), sql);
    const std::vector<Word> words = wordsOf(QString::fromUtf8(serverSql));
    if (words.empty())
        refuse(s, false, QStringLiteral("пустой запрос"), sql);
    const QString verb = words.front().text;
    if (!kRowVerbs.contains(verb))
        refuse(s, kStructureVerbs.contains(verb), verb, sql);
    // SELECT ... INTO makes a table: a statement whose own verb (at the top
    // level) is no INSERT may not hold INTO there.
    bool inserts = false, into = false;
    for (const Word& w : words) {
        if (w.depth == 0 && w.text == QLatin1String("INSERT"))
            inserts = true;
        if (w.depth == 0 && w.text == QLatin1String("INTO"))
            into = true;
        if (w.call && serverFunction(w.text))
            refuse(s, true, w.text, sql);
    }
    if (into && !inserts)
        refuse(s, true, QStringLiteral("SELECT INTO"), sql);
    // A user who may not change rows runs as a role that may not either: said
    // so, rather than as a table the role has no right on.
    if (!s->rules.allowChanges && statementWrites(QString::fromUtf8(serverSql)))
        throw DbError(DbError::Kind::Statement, readOnlyRefusalText(), sql);

    // Every table the statement reads or writes, whatever spells it (views,
    // sub-queries and common table expressions are in the plan as their
    // tables): the server's catalogs and the hidden tables are nobody's.
    // The plan is asked without its expressions, so that it is no bigger
    // than the statement's shape; planning runs under the session's time
    // limit like the statement itself.
    PGresult* r = serverOf(c)->request(
        [&](PGconn* pg) {
            return PQsendQueryParams(pg, ("EXPLAIN (FORMAT JSON) " + serverSql).constData(), int(values.size()),
                                     nullptr, values.data(), nullptr, nullptr, 0);
        },
        sql, true);
    const bool planned = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    const QByteArray plan = planned ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!planned) {
        // The server's own tables the role may not even plan with.
        if (why.contains(QLatin1String("permission denied for table pg_")))
            refuse(s, true, why, sql);
        throw DbError(DbError::Kind::Statement, serverRefusalText(why, c.location()), sql);
    }
    QStringList relations;
    for (const QJsonValue& v : QJsonDocument::fromJson(plan).array())
        collectRelations(v.toObject().value(QStringLiteral("Plan")).toObject(), relations);
    for (const QString& table : relations) {
        if (table.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive))
            refuse(s, true, table, sql);
        if (s->hidden(table.toUtf8().constData()))
            refuse(s, false, table, sql);
    }
}

QStringList guardedServerSettings(const StatementRules& rules) {
    QStringList settings{
        QStringLiteral("statement_timeout=%1s").arg(GuardedConnection::kServerStatementSeconds),
        QStringLiteral("idle_in_transaction_session_timeout=%1s").arg(GuardedConnection::kServerStatementSeconds),
        // Texts are read as the statement check reads them, whatever the role's
        // own defaults say.
        QStringLiteral("standard_conforming_strings=on")};
    if (!rules.allowChanges)
        settings << QStringLiteral("default_transaction_read_only=on");
    return settings;
}

void guardServerConnection(Connection& c, GuardedConnection::State* state) {
    refuseWiderQueryRole(c, state->rules.hiddenTables, state->rules.allowChanges);
    // One statement may not fill the server's disk with temporary files: a
    // role the administrator gave no limit is not the editor's.
    if (sessionTempFileLimit(c).trimmed() == QLatin1String("-1"))
        throw DbError(DbError::Kind::Refused,
                      QStringLiteral("Редактор запросов не работает под пользователем сервера %1: администратор "
                                     "сервера не задал ему предел временных файлов (temp_file_limit), и один запрос "
                                     "может заполнить диск сервера.\rАдминистратор задает его один раз как "
                                     "суперпользователь сервера: ALTER ROLE %1 SET temp_file_limit = '%2' (все "
                                     "команды этого шага печатает LorvaneDb admin-sql).")
                          .arg(loginRoleOf(c.location()), QLatin1String(kEditorTempFileLimit)));
    state->serverReach = serverReachText(reachableServerFunctions(c));
    c.setStatementCheck(
        [state, &c](const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& values) {
            check(state, c, sql, serverSql, values);
        });
    // Whatever a statement set, locked or prepared in its session goes with
    // it: the session is as it started before the next one.
    c.setAfterStatement([&c] {
        pg_conn* pg = serverOf(c)->handle();
        if (pg && PQstatus(pg) == CONNECTION_OK && c.transactionDepth() == 0)
            pgExec(c, "DISCARD ALL");
    });
}

} // namespace

std::unique_ptr<Connection> openGuardedServer(const Location& where, OpenMode, GuardedConnection::State* state) {
    // The statements run as the editor's own role, which the server itself
    // bounds: the read role for a user who may not change rows. The program's
    // presence on the database is its own connection's: the editor's takes
    // none, whatever the program's mode.
    const bool changes = state->rules.allowChanges;
    const Location editor = queryLocationOf(where, changes);
    std::unique_ptr<Connection> c;
    try {
        c = openSeparate(editor, OpenMode::ReadOnly, guardedServerSettings(state->rules));
        serverOf(*c)->leaveWriteLockAlone();
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Refused)
            throw;
        throw DbError(DbError::Kind::Refused,
                      QStringLiteral("Редактор запросов работает на сервере под своим пользователем %1 (%2), и "
                                     "войти под ним не удалось.\r%3\rАдминистратор сервера создает этого "
                                     "пользователя один раз (createuser %1) и назначает ему права командой LorvaneDb "
                                     "grant; пароль пользователя задается в файле паролей, как и пароль программ.")
                          .arg(editor.user,
                               changes ? QStringLiteral("для пользователей, которым разрешено изменять данные")
                                       : QStringLiteral("для пользователей, которым изменять данные запрещено"),
                               e.text()));
    }
    guardServerConnection(*c, state);
    return c;
}

} // namespace lv::db
