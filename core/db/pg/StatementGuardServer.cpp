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
#include "core/db/pg/ServerRoles.h"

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

bool identStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

class Lexer {
public:
    explicit Lexer(const QString& sql) : m_s(sql), m_n(sql.size()) {}

    std::vector<Word> words() {
        std::vector<Word> out;
        int depth = 0;
        skipGap();
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            QString word;
            bool isWord = false;
            if (c == QLatin1Char('(')) {
                ++depth;
                ++m_i;
            } else if (c == QLatin1Char(')')) {
                --depth;
                ++m_i;
            } else if ((c == QLatin1Char('U') || c == QLatin1Char('u')) && at(1) == QLatin1Char('&') &&
                       at(2) == QLatin1Char('"')) {
                m_i += 2;
                word = unicodeEscaped(quoted(QLatin1Char('"')));
                isWord = true;
            } else if ((c == QLatin1Char('U') || c == QLatin1Char('u')) && at(1) == QLatin1Char('&') &&
                       at(2) == QLatin1Char('\'')) {
                m_i += 2;
                quoted(QLatin1Char('\''));
                uescape();
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && at(1) == QLatin1Char('\'')) {
                ++m_i;
                escapedText();
            } else if (c == QLatin1Char('\'')) {
                quoted(QLatin1Char('\''));
            } else if (c == QLatin1Char('"')) {
                word = quoted(QLatin1Char('"'));
                isWord = true;
            } else if (c == QLatin1Char('$') && dollarText()) {
                // skipped whole
            } else if (identStart(c)) {
                const qsizetype from = m_i;
                while (m_i < m_n && identPart(m_s[m_i]))
                    ++m_i;
                word = m_s.mid(from, m_i - from);
                isWord = true;
            } else {
                ++m_i;
            }
            skipGap();
            if (isWord)
                out.push_back({word.toUpper(), depth, m_i < m_n && m_s[m_i] == QLatin1Char('(')});
        }
        return out;
    }

