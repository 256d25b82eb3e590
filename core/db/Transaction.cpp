#include "core/db/Transaction.h"

#include "core/db/PgConnection.h"
#include "core/db/Query.h"

#include <QSqlError>
#include <QSqlQuery>

namespace lv::db {

namespace {
// Begin, commit and savepoint statements run at every posting: each is
// prepared once per connection.
void run(Connection& c, const QString& sql) {
    if (c.isServer())
        pgExec(c, sql.toUtf8());
    else
        c.cachedQuery(sql).exec();
}
QString savepoint(int level) {
    return QStringLiteral("lv_sp%1").arg(level);
}
std::function<void()> g_beginHook;
} // namespace

void setTransactionBeginHook(std::function<void()> hook) {
    g_beginHook = std::move(hook);
}

Transaction::Transaction(Connection& c) : m_conn(&c), m_level(c.m_depth) {
    if (m_level == 0 && g_beginHook)
        g_beginHook();
    // IMMEDIATE takes the write lock at once: a deferred transaction that
    // reads first and writes later could fail at once on a busy database
    // instead of waiting its turn.
    if (m_level == 0 && c.isServer())
        c.pgBeginWrite();
    else if (m_level == 0)
        run(c, QStringLiteral("BEGIN IMMEDIATE"));
    else
        run(c, QStringLiteral("SAVEPOINT ") + savepoint(m_level));
    ++c.m_depth;
}

Transaction::~Transaction() {
    if (!m_active)
        return;
    try {
        rollback();
    } catch (...) {
        // Never throw from a destructor; the connection state is reset below.
        m_conn->m_depth = m_level;
    }
}

void Transaction::commit() {
    if (!m_active)
        return;
    if (m_conn->m_depth != m_level + 1)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нарушен порядок транзакций"));
    if (m_level == 0 && m_conn->isServer())
        m_conn->pgEndWrite(true);
    else if (m_level == 0)
        run(*m_conn, QStringLiteral("COMMIT"));
    else
        run(*m_conn, QStringLiteral("RELEASE ") + savepoint(m_level));
    m_conn->m_depth = m_level;
    m_active = false;
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    if (m_conn->m_depth <= m_level) // an outer rollback already ended it
        return;
    m_conn->m_depth = m_level;
    if (m_level == 0 && m_conn->isServer()) {
        m_conn->pgEndWrite(false);
    } else if (m_level == 0) {
        run(*m_conn, QStringLiteral("ROLLBACK"));
    } else {
        run(*m_conn, QStringLiteral("ROLLBACK TO ") + savepoint(m_level));
        run(*m_conn, QStringLiteral("RELEASE ") + savepoint(m_level));
    }
}

} // namespace lv::db
