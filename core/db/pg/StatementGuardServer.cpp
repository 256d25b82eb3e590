// Statements typed by a user, on a server. The server itself bounds them: they
// run as a role of their own that may read (and, for a user with the right,
// change) the rows of the tables the editor shows and nothing else, whose
// session starts read-only unless changes are allowed, with the statement
// time limit and the memory a sort may take given anew whatever the role's
// own defaults say, and whose session is reset after every statement
// (settings, advisory locks, prepared statements, temporary tables), so
// nothing a statement did outlives it; the administrator's step withdraws
// what the server gives every role beyond that. The checks here come first,
// and do not rest on the step: the statement's verb, the functions it calls
// (only those a shop's queries need), and the tables and functions of its
// plan.
#include "core/db/Query.h"
#include "core/db/ServerNames.h"
#include "core/db/StatementGuardState.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgStatement.h"
#include "core/db/pg/QueryRoles.h"
#include "core/db/pg/ServerFunctions.h"
#include "core/db/pg/ServerWing.h"
#include "core/db/pg/StatementWords.h"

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

// The server's own time limit, when it can stop a statement, answers first,
// in its own words: the program ends the session only a moment after.
constexpr qint64 kAnswerGraceMs = 1000;

[[noreturn]] void refuse(GuardedConnection::State* s, bool structure, const QString& why, const QString& sql) {
    if (structure)
        s->structureTouched = true;
    throw DbError(DbError::Kind::Statement, why, sql);
}

// Whether a call names a function where the server finds the one the name
// means: unqualified, or in the server's own schema or the programs'.
bool plainSchema(const StatementReading::Call& c) {
    return !c.qualifiedFurther &&
           (c.schema.isEmpty() || c.schema == QLatin1String("PG_CATALOG") || c.schema == QLatin1String("PUBLIC"));
}

void refuseVerb(GuardedConnection::State* s, const QString& verb, const QString& sql) {
    if (verb == QLatin1String("SET") || verb == QLatin1String("RESET"))
        refuse(s, false, QStringLiteral("Менять параметры сеанса (%1) редактору запросов не разрешено.").arg(verb),
               sql);
    if (verb == QLatin1String("NOTIFY") || verb == QLatin1String("LISTEN") || verb == QLatin1String("UNLISTEN"))
        refuse(s, false,
               QStringLiteral("Посылать и слушать уведомления сервера (%1) редактору запросов не разрешено.").arg(verb),
               sql);
    const bool structure = kStructureVerbs.contains(verb);
    refuse(s, structure,
           structure ? QStringLiteral("Команда %1 меняет структуру базы данных или права: редактору запросов она "
                                      "недоступна.")
                           .arg(verb)
                     : QStringLiteral("Команда %1 редактору запросов недоступна: он выполняет только запросы SELECT, "
                                      "INSERT, UPDATE и DELETE.")
                           .arg(verb),
           sql);
}

QString functionRefusal(const QString& name) {
    return QStringLiteral("Функция %1 редактору запросов недоступна: запрос может вызывать только функции, нужные "
                          "отчетам магазина (итоги, даты, строки, числа, преобразования, условия).")
        .arg(name.toLower());
}

void collectRelations(const QJsonObject& node, QStringList& relations, QStringList& functions) {
    if (node.contains(QLatin1String("Relation Name")))
        relations << node.value(QLatin1String("Relation Name")).toString();
    if (node.contains(QLatin1String("Function Name")))
        functions << node.value(QLatin1String("Function Name")).toString();
    for (const QJsonValue& child : node.value(QStringLiteral("Plans")).toArray())
        collectRelations(child.toObject(), relations, functions);
}

