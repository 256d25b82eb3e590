#pragma once

#include "core/db/Database.h"

#include <functional>

namespace lv::db {

// One unit of work: rolls back unless committed. Nested guards become
// savepoints, so a routine that needs atomicity can open its own transaction
// whether or not its caller already has one.
class Transaction {
public:
    explicit Transaction(Connection& c = current());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // Ends a savepoint whose failure its caller never survives alone (the
    // caller's unit fails whole with it): on a server the writes sent inside
    // it are not awaited here but with the next request that waits, whose
    // failure then fails the caller's unit. An outermost one commits.
    void commitJoined();
    void rollback();
    bool isActive() const { return m_active; }
    Connection& connection() { return *m_conn; }

private:
    void end(bool awaited);

    Connection* m_conn;
    int m_level;
    int m_unit; // its number within the transaction
    bool m_active = true;
};

// For tests of two programs at once: called on the thread that begins an
// outermost transaction, before it begins (a program stopped there holds no
// write of the database). Empty: nothing.
void setTransactionBeginHook(std::function<void()> hook);

} // namespace lv::db
