#include "core/db/Transaction.h"

#include "core/db/Backend.h"

namespace lv::db {

namespace {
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
    if (m_level == 0) {
        c.backend().begin();
    } else {
        c.sendBatchedRows(); // written before the savepoint, kept by its rollback
        c.backend().run(QStringLiteral("SAVEPOINT ") + savepoint(m_level));
    }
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
    end(true);
}

void Transaction::commitJoined() {
    end(false);
}

void Transaction::end(bool awaited) {
    if (!m_active)
        return;
    if (m_conn->m_depth != m_level + 1)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нарушен порядок транзакций"));
    m_conn->sendBatchedRows();
    // Rows a batch failed to write are not committed without.
    if (m_conn->m_batchFailure)
        throw DbError(*m_conn->m_batchFailure);
    if (m_level == 0)
        m_conn->backend().commit();
    else if (awaited)
        m_conn->backend().run(QStringLiteral("RELEASE ") + savepoint(m_level));
    else
        m_conn->backend().releaseJoined(QStringLiteral("RELEASE ") + savepoint(m_level));
    m_conn->m_depth = m_level;
    m_active = false;
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    if (m_conn->m_depth <= m_level) // an outer rollback already ended it
        return;
    m_conn->dropBatchedRows(m_level);
    m_conn->m_depth = m_level;
    if (m_level == 0) {
        m_conn->backend().rollback();
    } else {
        m_conn->backend().run(QStringLiteral("ROLLBACK TO ") + savepoint(m_level));
        m_conn->backend().run(QStringLiteral("RELEASE ") + savepoint(m_level));
    }
}

} // namespace lv::db
