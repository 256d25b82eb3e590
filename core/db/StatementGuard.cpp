#include "core/db/StatementGuard.h"
#include "core/db/StatementGuardState.h"

#include "core/db/DbError.h"

#include <utility>

namespace lv::db {

GuardedConnection::GuardedConnection(const Location& where, OpenMode mode, StatementRules rules)
    : m_state(std::make_unique<State>(State{std::move(rules)})) {
    // Each engine bounds the editor's statements its own way.
    m_conn =
        where.isServer() ? openGuardedServer(where, mode, m_state.get()) : openGuardedFile(where, mode, m_state.get());
}

GuardedConnection::~GuardedConnection() {
    m_conn.reset();
}

const StatementRules& GuardedConnection::rules() const {
    return m_state->rules;
}

QString GuardedConnection::serverReachText() const {
    return m_state->serverReach;
}

bool GuardedConnection::takeStructureRefusal() {
    return std::exchange(m_state->structureTouched, false);
}

} // namespace lv::db
