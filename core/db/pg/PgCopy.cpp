// Many rows of one table written by the server's COPY: the fastest way it
// takes them, a statement and one pass over the rows for all of them.
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgResults.h"
#include "core/db/pg/PgStatement.h"

#include <charconv>

#include <libpq-fe.h>

namespace lv::db {

namespace {

// The rows in COPY's text form: values parted by tabs, a row a line, NULL
// as \N, the backslash and the characters that end a value or a row escaped.
class PgRowStream final : public RowStream {
public:
    PgRowStream(PgConnection& c, const QString& table, const QStringList& columns)
        : m_c(c),
          m_sql(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8()) {}

    void addNull() override {
        separate();
        m_data += "\\N";
    }
    void addInt(qint64 v) override {
        separate();
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_data.append(buf, r.ptr - buf);
    }
    void addReal(double v) override {
        // The shortest text that reads back as the same double.
        separate();
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_data.append(buf, r.ptr - buf);
    }
    void addText(const QByteArray& utf8) override {
        separate();
        for (const char ch : utf8) {
            switch (ch) {
            case '\\':
                m_data += "\\\\";
                break;
            case '\t':
                m_data += "\\t";
                break;
            case '\n':
                m_data += "\\n";
                break;
            case '\r':
                m_data += "\\r";
                break;
            default:
                m_data += ch;
            }
        }
    }
    void addBytes(const QByteArray& bytes) override {
        // bytea's hex form, its backslash escaped for COPY.
        separate();
        m_data += "\\\\x";
        m_data += bytes.toHex();
    }
    void endRow() override {
        m_data += '\n';
        m_rowStarted = false;
    }
    void finish() override { m_c.copyIn(m_sql, m_data); }

private:
    void separate() {
        if (m_rowStarted)
            m_data += '\t';
        m_rowStarted = true;
    }

    PgConnection& m_c;
    QByteArray m_sql;
    QByteArray m_data;
    bool m_rowStarted = false;
};

} // namespace

std::unique_ptr<RowStream> PgConnection::streamRows(const QString& table, const QStringList& columns) {
    return std::make_unique<PgRowStream>(*this, table, columns);
}

void PgConnection::copyIn(const QByteArray& sql, const QByteArray& data) {
    syncQueue();
    noteWrite();
    const QString text = QString::fromUtf8(sql);
    sendRequest([&](PGconn* pg) { return PQsendQuery(pg, sql.constData()); }, text);
    m_pgBusy = true;
    bool cancelled = false;
    if (!awaitAnswer(false, cancelled))
        lost();
    PGresult* started = PQgetResult(m_pg);
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        // Refused before any row (no such table or column, no right): the
        // rest of its answer is read and the refusal thrown.
        const bool ends = endsTheSession(started);
        const QString why = QString::fromUtf8(PQresultErrorMessage(started)).trimmed();
        PQclear(started);
        PQclear(readCommand(false, cancelled));
        m_pgBusy = false;
        if (ends || PQstatus(m_pg) != CONNECTION_OK)
            lost();
        throw DbError(DbError::Kind::Statement, why, text);
    }
    PQclear(started);
    // In pieces of 1 MB: libpq buffers what it is handed whole.
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype at = 0; at < data.size(); at += piece)
        if (PQputCopyData(m_pg, data.constData() + at, int(std::min(piece, data.size() - at))) != 1)
            lost();
    if (PQputCopyEnd(m_pg, nullptr) != 1)
        lost();
    PGresult* last = readCommand(false, cancelled);
    m_pgBusy = false;
    if (PQstatus(m_pg) != CONNECTION_OK || endsTheSession(last)) {
        PQclear(last);
        lost();
    }
    const bool stored = !last || PQresultStatus(last) == PGRES_COMMAND_OK;
    const QString why = last ? QString::fromUtf8(PQresultErrorMessage(last)).trimmed() : QString();
    PQclear(last);
    if (!stored)
        throw DbError(DbError::Kind::Statement, why, text);
}

} // namespace lv::db
