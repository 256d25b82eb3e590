#include "core/db/pg/PgStatement.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgResults.h"
#include "core/db/pg/ServerLexer.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include <libpq-fe.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace lv::db {

namespace {

// Type OIDs of the server's built-in types (pg_type.dat).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
};

bool identStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The identifiers of a statement's text, outside quotes and comments, by
// their folded spelling: the server names result columns in lower case.
using Spellings = QHash<QString, QString>;

// Walks SQL text outside literals, quoted names and comments, as the server
// reads them, calling `code` for every stretch of plain text [from, to) and
// `code(from, to, false)` for each literal, quoted name or comment between.
template <typename F> void walkCode(const QString& s, F&& code) {
    qsizetype start = 0;
    for (const pglex::Token& t : pglex::tokens(s)) {
        if (t.kind != pglex::Kind::Text && t.kind != pglex::Kind::QuotedName && t.kind != pglex::Kind::Comment)
            continue;
        code(start, t.from, true);
        code(t.from, t.to, false);
        start = t.to;
    }
    code(start, s.size(), true);
}

// The words of a statement's code (outside texts, quoted names and
// comments), upper case, in order.
QStringList codeWords(const QString& sql) {
    QStringList words;
    walkCode(sql, [&](qsizetype from, qsizetype to, bool code) {
        if (!code)
            return;
        for (qsizetype i = from; i < to;) {
            if (identStart(sql[i]) && (i == from || !identPart(sql[i - 1]))) {
                qsizetype j = i;
                while (j < to && identPart(sql[j]))
                    ++j;
                words << sql.mid(i, j - i).toUpper();
                i = j;
            } else {
                ++i;
            }
        }
    });
    return words;
}

std::atomic<unsigned> g_statementCounter{0};

// Runs of a statement planned again as its tables grow before it is prepared
// anew: enough that its preparation and the plans made for the values at
// hand cost little a run, few enough that a register filled from nothing is
// not walked whole for long.
constexpr int kRunsOnOnePlan = 64;

// Reads the columns of the tables `filter` picks (SQL on pg_attribute a and
// pg_class c) into the connection's catalog spellings: one round trip. False
// when the server did not answer it: the names are then spelled as the
// statement spells them, and a statement that ran is not failed over them.
bool learnTables(PgConnection& conn, const QByteArray& filter) {
    const QByteArray sql = "SELECT a.attrelid, c.relname, a.attnum, a.attname FROM pg_attribute a JOIN pg_class c "
                           "ON c.oid = a.attrelid WHERE a.attnum > 0 AND NOT a.attisdropped AND " +
                           filter;
    PGresult* r = nullptr;
    try {
        r = conn.request([&](PGconn* pg) { return PQsendQuery(pg, sql.constData()); }, QString::fromUtf8(sql));
    } catch (const DbError&) {
        return false;
    }
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        PQclear(r);
        return false;
    }
    std::map<Oid, std::vector<QString>> learnt;
    for (int row = 0; row < PQntuples(r); ++row) {
        const Oid table = Oid(std::strtoul(PQgetvalue(r, row, 0), nullptr, 10));
        const int number = std::atoi(PQgetvalue(r, row, 2));
        std::vector<QString>& columns = learnt[table];
        if (columns.size() < size_t(number))
            columns.resize(size_t(number));
        columns[size_t(number - 1)] =
            schema::spelledColumn(QString::fromUtf8(PQgetvalue(r, row, 1)), QString::fromUtf8(PQgetvalue(r, row, 3)));
    }
    PQclear(r);
    PgConnection::ColumnSpellings& known = conn.columnSpellings();
    for (auto& [table, columns] : learnt)
        known.tables[table] = std::move(columns);
    return true;
}

// The schema's spelling of a result column that is a column of a table,
// from what the session knows: "" when it is none, or the schema has none, or
// it is not known yet (`unknown` then says so).
QString knownSpelling(PgConnection& conn, Oid table, int number, bool& unknown) {
    unknown = false;
    if (table == InvalidOid || number <= 0)
        return {};
    const PgConnection::ColumnSpellings& known = conn.columnSpellings();
    const auto it = known.tables.find(table);
    if (it == known.tables.end() || it->second.size() < size_t(number)) {
        unknown = true;
        return {};
    }
    return it->second[size_t(number - 1)];
}