private:
    QChar at(qsizetype k) const { return m_i + k < m_n ? m_s[m_i + k] : QChar(); }

    // White space and comments (block comments nest on the server).
    void skipGap() {
        for (;;) {
            while (m_i < m_n && m_s[m_i].isSpace())
                ++m_i;
            if (m_i + 1 < m_n && m_s[m_i] == QLatin1Char('-') && m_s[m_i + 1] == QLatin1Char('-')) {
                while (m_i < m_n && m_s[m_i] != QLatin1Char('\n'))
                    ++m_i;
                continue;
            }
            if (m_i + 1 < m_n && m_s[m_i] == QLatin1Char('/') && m_s[m_i + 1] == QLatin1Char('*')) {
                int depth = 0;
                while (m_i < m_n) {
                    if (m_s[m_i] == QLatin1Char('/') && at(1) == QLatin1Char('*')) {
                        ++depth;
                        m_i += 2;
                    } else if (m_s[m_i] == QLatin1Char('*') && at(1) == QLatin1Char('/')) {
                        m_i += 2;
                        if (--depth == 0)
                            break;
                    } else {
                        ++m_i;
                    }
                }
                continue;
            }
            return;
        }
    }

    // '...' or "...", a doubled quote standing for itself; the text inside.
    QString quoted(QChar q) {
        QString out;
        for (++m_i; m_i < m_n; ++m_i) {
            if (m_s[m_i] == q) {
                if (at(1) == q) {
                    out += q;
                    ++m_i;
                    continue;
                }
                ++m_i;
                break;
            }
            out += m_s[m_i];
        }
        return out;
    }

    // E'...': a backslash takes the next character as it is.
    void escapedText() {
        for (++m_i; m_i < m_n; ++m_i) {
            if (m_s[m_i] == QLatin1Char('\\')) {
                ++m_i;
                continue;
            }
            if (m_s[m_i] == QLatin1Char('\'')) {
                if (at(1) == QLatin1Char('\'')) {
                    ++m_i;
                    continue;
                }
                ++m_i;
                return;
            }
        }
    }

    // $$...$$ or $tag$...$tag$; false when the "$" starts none.
    bool dollarText() {
        if (m_i > 0 && identPart(m_s[m_i - 1]))
            return false;
        qsizetype j = m_i + 1;
        while (j < m_n && identPart(m_s[j]) && m_s[j] != QLatin1Char('$') && !(j == m_i + 1 && m_s[j].isDigit()))
            ++j;
        if (j >= m_n || m_s[j] != QLatin1Char('$'))
            return false;
        const QString tag = m_s.mid(m_i, j - m_i + 1);
        const qsizetype end = m_s.indexOf(tag, j + 1);
        m_i = end < 0 ? m_n : end + tag.size();
        return true;
    }

    // The escape character of a U& text or name: UESCAPE 'c' after it.
    QChar uescape() {
        const qsizetype keep = m_i;
        skipGap();
        if (m_s.mid(m_i, 7).compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) == 0) {
            m_i += 7;
            skipGap();
            if (m_i < m_n && m_s[m_i] == QLatin1Char('\'')) {
                const QString c = quoted(QLatin1Char('\''));
                if (c.size() == 1)
                    return c[0];
            }
        }
        m_i = keep;
        return QLatin1Char('\\');
    }

    // U&"...": \XXXX and \+XXXXXX stand for the characters of those codes.
    QString unicodeEscaped(const QString& raw) {
        const QChar esc = uescape();
        QString out;
        for (qsizetype k = 0; k < raw.size(); ++k) {
            if (raw[k] != esc) {
                out += raw[k];
                continue;
            }
            if (k + 1 < raw.size() && raw[k + 1] == esc) {
                out += esc;
                ++k;
                continue;
            }
            const bool wide = k + 1 < raw.size() && raw[k + 1] == QLatin1Char('+');
            const int digits = wide ? 6 : 4;
            const qsizetype from = k + (wide ? 2 : 1);
            bool ok = false;
            const uint code = raw.mid(from, digits).toUInt(&ok, 16);
            if (ok && raw.mid(from, digits).size() == digits) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                k = from + digits - 1;
            } else {
                out += raw[k];
            }
        }
        return out;
    }

    const QString& m_s;
    const qsizetype m_n;
    qsizetype m_i = 0;
};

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
    const std::vector<Word> words = Lexer(sql).words();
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

} // namespace

QStringList guardedServerSettings(const StatementRules& rules) {
    QStringList settings{
        QStringLiteral("statement_timeout=%1s").arg(GuardedConnection::kServerStatementSeconds),
        QStringLiteral("idle_in_transaction_session_timeout=%1s").arg(GuardedConnection::kServerStatementSeconds)};
    if (!rules.allowChanges)
        settings << QStringLiteral("default_transaction_read_only=on");
    return settings;
}

void guardServerConnection(Connection& c, GuardedConnection::State* state) {
    refuseWiderQueryRole(c, state->rules.hiddenTables);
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

std::unique_ptr<Connection> openGuardedServer(const Location& where, OpenMode mode, GuardedConnection::State* state) {
    // The statements run as the editor's own role, which the server itself
    // bounds.
    const Location editor = queryLocationOf(where);
    std::unique_ptr<Connection> c;
    try {
        c = openSeparate(editor, mode, guardedServerSettings(state->rules));
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Refused)
            throw;
        throw DbError(DbError::Kind::Refused,
                      QStringLiteral("Редактор запросов работает на сервере под своим пользователем %1, и войти "
                                     "под ним не удалось.\r%2\rАдминистратор сервера создает этого пользователя "
                                     "один раз (createuser %1) и назначает ему права командой LorvaneDb grant; "
                                     "пароль пользователя задается в файле паролей, как и пароль программ.")
                          .arg(editor.user, e.text()));
    }
    guardServerConnection(*c, state);
    return c;
}

} // namespace lv::db
