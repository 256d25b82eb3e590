#include "core/db/Transaction.h"

#include "core/db/Backend.h"

namespace lv::db {

namespace {
// Each savepoint of a transaction has a name of its own: a name used again
// would let the rollback of one unit land on another's savepoint where the
// engine still holds that one (its release skipped after a failure).
QString savepoint(int unit) {
    return QStringLiteral("lv_sp%1").arg(unit);
}
std::function<void()> g_beginHook;
} // namespace

void setTransactionBeginHook(std::function<void()> hook) {
    g_beginHook = std::move(hook);
}

Transaction::Transaction(Connection& c) : m_conn(&c), m_level(c.transactionDepth()), m_unit(c.nextUnit()) {
    if (m_level == 0 && g_beginHook)
        g_beginHook();
    if (m_level == 0) {
        c.backend().begin();
    } else {
        c.throwIfFailed();
        c.sendBatchedRows(); // written before the savepoint, kept by its rollback
        c.backend().run(QStringLiteral("SAVEPOINT ") + savepoint(m_unit));
    }
    c.beginUnit();
}

Transaction::~Transaction() {
    if (!m_active)
        return;
    try {
        rollback();
    } catch (...) {
        // Never throw from a destructor; the connection state is reset below.
        m_conn->endUnits(m_level, true);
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
    if (m_conn->transactionDepth() != m_level + 1)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нарушен порядок транзакций"));
    // A unit a failed write fails does not commit, nor does any inside it.
    m_conn->throwIfFailed();
    m_conn->sendBatchedRows();
    if (m_level == 0)
        m_conn->backend().commit();
    else if (awaited)
        m_conn->backend().run(QStringLiteral("RELEASE ") + savepoint(m_unit));
    else
        m_conn->backend().releaseJoined(QStringLiteral("RELEASE ") + savepoint(m_unit));
    m_conn->endUnits(m_level, false);
    m_active = false;
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    if (m_conn->transactionDepth() <= m_level) // an outer rollback already ended it
        return;
    m_conn->dropBatchedRows();
    try {
        if (m_level == 0) {
            m_conn->endUnits(0, true);
            m_conn->backend().rollback();
        } else if (!m_conn->failedAround(m_level)) {
            // A failure of a unit around this one stands whatever this one
            // undoes: the engine is left to that unit's rollback (on a
            // server this savepoint may never have been set).
            m_conn->backend().run(QStringLiteral("ROLLBACK TO ") + savepoint(m_unit));
            // Its rollback may find such a failure among what was sent
            // before it.
            if (!m_conn->failedAround(m_level))
                m_conn->backend().run(QStringLiteral("RELEASE ") + savepoint(m_unit));
        }
    } catch (...) {
        m_conn->endUnits(m_level, true);
        throw;
    }
    m_conn->endUnits(m_level, true);
}

} // namespace lv::db