QVariant nullText() {
    return QVariant(QMetaType::fromType<QString>());
}

double parseDouble(const char* v, int len) {
    const QByteArray b = QByteArray::fromRawData(v, len);
    if (b == "NaN")
        return std::nan("");
    if (b == "Infinity")
        return HUGE_VAL;
    if (b == "-Infinity")
        return -HUGE_VAL;
    return b.toDouble();
}

bool isWholeNumberText(const char* v) {
    for (const char* p = v; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && !(p == v && *p == '-'))
            return false;
    return *v != 0;
}

// "INSERT INTO <table> (ID, ...": the table, when the insert gives the ID.
QByteArray tableGivenItsId(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return {};
    for (const QString& col : m.captured(2).split(QLatin1Char(',')))
        if (col.trimmed().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return m.captured(1).toLower().toUtf8();
    return {};
}

} // namespace

bool statementWrites(const QString& sql) {
    const QStringList words = codeWords(sql);
    if (words.isEmpty())
        return false;
    const QString& first = words.front();
    const bool reads = first == QLatin1String("SELECT") || first == QLatin1String("VALUES") ||
                       first == QLatin1String("TABLE") || first == QLatin1String("SHOW") ||
                       first == QLatin1String("WITH") || first == QLatin1String("EXPLAIN");
    if (!reads)
        return true;
    if (first == QLatin1String("SELECT") || first == QLatin1String("VALUES") || first == QLatin1String("TABLE") ||
        first == QLatin1String("SHOW"))
        return false;
    // A common table expression, or the plan of a statement (EXPLAIN ANALYZE
    // runs it), writes when a writing statement stands in it.
    for (const QString& w : words)
        if (w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE") ||
            w == QLatin1String("MERGE"))
            return true;
    return false;
}

