/*
 * Wraps a connection opened by the engine's own wing around a State that both sides share: the
 * engine's checks are given its address, and this class reads the outcome back from it. The State
 * must therefore exist before the connection opens and until it has closed.
 */
#include "core/db/StatementGuard.h"

#include "core/db/Schema.h"
#include "core/db/StatementGuardState.h"

#include "core/db/DbError.h"
#include "core/db/Engines.h"

#include <utility>

namespace lv::db {

GuardedConnection::GuardedConnection(const Location& where, OpenMode mode, StatementRules rules)
    : m_state(std::make_unique<State>(State{std::move(rules)})) {
    // Each engine bounds the editor's statements its own way.
    m_conn = wingOf(where.engine).openGuarded(where, mode, m_state.get());
}

GuardedConnection::~GuardedConnection() {
    // Closed explicitly, so that the order does not rest on the members' declaration alone.
    m_conn.reset();
}

const StatementRules& GuardedConnection::rules() const {
    return m_state->rules;
}

QString GuardedConnection::refusalText(const QString& engineText) const {
    // A number the table refuses, said alike on both engines.
    const QString number = schema::numberCheckRefusal(engineText);
    // Empty means the text is no number refusal, and the engine's wing words it instead.
    if (!number.isEmpty())
        return number;
    return wingOf(m_conn->location().engine).refusalText(engineText, m_conn->location());
}

QString statementStoppedText() {
    return QStringLiteral("Запрос прерван пользователем.");
}

QString GuardedConnection::serverReachText() const {
    return m_state->serverReach;
}

bool GuardedConnection::takeStructureRefusal() {
    // Reads and clears together, so several refusals between two calls count as one.
    return std::exchange(m_state->structureTouched, false);
}

} // namespace lv::db
