#pragma once

// Inside the layer's server connection: the connections a program opens, and
// the programs' own locks on a server database, kept in their lock table
// (tBlockingApl) on which only the programs' role has rights: one writer at a
// time, and each program's presence ("a program has it open"), which
// "Монопольно" and the programs' own count of each other rest on.
#include "core/db/DbError.h"
#include "core/db/Location.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct pg_conn;

namespace lv::db {

class PgConnection;

// A server connection for `where`, named `tag` on the server (its
// application name), with the programs' session settings and `extra`;
// throws DbError in the programs' words (PgConnection.cpp).
pg_conn* connectServer(const Location& where, const QString& tag, const QStringList& extra);
// This program's name on the server: its name and process number.
QString programTag();

// The statement that takes the write lock at a writing transaction's start
// and gives the server transaction's number and the server's clock read with
// the lock held: one row, or none when the lock row is missing.
QByteArray writeLockSql();
// The server's clock in milliseconds since 1970-01-01 UTC, as a column.
QByteArray serverClockSql();

// The lock table of the connection's database, asked of the server after the
// write lock could not be taken.
enum class LockTable {
    Usable,  // there, and the connection's role may lock it: the failure was another
    Missing, // not there: a database of an older structure, or one not made yet
    NoRight, // the connection's role may not lock it (its rights not given)
    NoRow,   // its lock row is gone
};
LockTable lockTableState(PgConnection& c);
// What a user reads about a lock table that cannot be used (not Usable).
DbError lockTableRefusal(PgConnection& c, const Location& where, LockTable state);

// The program's presence on the database: taken (shared, or exclusive for
// "Монопольно") by its first connection there, held while any is open;
// throws DbError Locked when another program's presence refuses it, Refused
// when the role may not record it. A database without the lock table (an
// older structure, or one being made) keeps no record of presences: the
// presence is then recorded by recordPresence once the table is made.
void acquirePresence(const Location& where, bool exclusive);
// Recorded again after the server came back (its session went with the
// connection).
void renewPresence(const Location& where);
// Given up by the program's last connection there.
void releasePresence(const Location& where);
// A server process of one of the program's connections, opened or closed.
void noteBackend(const Location& where, int pid, bool open);
// The program's own server processes on the database, comma-separated.
QByteArray ownBackends(const Location& where);

// The presence not recorded yet (its database had no lock table when it was
// taken): its kind (1, or 2 exclusive), its connection's server process
// and name, for a transaction of the program that made the table to record
// it. False when there is nothing to record.
bool unrecordedPresence(const Location& where, int& kind, int& pid, QByteArray& name);
// That transaction committed: the presence is recorded.
void presenceRecorded(const Location& where);

} // namespace lv::db