ServerText toServerText(const QString& sql) {
    ServerText out;
    QString text;
    text.reserve(sql.size() + 8);
    walkCode(sql, [&](qsizetype from, qsizetype to, bool code) {
        if (!code) {
            text += QStringView(sql).mid(from, to - from);
            return;
        }
        for (qsizetype i = from; i < to; ++i) {
            const QChar c = sql[i];
            if (c == QLatin1Char(':') && i + 1 < to && sql[i + 1] == QLatin1Char(':')) {
                text += QLatin1String("::");
                ++i;
                continue;
            }
            if (c == QLatin1Char(':') && i + 1 < to && identStart(sql[i + 1]) &&
                (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
                qsizetype j = i + 1;
                while (j < to && identPart(sql[j]))
                    ++j;
                const QByteArray name = sql.mid(i, j - i).toUtf8();
                size_t pos = 0;
                while (pos < out.names.size() && out.names[pos] != name)
                    ++pos;
                if (pos == out.names.size())
                    out.names.push_back(name);
                text += QLatin1Char('$') + QString::number(pos + 1);
                i = j - 1;
                continue;
            }
            if (c == QLatin1Char('?')) {
                out.names.emplace_back();
                text += QLatin1Char('$') + QString::number(out.names.size());
                continue;
            }
            text += c;
        }
    });
    out.sql = text.toUtf8();
    return out;
}

QString pgErrorText(pg_conn* pg) {
    return QString::fromUtf8(PQerrorMessage(pg)).trimmed();
}

void pgExecSimple(pg_conn* pg, const QByteArray& sql) {
    PGresult* r = PQexec(pg, sql.constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        throw DbError(DbError::Kind::Statement, text.isEmpty() ? pgErrorText(pg) : text, QString::fromUtf8(sql));
    }
    PQclear(r);
}

PgStatement::PgStatement(Connection& c, PgConnection& server, const QString& sql, bool persistent)
    : m_conn(&c), m_server(&server), m_sql(sql), m_text(toServerText(sql)), m_persistent(persistent),
      m_writes(statementWrites(sql)), m_givesIdOf(tableGivenItsId(sql)) {
    if (sql.trimmed().isEmpty())
        throw DbError(DbError::Kind::Statement, QStringLiteral("Пустой текст запроса"), sql);
    const size_t n = m_text.names.size();
    m_values.resize(n);
    m_null.assign(n, true);
}

PgStatement::~PgStatement() {
    try {
        finish();
    } catch (const DbError&) {
        // gone with its session
    }
    // Deallocated with the next statement prepared: no round trip of its own.
    if (!m_name.isEmpty())
        m_server->forgetPrepared(m_name, m_preparedIn);
}

int PgStatement::parameterIndex(const char* name) const {
    for (size_t i = 0; i < m_text.names.size(); ++i)
        if (m_text.names[i] == name)
            return int(i + 1);
    return 0;
}

void PgStatement::bindNull(int pos) {
    m_null[size_t(pos - 1)] = true;
}

void PgStatement::bindInt(int pos, qint64 v) {
    m_null[size_t(pos - 1)] = false;
    m_values[size_t(pos - 1)] = QByteArray::number(v);
}

void PgStatement::bindReal(int pos, double v) {
    // Finite: the front binds no other (isStorableNumber).
    m_null[size_t(pos - 1)] = false;
    m_values[size_t(pos - 1)] = QByteArray::number(v, 'g', 17);
}

void PgStatement::bindText(int pos, const QByteArray& utf8) {
    m_null[size_t(pos - 1)] = false;
    m_values[size_t(pos - 1)] = utf8;
}

void PgStatement::bindBytes(int pos, const QByteArray& bytes) {
    // bytea's hex form
    m_null[size_t(pos - 1)] = false;
    m_values[size_t(pos - 1)] = "\\x" + bytes.toHex();
}

void PgStatement::clearResult() {
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    m_rows = 0;
    m_row = -1;
}

void PgStatement::fail(const QByteArray& why) {
    clearResult();
    throw DbError(DbError::Kind::Statement, QString::fromUtf8(why).trimmed(), m_sql);
}

void PgStatement::exec() {
    // A read outside a transaction whose connection breaks under it is asked
    // once more, on a new connection: nothing of it was kept, and a server
    // that was restarted answers it at the first try. Anything else is lost
    // with the connection, and said so.
    const bool resendable = !m_writes && !m_streamed && m_conn->transactionDepth() == 0;
    const quint64 breaks = m_server->breaks();
    try {
        run();
    } catch (const DbError& e) {
        if (!resendable || e.kind() != DbError::Kind::Lost || m_server->breaks() != breaks + 1)
            throw;
        run();
    }
}

void PgStatement::run() {
    clearResult();
    const std::vector<const char*> values = boundValues();
    if (m_writes)
        m_server->noteWrite();
    const bool ownTransaction = m_writes && m_conn->transactionDepth() == 0;
    if (ownTransaction)
        m_server->begin();
    try {
        // A broken connection is made again first: what was prepared went
        // with its session.
        m_server->ensureLive();
        if (!(m_streamed && !ownTransaction))
            prepareWithNextRequest();
        const auto send = [&](PGconn* pg) { return sendRun(pg, values); };
        if (m_streamed && !ownTransaction) {
            // The connection asks nothing while the rows come: the tables
            // whose columns they may name are learnt before.
            if (m_columns.empty())
                learnSchemaTables();
            prepareWithNextRequest();
            m_server->syncQueue();
            m_server->beginRows(send, m_sql, m_cancellable);
            m_streaming = true;
            m_changes = 0;
            // The first row is read at once: the columns are known and a
            // failure is the run's, as for a statement read whole.
            m_result = m_server->nextRow();
            if (!m_result) {
                m_streaming = false;
                statementDone();
                return;
            }
            m_rows = 1;
            m_row = -1;
            spellColumns();
            return;
        }
        PGresult* r = takeAhead();
        if (!r)
            r = m_server->request(send, m_sql, m_cancellable, true);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            QByteArray why = PQresultErrorMessage(r);
            PQclear(r);
            fail(why);
        }
        m_result = r;
        if (!m_givesIdOf.isEmpty())
            raiseIdCounter();
    } catch (const DbError& e) {
        m_streaming = false;
        if (ownTransaction && e.kind() != DbError::Kind::Lost)
            m_server->rollback();
        statementDone();
        throw;
    }
    if (ownTransaction) {
        try {
            m_server->commit();
        } catch (...) {
            clearResult();
            statementDone();
            throw;
        }
    }
    m_changes = std::atoi(PQcmdTuples(m_result));
    m_rows = PQresultStatus(m_result) == PGRES_TUPLES_OK ? PQntuples(m_result) : 0;
    m_row = -1;
    if (m_columns.empty() && PQnfields(m_result) > 0)
        spellColumns();
    statementDone();
}

