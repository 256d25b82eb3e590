#pragma once

// The table of engines: the one door from the database layer's front to each
// engine's wing (core/db/sqlite, the file; core/db/pg, the server). What the
// front does its own way on each engine, it asks of the wing of the
// location's engine here. Nothing else outside a wing includes the wing's
// headers but the room above both wings (core/db/admin), tests and
// benchmarks; a test of the test command keeps it so.
#include "core/db/Backup.h"
#include "core/db/Database.h"
#include "core/db/StatementGuard.h"

#include <QString>

#include <memory>

namespace lv::db {

class ConnectionBackend;
class Dialect;

class EngineWing {
public:
    virtual ~EngineWing() = default;

    // What differs in the SQL text on the engine.
    virtual const Dialect& dialect() const = 0;
    // The engine's side of a connection, not open yet.
    virtual std::unique_ptr<ConnectionBackend> connect(Connection& front) const = 0;
    // Qt's SQL classes can read the engine's databases through a connection
    // of their own (openQtReader).
    virtual bool readableByQt() const = 0;
    // A connection on a database of nothing yet (openEmptyDatabase).
    virtual std::unique_ptr<Connection> openEmpty(const Location& where) const = 0;
    // A connection for statements typed by a user, bound by the state's
    // rules (GuardedConnection).
    virtual std::unique_ptr<Connection> openGuarded(const Location& where, OpenMode mode,
                                                    GuardedConnection::State* state) const = 0;
    // The engine's refusal of a user's statement, in the programs' words
    // (GuardedConnection::refusalText).
    virtual QString refusalText(const QString& engineText, const Location& where) const = 0;
    // The backup of the connection's database (backupOf).
    virtual std::unique_ptr<Backup> backup(Connection& c, const BackupOptions& options) const = 0;
    // What a compaction stopped half-way left beside the connection's
    // database, removed (removeStaleCompactionFiles).
    virtual void removeStaleCompactionFiles(Connection& c) const = 0;
};

// The wing of an engine.
const EngineWing& wingOf(Engine engine);

} // namespace lv::db