// Where a character of the server's text stands in the user's: the two
// differ only where a ":name" or "?" became "$1".
int userPosition(const QString& sql, const QString& serverSql, int serverPos) {
    int i = 0, j = 0;
    while (j < serverPos && i < sql.size() && j < serverSql.size()) {
        if (sql[i] == serverSql[j]) {
            ++i;
            ++j;
            continue;
        }
        if (serverSql[j] != QLatin1Char('$'))
            return -1;
        for (++j; j < serverSql.size() && serverSql[j].isDigit();)
            ++j;
        if (sql[i] == QLatin1Char('?')) {
            ++i;
        } else if (sql[i] == QLatin1Char(':')) {
            for (++i; i < sql.size() && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_'));)
                ++i;
        } else {
            return -1;
        }
    }
    return j >= serverPos ? i : -1;
}

// The server's refusal of the statement's plan, in the programs' words and
// with the user's own text: the server's text points into the EXPLAIN that
// wraps it.
[[noreturn]] void planRefused(GuardedConnection::State* s, const Location& where, PGresult* r, const QString& sql,
                              const QByteArray& serverSql, int wrapper) {
    const auto field = [&](int code) { return QString::fromUtf8(PQresultErrorField(r, code)); };
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const QString state = field(PG_DIAG_SQLSTATE);
    const QString primary = field(PG_DIAG_MESSAGE_PRIMARY);
    const QString at = field(PG_DIAG_STATEMENT_POSITION);
    PQclear(r);
    // The server's own tables the role may not even plan with.
    if (why.contains(QLatin1String("permission denied for table pg_")))
        refuse(s, true, QStringLiteral("Служебные таблицы сервера редактору запросов недоступны."), sql);
    // What the server could not read or plan: at the user's own text.
    if (state.startsWith(QLatin1String("42")) && state != QLatin1String("42501")) {
        const int serverPos = at.isEmpty() ? -1 : at.toInt() - 1 - wrapper;
        const int pos = serverPos < 0 ? -1 : userPosition(sql, QString::fromUtf8(serverSql), serverPos);
        throw DbError(DbError::Kind::Statement, statementErrorText(state, primary, sql, pos), sql);
    }
    // Its rights, its limits and its end: said as every refusal is.
    throw DbError(DbError::Kind::Statement, serverRefusalText(why, where), sql);
}

void check(GuardedConnection::State* s, Connection& c, const QString& sql, const QByteArray& serverSql,
           const std::vector<const char*>& values) {
    // The statement is read as the server will read it: the text sent, its
    // placeholders already the server's. A NUL would end the server's reading
    // where this one goes on.
    if (serverSql.contains('\0'))
        refuse(s, false, QStringLiteral("Текст запроса содержит символ с кодом 0."), sql);
    const StatementReading reading = readStatement(QString::fromUtf8(serverSql));
    const std::vector<StatementReading::Word>& words = reading.words;
    if (words.empty())
        refuse(s, false, QStringLiteral("Пустой запрос."), sql);
    const QString verb = words.front().text;
    if (!kRowVerbs.contains(verb))
        refuseVerb(s, verb, sql);
    // SELECT ... INTO makes a table: a statement whose own verb (at the top
    // level) is no INSERT may not hold INTO there.
    bool inserts = false, into = false;
    for (const StatementReading::Word& w : words) {
        if (w.depth == 0 && w.text == QLatin1String("INSERT"))
            inserts = true;
        if (w.depth == 0 && w.text == QLatin1String("INTO"))
            into = true;
    }
    if (into && !inserts)
        refuse(s, true, QStringLiteral("SELECT ... INTO создает таблицу: редактору запросов это недоступно."), sql);
    // Only the functions a shop's queries need, wherever they are called.
    for (const StatementReading::Call& call : reading.calls)
        if (!plainSchema(call) || !editorMayCall(call.name))
            refuse(s, false,
                   functionRefusal(call.schema.isEmpty() ? call.name : call.schema + QLatin1Char('.') + call.name),
                   sql);
    // A user who may not change rows runs as a role that may not either: said
    // so, rather than as a table the role has no right on.
    if (!s->rules.allowChanges && statementWrites(QString::fromUtf8(serverSql)))
        throw DbError(DbError::Kind::Statement, readOnlyRefusalText(), sql);
    if (!s->rules.allowChanges && reading.locksRows)
        throw DbError(DbError::Kind::Statement, lockRefusalText(), sql);

    // Every table the statement reads or writes, whatever spells it (views,
    // sub-queries and common table expressions are in the plan as their
    // tables): the server's catalogs and the hidden tables are nobody's.
    // The plan is asked without its expressions, so that it is no bigger
    // than the statement's shape; planning runs under the session's time
    // limit like the statement itself.
    static const QByteArray kExplain = "EXPLAIN (FORMAT JSON) ";
    // From here the whole statement, the transfer of its rows included, has
    // the minute the server gives its execution, and a row no more memory
    // than a window of rows holds.
    serverOf(c)->boundAnswers(s->rules.seconds * 1000LL + kAnswerGraceMs, s->rules.answerBytes);
    PGresult* r = serverOf(c)->request(
        [&](PGconn* pg) {
            return PQsendQueryParams(pg, (kExplain + serverSql).constData(), int(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0);
        },
        sql, true);
    const bool planned = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    if (!planned)
        planRefused(s, c.location(), r, sql, serverSql, int(kExplain.size()));
    const QByteArray plan(PQgetvalue(r, 0, 0));
    PQclear(r);
    QStringList relations, functions;
    for (const QJsonValue& v : QJsonDocument::fromJson(plan).array())
        collectRelations(v.toObject().value(QStringLiteral("Plan")).toObject(), relations, functions);
    for (const QString& table : relations) {
        if (table.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive))
            refuse(s, true, QStringLiteral("Служебные таблицы сервера редактору запросов недоступны (%1).").arg(table),
                   sql);
        if (s->hidden(table.toUtf8().constData()))
            refuse(s, false, QStringLiteral("Таблица %1 редактору запросов недоступна.").arg(table), sql);
    }
    for (const QString& f : functions)
        if (!editorMayCall(f.toUpper()))
            refuse(s, false, functionRefusal(f), sql);
}

QStringList guardedServerSettings(const StatementRules& rules) {
    QStringList settings{QStringLiteral("statement_timeout=%1s").arg(rules.seconds),
                         QStringLiteral("idle_in_transaction_session_timeout=%1s").arg(rules.seconds),
                         // Texts are read as the statement check reads them, whatever the role's
                         // own defaults say.
                         QStringLiteral("standard_conforming_strings=on"),
                         // A sort or a hash takes the server's default memory, whatever the
                         // role's defaults say (one statement of 8 GB held the server's memory).
                         QStringLiteral("work_mem=4MB"), QStringLiteral("hash_mem_multiplier=2")};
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
                                     "суперпользователь сервера: ALTER ROLE %3 SET temp_file_limit = '%2' (все "
                                     "команды этого шага печатает LorvaneDb admin-sql).")
                          .arg(loginRoleOf(c.location()), QLatin1String(kEditorTempFileLimit),
                               shownIdentifier(loginRoleOf(c.location()))));
    state->serverReach = serverReachText(reachableServerFunctions(c));
    c.setStatementCheck(
        [state, &c](const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& values) {
            check(state, c, sql, serverSql, values);
        });
    // Whatever a statement set, locked or prepared in its session goes with
    // it: the session is as it started before the next one.
    c.setAfterStatement([&c] {
        serverOf(c)->unboundAnswers();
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
                                     "пользователя один раз (createuser %4) и назначает ему права командой LorvaneDb "
                                     "grant; пароль пользователя задается в файле паролей, как и пароль программ.")
                          .arg(editor.user,
                               changes ? QStringLiteral("для пользователей, которым разрешено изменять данные")
                                       : QStringLiteral("для пользователей, которым изменять данные запрещено"),
                               e.text(), shellWord(editor.user)));
    }
    guardServerConnection(*c, state);
    return c;
}

} // namespace lv::db
