#include "core/db/StatementGuard.h"
#include "core/db/StatementGuardState.h"

#include "core/db/DbError.h"
#include "core/db/PgConnection.h"
#include "core/db/ServerRoles.h"
#include "core/db/SqliteExtensions.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <utility>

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
        if (ServerWaitNotice* notice = serverWaitNotice())
            notice->finished();
    }
    return 0;
}

int stillRunning(void* data) {
    auto* s = static_cast<GuardedConnection::State*>(data);
    ServerWaitNotice* notice = serverWaitNotice();
    if (!notice || !s->running.isValid())
        return 0;
    // The engine calls in thousands of times a second: the wait is shown
    // (and the window's events taken) about ten times a second.
    const qint64 now = s->running.elapsed();
    if (now < serverWaitShownAfterMs() || (s->waitShown && now - s->lastShownMs < 100))
        return 0;
    s->waitShown = true;
    s->lastShownMs = now;
    return notice->waiting(QStringLiteral("Выполняется запрос"), int(now), true) ? 1 : 0;
}

} // namespace

GuardedConnection::GuardedConnection(const Location& where, OpenMode mode, StatementRules rules)
    : m_state(std::make_unique<State>(State{std::move(rules)})) {
    if (where.isServer()) {
        // On a server the statements run as the editor's own role, which the
        // server itself bounds.
        const Location editor = queryLocationOf(where);
        try {
            m_conn = openSeparate(editor, mode, guardedServerSettings(m_state->rules));
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::Refused)
                throw;
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("Редактор запросов работает на сервере под своим пользователем %1, и войти "
                                         "под ним не удалось.\r%2\rАдминистратор сервера создает этого пользователя "
                                         "один раз (createuser %1) и назначает ему права командой LorvaneDb grant; "
                                         "пароль пользователя задается в файле паролей, как и пароль программ.")
                              .arg(editor.user, e.text()));
        }
        guardServerConnection(*m_conn, m_state.get());
        return;
    }
    m_conn = openSeparate(where, mode);
    QSqlDatabase& db = m_conn->qdb();
    if (!m_state->rules.allowChanges) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA query_only=1")))
            throw DbError(DbError::Kind::Statement, q.lastError().text());
    }
    if (sqlite3_set_authorizer(sqliteHandle(db), authorize, m_state.get()) != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Соединение с базой данных не открыто"));
    sqlite3_trace_v2(sqliteHandle(db), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, statementStarts, m_state.get());
    sqlite3_progress_handler(sqliteHandle(db), 20000, stillRunning, m_state.get());
}

GuardedConnection::~GuardedConnection() {
    m_conn.reset();
}

const StatementRules& GuardedConnection::rules() const {
    return m_state->rules;
}

bool GuardedConnection::takeStructureRefusal() {
    return std::exchange(m_state->structureTouched, false);
}

} // namespace lv::db
