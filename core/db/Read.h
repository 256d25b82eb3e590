#pragma once

#include "core/db/Statement.h"

#include <memory>

namespace lv::db {

class Read;

// The rows of a read taken (Read::take): its statement, standing before its
// first row, let go of when this goes.
class Rows {
public:
    ~Rows() {
        m_s.finish();
        m_s.letGo();
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    Statement& operator*() { return m_s; }
    Statement* operator->() { return &m_s; }

private:
    friend class Read;
    explicit Rows(Statement& s) : m_s(s) { m_s.hold(); }
    Statement& m_s;
};

// A read an action will make, stated once: its statement and its values, on
// a connection. The code that knows early what an action will read sends the
// read ahead (send): on a server it rides with the next request that waits,
// so that several reads cost one round trip; the code that needs the rows
// takes them from the handle (take). What is taken answers as the read run
// at that moment would: the answer sent ahead while nothing was written on
// the connection since it went, else the read run there and then. A handle
// not taken when it goes drops what it sent.
class Read {
public:
    Read() = default;
    Read(Connection& c, const QString& sql, ParamList params = {});
    ~Read();
    Read(Read&& other) noexcept;
    Read& operator=(Read&& other) noexcept;
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;

    // No read (a default one): neither sent nor taken.
    bool isNull() const { return m_conn == nullptr; }
    Connection& connection() const { return *m_conn; }
    const QString& sql() const { return m_sql; }
    const ParamList& params() const { return m_params; }
    // The same statement with the same values on the same connection.
    bool sameAs(const Read& other) const;
    // See Statement::setPlannedAgainAsTablesGrow.
    Read& plannedAgainAsTablesGrow();

    // Sends it ahead, unless it was taken or its answer is already on its
    // way and still answers for the database. False where nothing goes
    // ahead (the file, which reads as cheaply at the take).
    bool send();
    // Its rows: the answer sent ahead, or the read run now. Taking it again
    // runs it again.
    Rows take();

private:
    Statement& statement();

    Connection* m_conn = nullptr;
    QString m_sql;
    ParamList m_params;
    bool m_planAgain = false;
    bool m_taken = false;
    std::shared_ptr<ReadAheadTicket> m_ticket;
};

// `sent`, when it is the read `own` (sent ahead by the code that knew of it
// first), else `own`.
inline Read& sentOr(Read* sent, Read& own) {
    return sent && sent->sameAs(own) ? *sent : own;
}

} // namespace lv::db
