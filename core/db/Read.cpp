#include "core/db/Read.h"

namespace lv::db {

Read::Read(Connection& c, const QString& sql, ParamList params) : m_conn(&c), m_sql(sql), m_params(std::move(params)) {}

Read::~Read() {
    if (m_ticket && !m_taken)
        m_ticket->dropped = true;
}

Read::Read(Read&& other) noexcept
    : m_conn(std::exchange(other.m_conn, nullptr)), m_sql(std::move(other.m_sql)), m_params(std::move(other.m_params)),
      m_planAgain(other.m_planAgain), m_taken(other.m_taken), m_ticket(std::move(other.m_ticket)) {}

Read& Read::operator=(Read&& other) noexcept {
    if (this != &other) {
        if (m_ticket && !m_taken)
            m_ticket->dropped = true;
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
    Statement& s = m_conn->cachedQuery(m_sql);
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
    m_ticket = s.prefetch();
    return m_ticket != nullptr;
}

Rows Read::take() {
    if (!m_conn)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нет запроса для чтения"));
    Statement& s = statement();
    s.bind(m_params);
    m_taken = true;
    m_ticket.reset();
    s.exec();
    return Rows(s);
}

} // namespace lv::db
