#pragma once

// What the checks of a guarded connection read and set, on either engine.
#include "core/db/StatementGuard.h"

#include <QElapsedTimer>

namespace lv::db {

struct GuardedConnection::State {
    StatementRules rules;
    // Set by the engine's checks when a statement reached for the structure.
    bool structureTouched = false;
    // On a server: what the functions the server still lets the editor's
    // role run (those the administrator's step withdraws) reach, said to the
    // user (empty: the step was done).
    QString serverReach;
    // On the file: since when the running statement runs, and whether its
    // wait is shown.
    QElapsedTimer running;
    bool waitShown = false;
    qint64 lastShownMs = 0; // when the wait was last shown, from `running`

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

} // namespace lv::db
