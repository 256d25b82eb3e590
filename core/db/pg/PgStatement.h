#pragma once

#include "core/db/Backend.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <span>
#include <vector>

struct pg_conn;
struct pg_result;

namespace lv::db {

class Connection;
class PgConnection;
struct PgReadAhead;

// A statement's text as the server takes it: the programs' ":name" and "?"
// placeholders become "$1", "$2", ... (one number per name, however often it
// stands), outside quotes, comments and "::" casts.
struct ServerText {
    QByteArray sql;
    // The name of each numbered parameter ("" for a "?"), in number order.
    std::vector<QByteArray> names;
};
ServerText toServerText(const QString& sql);

// A statement on a PostgreSQL connection, run through libpq on the
// connection's handle: values go as text, each typed by the server from
// where it stands (so an ID compares as the column's integer and its index
// serves), and come back typed as the SQLite connection gives them: integers
// as qlonglong, reals (numeric included) as double or, when whole, qlonglong,
// texts as QString, NULL as a null QString. The rows of a run are read whole,
// so that another statement may run on the connection while they are walked,
// as the programs do on SQLite. Result column names come back spelled as the
// file spells them, not folded to lower case: a table's column as its table
// spells it in the schema (the table learnt from the server's catalog once
// per session), any other as the statement spells it.
//
// A statement run again and again is prepared once under a name of its own
// (`persistent`); any other runs in one round trip.
//
// One writer at a time: a statement that writes, run outside a transaction,
// runs in one of its own that first takes the database's write lock, as every
// transaction of the programs does (Transaction).
class PgStatement final : public StatementBackend {
public:
    PgStatement(Connection& c, PgConnection& server, const QString& sql, bool persistent);
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    int parameterCount() const override { return int(m_text.names.size()); }
    int parameterIndex(const char* name) const override;
    QString parameterName(int pos) const override { return QString::fromUtf8(m_text.names[size_t(pos - 1)]); }
    void bindNull(int pos) override;
    void bindInt(int pos, qint64 v) override;
    void bindReal(int pos, double v) override;
    void bindText(int pos, const QByteArray& utf8) override;
    void bindBytes(int pos, const QByteArray& bytes) override;

    void exec() override;
    // Queued on the connection without awaiting the answer, inside a
    // transaction (PgConnection::queue); elsewhere as exec().
    void send(const QString& failureText) override;
    // A read queued on the connection with its values (PgConnection::queue),
    // its answer kept for the next run with the same values.
    std::shared_ptr<ReadAheadTicket> prefetch() override;
    // The rows of the next runs are read from the server one at a time as
    // next() asks for them (a result of any size in bounded memory); the
    // connection serves nothing else until the last is read or finish().
    void setStreamed(bool on, bool cancellable) override {
        m_streamed = on;
        m_cancellable = cancellable;
    }
    // Prepared anew every kRunsOnOnePlan runs, so that the server plans it
    // for its tables as they stand.
    void setPlannedAgainAsTablesGrow(bool on) override { m_planAgain = on; }
    // No counter raised after it: sent without awaiting, as any write in a
    // transaction.
    void setIdFromCounter() override { m_givesIdOf.clear(); }
    bool next() override;
    QVariant value(int i) const override;
    qint64 intAt(int i) const override;
    double doubleAt(int i) const override;
    bool onRow() const override { return m_row >= 0 && m_row < m_rows; }
    int columnCount() const override;
    const char* columnNameUtf8(int i) const override;
    // Known from the row's answer without reading its values.
    qint64 rowBytes() const override;
    int changes() const override { return m_changes; }
    void finish() override;
    bool inUse() const override;

private:
    // One run of exec(), on the connection as it is.
    void run();
    void clearResult();
    // Queues the statement's preparation when this epoch has none of it:
    // it reaches the server with its first run.
    void prepareWithNextRequest();
    // The bound values as libpq takes them (null for NULL), shown to the
    // connection's statement check first.
    std::vector<const char*> boundValues() const;
    // Hands one run to libpq (prepared, or text and values).
    int sendRun(pg_conn* pg, const std::vector<const char*>& values);
    void raiseIdCounter();
    // The answer of the read sent ahead with the values bound now (the round
    // trip it rides in made first, when still to come); null when there is
    // none to take.
    pg_result* takeAhead();
    void spellColumns();
    // Learns the columns of every table of the schema, once per session: a
    // streamed run's columns are named while the connection can ask nothing.
    void learnSchemaTables();
    // The statement's rows are done with: what the connection runs after
    // every statement runs.
    void statementDone();
    [[noreturn]] void fail(const QByteArray& why);

    Connection* m_conn;
    PgConnection* m_server;
    QString m_sql;
    ServerText m_text;
    bool m_persistent;
    bool m_writes;
    // An insert that gives the ID itself: the table whose ID counter must then
    // pass it (as SQLite's does by itself); empty otherwise.
    QByteArray m_givesIdOf;
    QByteArray m_name;        // of the prepared statement, once prepared
    quint64 m_preparedIn = 0; // the connection's prepared epoch it was prepared in
    bool m_streamed = false;
    bool m_cancellable = false;
    bool m_planAgain = false;
    int m_runsOnPlan = 0;     // runs since it was last prepared
    bool m_streaming = false; // rows of a streamed run are still to come
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    // Sent ahead, not taken yet: one a set of values (the same read of
    // several rows, each sent ahead by the code that knows of it first).
    std::vector<std::shared_ptr<PgReadAhead>> m_ahead;
    pg_result* m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
    int m_changes = 0;
    std::vector<QByteArray> m_columns; // spelled names of the result's columns
};

// Runs a statement without parameters and rows through libpq's simple
// protocol (several statements may stand in it), on a raw handle (the copy's
// own connection); throws DbError. Connections of the layer use pgExec.
void pgExecSimple(pg_conn* pg, const QByteArray& sql);

// True when a statement changes rows (or may: the server's write lock is
// taken whenever in doubt), read as the server reads it: comments, quoted
// names and texts are no words.
bool statementWrites(const QString& sql);

// The server's text of the connection's last failure, trimmed.
QString pgErrorText(pg_conn* pg);

} // namespace lv::db
