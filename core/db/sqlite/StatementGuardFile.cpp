// The query editor's connection on the file: the engine's authorizer
// refuses what the editor's rules refuse, whatever the statement's text, and
// a long statement is shown as waited for.
#include "core/db/StatementGuardState.h"

#include "core/db/DbError.h"
#include "core/db/Ports.h"
#include "core/db/sqlite/FileWing.h"
#include "core/db/sqlite/SqliteConnection.h"

#include <sqlite3.h>

namespace lv::db {

namespace {

bool isOneOf(const char* name, std::initializer_list<const char*> names) {
    if (!name)
        return false;
    for (const char* n : names)
        if (sqlite3_stricmp(name, n) == 0)
            return true;
    return false;
}

// The engine's own tables (the schema, AUTOINCREMENT counters, statistics):
// no name of ours starts so, and the engine refuses such names for new tables.
bool engineTable(const char* table) {
    return table && sqlite3_strnicmp(table, "sqlite_", 7) == 0;
}

int refuseStructure(GuardedConnection::State* s) {
    s->structureTouched = true;
    return SQLITE_DENY;
}

int authorize(void* data, int action, const char* a1, const char* a2, const char*, const char*) {
    auto* s = static_cast<GuardedConnection::State*>(data);
    switch (action) {
    case SQLITE_READ:
        if (engineTable(a1))
            return refuseStructure(s);
        return s->hidden(a1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (engineTable(a1))
            return refuseStructure(s);
        return s->rules.allowChanges && !s->hidden(a1) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return isOneOf(a2, {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"}) ? SQLITE_DENY
                                                                                                  : SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_DENY;
    default:
        // Creating, altering, dropping, re-indexing and analysing tables,
        // indexes, views and triggers (and whatever the engine adds later):
        // typed statements read and change rows, never the structure that
        // every workstation relies on.
        return refuseStructure(s);
    }
}

// A long statement on the file is shown as waited for, as a server's is, and
// the user may stop it there.
int statementStarts(unsigned event, void* data, void*, void*) {
    auto* s = static_cast<GuardedConnection::State*>(data);
    if (event == SQLITE_TRACE_STMT) {
        s->running.start();
    } else if (event == SQLITE_TRACE_PROFILE && s->waitShown) {
        s->waitShown = false;
        if (DatabaseWaitNotice* notice = databaseWaitNotice())
            notice->finished();
    }
    return 0;
}

int stillRunning(void* data) {
    auto* s = static_cast<GuardedConnection::State*>(data);
    DatabaseWaitNotice* notice = databaseWaitNotice();
    if (!notice || !s->running.isValid())
        return 0;
    // The engine calls in thousands of times a second: the wait is shown
    // (and the window's events taken) about ten times a second.
    const qint64 now = s->running.elapsed();
    if (now < databaseWaitShownAfterMs() || (s->waitShown && now - s->lastShownMs < 100))
        return 0;
    s->waitShown = true;
    s->lastShownMs = now;
    return notice->waiting(QStringLiteral("Выполняется запрос"), int(now), true) ? 1 : 0;
}

} // namespace

std::unique_ptr<Connection> openGuardedFile(const Location& where, OpenMode mode, GuardedConnection::State* state) {
    std::unique_ptr<Connection> c = openSeparate(where, mode);
    sqlite3* db = fileOf(*c)->handle();
    if (!state->rules.allowChanges && sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(db)));
    if (sqlite3_set_authorizer(db, authorize, state) != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Соединение с базой данных не открыто"));
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, statementStarts, state);
    sqlite3_progress_handler(db, 20000, stillRunning, state);
    return c;
}

} // namespace lv::db
