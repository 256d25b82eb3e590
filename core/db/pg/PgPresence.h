#pragma once

// Inside the layer's server connection: the connections a program opens, and
// its presence on a server database ("a program has it open"), which
// "Монопольно" and the programs' own count of each other rest on.
#include "core/db/Location.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct pg_conn;

namespace lv::db {

// A server connection for `where`, named `tag` on the server (its
// application name), with the programs' session settings and `extra`;
// throws DbError in the programs' words (PgConnection.cpp).
pg_conn* connectServer(const Location& where, const QString& tag, const QStringList& extra);
// This program's name on the server: its name and process number.
QString programTag();

// The program's presence on the database: taken (shared, or exclusive for
// "Монопольно") by its first connection there, held while any is open;
// throws DbError Locked when another program's presence refuses it.
void acquirePresence(const Location& where, bool exclusive);
// Taken again after the server came back (its lock went with the session).
void renewPresence(const Location& where);
// Given up by the program's last connection there.
void releasePresence(const Location& where);
// A server process of one of the program's connections, opened or closed.
void noteBackend(const Location& where, int pid, bool open);
// The program's own server processes on the database, comma-separated.
QByteArray ownBackends(const Location& where);

} // namespace lv::db
