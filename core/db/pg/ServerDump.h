#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QStringList>

namespace lv {

// Backups of a database on a PostgreSQL server: the server's own dump
// program writes an archive (its custom format, read back by pg_restore)
// while the programs keep their hold on the database.

// The pg_dump programs of this computer: each installed PostgreSQL version's
// own (Debian keeps them in /usr/lib/postgresql/<version>/bin), then the one
// the PATH finds.
QStringList installedPgDumps();

// A PostgreSQL tool's version as the server numbers its own
// (server_version_num: 150012 for 15.12, 90624 for 9.6.24), from its
// "--version"; 0 when it does not run or says no version.
int pgToolVersion(const QString& program);

// The newest of `candidates` that is at least as new as the server's major
// version (a dump program older than its server refuses to read it). Empty
// when none is, with `why` set to what the user reads.
QString choosePgDump(int serverVersionNum, const QStringList& candidates, QString* why = nullptr);

// Writes an archive of the connection's server database to `target` (an
// existing file there is replaced once the new archive is complete). The
// password is libpq's own (password file, service file), never a command
// line's. Returns "ok", or the text of what failed; never throws.
QString DumpServerDatabase(db::Connection& c, const QString& target,
                           const QStringList& candidates = installedPgDumps());

} // namespace lv
