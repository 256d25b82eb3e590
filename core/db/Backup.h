#pragma once

// A copy of the programs' database kept aside, each engine its own way: the
// file is compacted into its copy while no connection of this program is open
// on it and this program's claim keeps every other program out; a server's
// database stays open, its hold keeping every other program out, while the
// server's dump program writes an archive, and the server reclaims the space
// of deleted rows by itself.
#include "core/db/Database.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lv::db {

struct BackupOptions {
    // The programs a copy is written with, where the engine writes it with
    // one (a server's dump programs), to choose from; none given: those
    // installed on this computer.
    std::optional<QStringList> programs;
};

class Backup {
public:
    virtual ~Backup() = default;

    // The database is closed (every connection of this program) while it is
    // copied or compacted; the backup's claim keeps other programs out
    // meanwhile. False: it stays open throughout.
    virtual bool closesDatabase() const = 0;
    // The copy's name in the archive folder, after its stamp: the file's own
    // name, or the server's database's with ".dump".
    virtual QString copyName() const = 0;
    // Writes the copy to `target`; a file there is replaced only once the
    // copy is complete and checked. Returns "ok", or the text of what failed;
    // never throws.
    virtual QString copyTo(const QString& target) = 0;
    // Whether the database itself can be compacted after its copy; false
    // where the engine reclaims the space by itself.
    virtual bool compactsInPlace() const = 0;
    // Compacts the (closed) database in place. Returns "ok", or the text of
    // what failed; never throws. The database is never changed before its
    // compacted copy is complete and checked.
    virtual QString compactInPlace() = 0;
};

// The backup of the connection's database (the shared connection of a
// program that holds its database exclusively).
std::unique_ptr<Backup> backupOf(Connection& c, const BackupOptions& options = {});

// Removes what a compaction in place stopped half-way (the program killed)
// left beside the connection's database. Only while nobody else can be
// compacting it, i.e. with the database open exclusively. Nothing where the
// engine compacts its database itself.
void removeStaleCompactionFiles(Connection& c);

} // namespace lv::db
