#pragma once

#include "core/db/Database.h"

#include <QStringList>

#include <memory>

namespace lv::db {

// The time a statement typed by a user has on a server, its rows' transfer
// included.
inline constexpr int kEditorStatementSeconds = 60;

// What statements typed by a user may do on the connection that runs them.
// The database engine checks every table and column a statement touches,
// under the tables' real names, whatever the text spells (letter case, quotes,
// aliases, views, sub-queries), before the statement runs.
struct StatementRules {
    // False: the connection cannot change the database at all.
    bool allowChanges = true;
    // Tables that can be neither read nor changed.
    QStringList hiddenTables;
    // On a server: the time a statement has, the transfer of its rows
    // included, and the memory the program may take while its rows arrive:
    // room for what a window keeps of them (64 MB of values at most) and for
    // the largest row that fits there. Tests shorten them.
    int seconds = kEditorStatementSeconds;
    qint64 answerBytes = 256LL << 20;
};

// A connection of its own on the database for statements typed by a user,
// bound by the rules: other database files cannot be attached, settings of the
// connection cannot be changed, the engine's file and extension functions
// cannot be called, and, whatever the rules, no table, index, view or trigger
// can be created, altered or dropped and the engine's own tables (sqlite_...,
// a server's catalogs and ID counters) can be neither read nor changed. A
// statement that breaks a rule fails before anything is read or written: on
// SQLite with the engine's "not authorized"; on a server the statement is
// planned first (EXPLAIN) and every table of its plan checked, its
// transactions are read-only unless changes are allowed, and a statement
// runs for at most its rules' seconds, the transfer of its rows included,
// taking at most their answerBytes of the program's memory. There
// the statement may call only the functions a shop's queries need
// (core/db/pg/ServerFunctions.h), change no setting and lock rows only for a
// user who may change them.
class GuardedConnection {
public:
    static constexpr int kServerStatementSeconds = kEditorStatementSeconds;

    GuardedConnection(const Location& where, OpenMode mode, StatementRules rules);
    ~GuardedConnection();
    GuardedConnection(const GuardedConnection&) = delete;
    GuardedConnection& operator=(const GuardedConnection&) = delete;

    Connection& connection() { return *m_conn; }
    const StatementRules& rules() const;
    // True (once) when a statement since the last call was refused for
    // reaching for the structure of the database or the engine's own tables.
    bool takeStructureRefusal();
    // The engine's refusal of a statement (a DbError's text) in the programs'
    // words, with all the engine says of it; other texts as they are.
    QString refusalText(const QString& engineText) const;
    // On a server whose administrator did not withdraw what the server lets
    // every role run: what the editor's users can still make it do, said to
    // them (empty: nothing, and always on the file).
    QString serverReachText() const;

    // What the engine's checks read (kept apart so that its address stays put).
    struct State;

private:
    std::unique_ptr<State> m_state; // outlives the connection that calls into it
    std::unique_ptr<Connection> m_conn;
};

// What a user who stopped a statement reads.
QString statementStoppedText();

} // namespace lv::db
