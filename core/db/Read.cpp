#include "core/db/Read.h"

namespace lv::db {

Read::Read(Connection& c, const QString& sql, ParamList params) : m_conn(&c), m_sql(sql), m_params(std::move(params)) {}

namespace {
// A handle lets go of what it sent: the answer is dropped once no handle of
// the same read waits for it any more (a twin sent the same read and got the
// same answer on its way).
void release(std::shared_ptr<ReadAheadTicket>& t, bool drop) {
    if (!t)
        return;
    if (--t->holders == 0 && drop)
        t->dropped = true;
    t.reset();
}
} // namespace

Read::~Read() {
    release(m_ticket, true);
}

Read::Read(Read&& other) noexcept
    : m_conn(std::exchange(other.m_conn, nullptr)), m_sql(std::move(other.m_sql)), m_params(std::move(other.m_params)),
      m_planAgain(other.m_planAgain), m_taken(other.m_taken), m_ticket(std::move(other.m_ticket)) {}

Read& Read::operator=(Read&& other) noexcept {
    if (this != &other) {
        release(m_ticket, true);
        m_conn = std::exchange(other.m_conn, nullptr);
        m_sql = std::move(other.m_sql);
        m_params = std::move(other.m_params);
        m_planAgain = other.m_planAgain;
        m_taken = other.m_taken;
        m_ticket = std::move(other.m_ticket);
    }
    return *this;
}

bool Read::sameAs(const Read& other) const {
    return m_conn == other.m_conn && m_sql == other.m_sql && m_params == other.m_params;
}

Read& Read::plannedAgainAsTablesGrow() {
    m_planAgain = true;
    return *this;
}

Statement& Read::statement() {
    Statement& s = m_conn->cachedQuery(m_sql, Connection::Kept::WhileRecent);
    if (m_planAgain)
        s.setPlannedAgainAsTablesGrow(true);
    return s;
}

bool Read::send() {
    if (!m_conn || m_taken)
        return false;
    Statement& s = statement();
    s.bind(m_params);
    // The statement sends nothing twice: an answer still on its way for the
    // same values, with nothing written since, is the one kept.
    std::shared_ptr<ReadAheadTicket> t = s.prefetch();
    if (t != m_ticket) {
        release(m_ticket, true);
        m_ticket = std::move(t);
        if (m_ticket)
            ++m_ticket->holders;
    }
    return m_ticket != nullptr;
}

Rows Read::take() {
    if (!m_conn)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нет запроса для чтения"));
    Statement& s = statement();
    s.bind(m_params);
    m_taken = true;
    // Its answer is this take's (or was dropped for a write since it went):
    // nothing left to drop.
    release(m_ticket, false);
    s.exec();
    return Rows(s);
}

} // namespace lv::db