std::vector<const char*> PgStatement::boundValues() const {
    std::vector<const char*> values(m_values.size(), nullptr);
    for (size_t i = 0; i < m_values.size(); ++i)
        if (!m_null[i])
            values[i] = m_values[i].constData();
    if (const auto& check = m_conn->statementCheck())
        check(m_sql, m_text.sql, values);
    return values;
}

void PgStatement::prepareWithNextRequest() {
    // Prepared once per epoch (a connection made again has none), in the
    // same round trip as its first run.
    const bool prepared = !m_name.isEmpty() && m_preparedIn == m_server->preparedEpoch();
    if (!m_persistent || (prepared && !(m_planAgain && m_runsOnPlan >= kRunsOnOnePlan)))
        return;
    // Prepared again: the server makes plans for the tables as they are now
    // (five for the values at hand, then it mostly keeps one), and the old
    // statement goes with the new one.
    if (prepared)
        m_server->queueControl(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(m_name));
    m_server->queueForgotten();
    m_runsOnPlan = 0;
    const QByteArray name = "lv_" + QByteArray::number(g_statementCounter.fetch_add(1));
    const int n = int(m_values.size());
    m_server->queue([&](PGconn* pg) { return PQsendPrepare(pg, name.constData(), m_text.sql.constData(), n, nullptr); },
                    m_sql, PgConnection::Sent::Read);
    m_name = name;
    m_preparedIn = m_server->preparedEpoch();
}

int PgStatement::sendRun(pg_conn* pg, const std::vector<const char*>& values) {
    const int n = int(values.size());
    if (m_planAgain)
        ++m_runsOnPlan;
    return m_persistent ? PQsendQueryPrepared(pg, m_name.constData(), n, values.data(), nullptr, nullptr, 0)
                        : PQsendQueryParams(pg, m_text.sql.constData(), n, nullptr, values.data(), nullptr, nullptr, 0);
}

namespace {

// The answer a read sent ahead got stands for it, unless the server skipped
// the read after an earlier failure or ended the session instead of
// answering (the connection went with it): such a read is asked again.
bool answerStands(const PgReadAhead& ahead) {
    return ahead.result && PQresultStatus(ahead.result) != PGRES_PIPELINE_ABORTED && !endsTheSession(ahead.result);
}

} // namespace

std::shared_ptr<ReadAheadTicket> PgStatement::prefetch() {
    // A write runs in a transaction of its own outside one, and streamed
    // rows come one at a time: neither goes ahead.
    if (m_writes || m_streamed)
        return nullptr;
    clearResult();
    // Those no handle waits for any more, old since a write, or skipped:
    // let go (a handle that holds one asks again at its take).
    std::erase_if(m_ahead, [&](const std::shared_ptr<PgReadAhead>& a) {
        return a->dropped || a->writes != m_server->writes() || (a->answered && !answerStands(*a));
    });
    // Sent ahead already with these values, its answer still to be taken:
    // not sent twice.
    for (const std::shared_ptr<PgReadAhead>& a : m_ahead)
        if (a->values == m_values && a->nulls == m_null)
            return a;
    const std::vector<const char*> values = boundValues();
    auto ahead = std::make_shared<PgReadAhead>();
    ahead->values = m_values;
    ahead->nulls = m_null;
    ahead->writes = m_server->writes();
    try {
        // Made again first when the server closed it: the statement is then
        // prepared anew on the new one.
        m_server->ensureLive();
        prepareWithNextRequest();
        m_server->queue([&](PGconn* pg) { return sendRun(pg, values); }, m_sql, PgConnection::Sent::Read, {}, ahead);
    } catch (const DbError&) {
        statementDone();
        throw;
    }
    m_ahead.push_back(ahead);
    return ahead;
}

pg_result* PgStatement::takeAhead() {
    const auto it = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const std::shared_ptr<PgReadAhead>& a) {
        return a->values == m_values && a->nulls == m_null;
    });
    if (it == m_ahead.end())
        return nullptr;
    const std::shared_ptr<PgReadAhead> ahead = std::move(*it);
    m_ahead.erase(it);
    if (ahead->dropped || m_streamed)
        return nullptr;
    // A write on the connection since it went: its answer is of the database
    // before that write, not as it stands now; asked again (with whatever
    // waits, in the same round trip).
    if (ahead->writes != m_server->writes())
        return nullptr;
    if (!ahead->answered)
        m_server->syncQueue(); // throws the failure of anything that went before
    // Skipped after an earlier failure, or lost with its connection: asked again.
    if (!ahead->answered || !answerStands(*ahead))
        return nullptr;
    return std::exchange(ahead->result, nullptr);
}

