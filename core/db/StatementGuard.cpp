#include "core/db/StatementGuard.h"

#include "core/db/DbError.h"
#include "core/db/SqliteExtensions.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace lv::db {

struct GuardedConnection::State {
    StatementRules rules;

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

namespace {

bool isOneOf(const char* name, std::initializer_list<const char*> names) {
    if (!name)
        return false;
    for (const char* n : names)
        if (sqlite3_stricmp(name, n) == 0)
            return true;
    return false;
}

int authorize(void* data, int action, const char* a1, const char* a2, const char*, const char*) {
    const auto* s = static_cast<const GuardedConnection::State*>(data);
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
        return action == SQLITE_READ && s->hidden(a1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // The engine keeps AUTOINCREMENT counters in a table of its own.
        if (isOneOf(a1, {"sqlite_sequence"}))
            return SQLITE_OK;
        return s->rules.allowChanges && !s->hidden(a1) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ALTER_TABLE:
        return s->rules.allowChanges && !s->hidden(a2) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return isOneOf(a2, {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"}) ? SQLITE_DENY
                                                                                                  : SQLITE_OK;
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_DENY;
    default:
        // Creating and dropping tables, indexes, views and triggers: the
        // table's name comes first or second, as the action has it.
        return s->rules.allowChanges && !s->hidden(a1) && !s->hidden(a2) ? SQLITE_OK : SQLITE_DENY;
    }
}

} // namespace

GuardedConnection::GuardedConnection(const QString& path, OpenMode mode, StatementRules rules)
    : m_state(std::make_unique<State>(State{std::move(rules)})) {
    m_conn = openSeparate(path, mode);
    QSqlDatabase& db = m_conn->qdb();
    if (!m_state->rules.allowChanges) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA query_only=1")))
            throw DbError(DbError::Kind::Statement, q.lastError().text());
    }
    if (sqlite3_set_authorizer(sqliteHandle(db), authorize, m_state.get()) != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Соединение с базой данных не открыто"));
}

GuardedConnection::~GuardedConnection() {
    m_conn.reset();
}

const StatementRules& GuardedConnection::rules() const {
    return m_state->rules;
}

} // namespace lv::db
