// Statements typed by a user, on a server: what SQLite's authorizer does on
// the file, done by asking the server for the statement's plan before it runs.
#include "core/db/PgStatement.h"
#include "core/db/Query.h"
#include "core/db/StatementGuardState.h"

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
// The server's own schemas.
const QStringList kServerSchemas = {QStringLiteral("pg_catalog"), QStringLiteral("information_schema"),
                                    QStringLiteral("pg_toast")};

[[noreturn]] void refuse(GuardedConnection::State* s, bool structure, const QString& why, const QString& sql) {
    if (structure)
        s->structureTouched = true;
    throw DbError(DbError::Kind::Statement, QStringLiteral("not authorized: ") + why, sql);
}

// The words of a statement outside quotes and comments, a quoted name taken
// as the name, each with the depth of parentheses it stands at.
struct Word {
    QString text; // upper case
    int depth;
    bool call; // followed by "("
};

std::vector<Word> wordsOf(const QString& sql) {
    std::vector<Word> out;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            for (++i; i < n; ++i)
                if (sql[i] == QLatin1Char('\'') && !(i + 1 < n && sql[i + 1] == QLatin1Char('\'') && ++i))
                    break;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (c == QLatin1Char('"') || c.isLetter() || c == QLatin1Char('_')) {
            QString word;
            if (c == QLatin1Char('"')) {
                for (++i; i < n && sql[i] != QLatin1Char('"'); ++i)
                    word += sql[i];
                ++i;
            } else {
                while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') || sql[i] == QLatin1Char('$')))
                    word += sql[i++];
            }
            qsizetype k = i;
            while (k < n && sql[k].isSpace())
                ++k;
            out.push_back({word.toUpper(), depth, k < n && sql[k] == QLatin1Char('(')});
        } else {
            ++i;
        }
    }
    return out;
}

// Functions that reach past the rows: the server's files and settings, other
// sessions, large objects, the ID counters (the server's own, as SQLite's
// sqlite_sequence is).
bool serverFunction(const QString& name) {
    for (const char* prefix : {"PG_", "LO_", "DBLINK"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    for (const char* f : {"SET_CONFIG", "CURRENT_SETTING", "NEXTVAL", "SETVAL", "CURRVAL", "LASTVAL", "TXID_CURRENT",
                          "QUERY_TO_XML", "TABLE_TO_XML", "CURSOR_TO_XML", "DATABASE_TO_XML", "SCHEMA_TO_XML"})
        if (name == QLatin1String(f))
            return true;
    return false;
}

void collectRelations(const QJsonObject& node, QList<QPair<QString, QString>>& out) {
    if (node.contains(QStringLiteral("Relation Name")))
        out << qMakePair(node.value(QStringLiteral("Schema")).toString(),
                         node.value(QStringLiteral("Relation Name")).toString());
    if (node.contains(QStringLiteral("Function Name")))
        out << qMakePair(node.value(QStringLiteral("Schema")).toString(),
                         node.value(QStringLiteral("Function Name")).toString());
    for (const QJsonValue& child : node.value(QStringLiteral("Plans")).toArray())
        collectRelations(child.toObject(), out);
}

void check(GuardedConnection::State* s, PGconn* pg, const QString& sql, const QByteArray& serverSql,
           const std::vector<const char*>& values) {
    const std::vector<Word> words = wordsOf(sql);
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

    // Every table the statement reads or writes, whatever spells it (views,
    // sub-queries and common table expressions are in the plan as their
    // tables): the server's catalogs and the hidden tables are nobody's.
    PGresult* r = PQexecParams(pg, ("EXPLAIN (VERBOSE, FORMAT JSON) " + serverSql).constData(), int(values.size()),
                               nullptr, values.data(), nullptr, nullptr, 0);
    const bool planned = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    const QByteArray plan = planned ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!planned)
        throw DbError(DbError::Kind::Statement, why.isEmpty() ? pgErrorText(pg) : why, sql);
    QList<QPair<QString, QString>> relations;
    for (const QJsonValue& v : QJsonDocument::fromJson(plan).array()) {
        const QJsonObject top = v.toObject();
        collectRelations(top.value(QStringLiteral("Plan")).toObject(), relations);
    }
    for (const auto& [schemaName, table] : relations) {
        if (kServerSchemas.contains(schemaName, Qt::CaseInsensitive) || table.startsWith(QLatin1String("pg_")))
            refuse(s, true, schemaName + QLatin1Char('.') + table, sql);
        if (s->hidden(table.toUtf8().constData()))
            refuse(s, false, table, sql);
    }
}

} // namespace

void guardServerConnection(Connection& c, GuardedConnection::State* state) {
    // A runaway query ends on its own; without the right to change rows no
    // transaction of the connection can write.
    pgExecSimple(c.pgHandle(),
                 "SET statement_timeout = '" + QByteArray::number(GuardedConnection::kServerStatementSeconds) + "s'");
    if (!state->rules.allowChanges)
        pgExecSimple(c.pgHandle(), "SET default_transaction_read_only = on");
    PGconn* pg = c.pgHandle();
    c.setStatementCheck(
        [state, pg](const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& values) {
            check(state, pg, sql, serverSql, values);
        });
}

} // namespace lv::db