void PgStatement::send(const QString& failureText) {
    // Outside a transaction a write runs in one of its own, and a statement
    // that gives an ID moves its counter after it: both await the answer.
    if (m_conn->transactionDepth() == 0 || m_streamed || !m_givesIdOf.isEmpty()) {
        StatementBackend::send(failureText);
        return;
    }
    clearResult();
    const std::vector<const char*> values = boundValues();
    m_server->noteWrite();
    try {
        m_server->ensureLive(); // in a transaction: a connection closed since is said lost now
        prepareWithNextRequest();
        m_server->queue([&](PGconn* pg) { return sendRun(pg, values); }, m_sql, PgConnection::Sent::Write, failureText);
    } catch (const DbError&) {
        statementDone();
        throw;
    }
    m_changes = 0;
    statementDone();
}

void PgStatement::statementDone() {
    if (const auto& after = m_conn->afterStatement())
        after();
}

void PgStatement::raiseIdCounter() {
    // Never lowered: an ID once given is not given again, as on the file.
    const QByteArray t = m_givesIdOf;
    const QByteArray sql = "SELECT setval(s, m) FROM (SELECT pg_get_serial_sequence('" + t +
                           "', 'id')::regclass AS s, (SELECT MAX(id) FROM " + t +
                           ") AS m) x WHERE m > COALESCE(pg_sequence_last_value(s), 0)";
    pgExec(*m_conn, sql);
}

void PgStatement::spellColumns() {
    // The names the statement gives its columns (after AS) first, then the
    // spelling of the table a column comes from, then any spelling the
    // statement has of a name, then the schema's.
    Spellings aliases, own;
    walkCode(m_sql, [&](qsizetype from, qsizetype to, bool code) {
        if (!code)
            return;
        QString previous;
        for (qsizetype i = from; i < to;) {
            if (identStart(m_sql[i]) && (i == 0 || (!identPart(m_sql[i - 1]) && m_sql[i - 1] != QLatin1Char(':')))) {
                qsizetype j = i;
                while (j < to && identPart(m_sql[j]))
                    ++j;
                const QString word = m_sql.mid(i, j - i);
                const QString folded = word.toLower();
                Spellings& into = previous == QLatin1String("as") ? aliases : own;
                if (!into.contains(folded)) // the first spelling of a name stands
                    into.insert(folded, word);
                previous = folded;
                i = j;
            } else {
                if (!m_sql[i].isSpace())
                    previous.clear();
                ++i;
            }
        }
    });
    // A column of a table is spelled as its table spells it, as the file
    // names it: tables spell a name they share each their own way. Tables
    // the session has not met yet are looked up at once, all in one request;
    // while rows stream the connection can ask nothing (learnt before).
    const int n = PQnfields(m_result);
    std::vector<QString> ofTable(static_cast<size_t>(n));
    std::set<Oid> unknownTables;
    const auto spellFromTables = [&] {
        unknownTables.clear();
        for (int i = 0; i < n; ++i) {
            bool unknown = false;
            ofTable[size_t(i)] = knownSpelling(*m_server, PQftable(m_result, i), PQftablecol(m_result, i), unknown);
            if (unknown)
                unknownTables.insert(PQftable(m_result, i));
        }
    };
    spellFromTables();
    if (!unknownTables.empty() && !m_streaming) {
        QByteArray oids;
        for (Oid t : unknownTables)
            oids += (oids.isEmpty() ? "" : ",") + QByteArray::number(t);
        if (learnTables(*m_server, "a.attrelid IN (" + oids + ")"))
            spellFromTables();
    }
    const auto spell = [&](int i) {
        const QString folded = QString::fromUtf8(PQfname(m_result, i));
        if (auto alias = aliases.constFind(folded); alias != aliases.constEnd())
            return *alias;
        // A table's column named otherwise (a name the statement gives it
        // without AS) is no column of the table's by its name.
        const QString& table = ofTable[size_t(i)];
        if (!table.isEmpty() && table.compare(folded, Qt::CaseInsensitive) == 0)
            return table;
        if (auto it = own.constFind(folded); it != own.constEnd())
            return *it;
        return schema::spelledName(folded);
    };
    m_columns.clear();
    m_columns.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_columns.push_back(spell(i).toUtf8());
}

