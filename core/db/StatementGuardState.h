#pragma once

// What the checks of a guarded connection read and set, on either engine.
#include "core/db/StatementGuard.h"

namespace lv::db {

struct GuardedConnection::State {
    StatementRules rules;
    // Set by the engine's checks when a statement reached for the structure.
    bool structureTouched = false;

    bool hidden(const char* table) const {
        if (!table)
            return false;
        const QString t = QString::fromUtf8(table);
        for (const QString& h : rules.hiddenTables)
            if (t.compare(h, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// Binds a server connection by the state's rules (StatementGuardServer.cpp).
void guardServerConnection(Connection& c, GuardedConnection::State* state);

} // namespace lv::db