void PgStatement::learnSchemaTables() {
    if (m_server->columnSpellings().wholeSchema)
        return;
    if (!learnTables(*m_server, "c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relnamespace = (SELECT oid FROM "
                                "pg_namespace WHERE nspname = current_schema())"))
        return;
    m_server->columnSpellings().wholeSchema = true;
}

bool PgStatement::next() {
    if (m_streaming && m_result && m_row < 0) {
        m_row = 0; // the first row, read by exec()
        return true;
    }
    if (m_streaming) {
        // One row's result at a time: the previous one goes.
        clearResult();
        PGresult* r = nullptr;
        try {
            r = m_server->nextRow();
        } catch (...) {
            m_streaming = false;
            statementDone();
            throw;
        }
        if (!r) {
            m_streaming = false;
            statementDone();
            return false;
        }
        m_result = r;
        m_rows = 1;
        m_row = 0;
        if (m_columns.empty() && PQnfields(m_result) > 0)
            spellColumns();
        return true;
    }
    if (!m_result || m_row + 1 >= m_rows) {
        m_row = m_rows;
        return false;
    }
    ++m_row;
    return true;
}

QVariant PgStatement::value(int i) const {
    if (!onRow() || i < 0 || i >= PQnfields(m_result))
        return {};
    if (PQgetisnull(m_result, m_row, i))
        return nullText();
    const char* v = PQgetvalue(m_result, m_row, i);
    const int len = PQgetlength(m_result, m_row, i);
    switch (PQftype(m_result, i)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(static_cast<qlonglong>(std::strtoll(v, nullptr, 10)));
    case kFloat4:
    case kFloat8:
        return QVariant(parseDouble(v, len));
    case kNumeric:
        // A sum of integers comes back as numeric: an integer, as SQLite gives it.
        if (isWholeNumberText(v))
            return QVariant(static_cast<qlonglong>(std::strtoll(v, nullptr, 10)));
        return QVariant(parseDouble(v, len));
    case kBool:
        return QVariant(static_cast<qlonglong>(v[0] == 't' ? 1 : 0));
    case kBytea: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return out;
    }
    default:
        return QString::fromUtf8(v, len);
    }
}

qint64 PgStatement::intAt(int i) const {
    if (!onRow() || PQgetisnull(m_result, m_row, i))
        return 0;
    const Oid t = PQftype(m_result, i);
    const char* v = PQgetvalue(m_result, m_row, i);
    if (t == kFloat4 || t == kFloat8 || (t == kNumeric && !isWholeNumberText(v)))
        return static_cast<qint64>(parseDouble(v, PQgetlength(m_result, m_row, i)));
    return std::strtoll(v, nullptr, 10);
}

double PgStatement::doubleAt(int i) const {
    if (!onRow() || PQgetisnull(m_result, m_row, i))
        return 0.0;
    return parseDouble(PQgetvalue(m_result, m_row, i), PQgetlength(m_result, m_row, i));
}

int PgStatement::columnCount() const {
    return int(m_columns.size());
}

const char* PgStatement::columnNameUtf8(int i) const {
    return i >= 0 && i < columnCount() ? m_columns[size_t(i)].constData() : "";
}

qint64 PgStatement::rowBytes() const {
    if (!onRow())
        return 0;
    qint64 n = 0;
    for (int i = 0, count = PQnfields(m_result); i < count; ++i)
        n += PQgetisnull(m_result, m_row, i) ? 8 : std::max(8, PQgetlength(m_result, m_row, i));
    return n;
}

bool PgStatement::inUse() const {
    // A read sent ahead that a handle still waits for, its answer not made
    // old by a write since (one so is asked again at its take anyway).
    return m_result || m_streaming || std::any_of(m_ahead.begin(), m_ahead.end(), [&](const auto& a) {
               return !a->dropped && a->writes == m_server->writes();
           });
}

void PgStatement::finish() {
    clearResult();
    if (m_streaming) {
        m_streaming = false;
        m_server->endRows();
        statementDone();
    }
}

} // namespace lv::db
