#pragma once

#include <QString>

namespace lv::db {

// The two engines the programs run on. The SQLite file is the embedded
// default for a shop on one computer (in WAL mode every program that opens it
// must run on that computer); a PostgreSQL server serves a shop whose tills
// stand on computers of their own.
enum class Engine { SQLite, PostgreSQL };

// Where a database lies: a file, or a database on a server. The server's
// password never stands here: libpq takes it from its own password file
// (~/.pgpass or PGPASSFILE) or service file.
struct Location {
    Engine engine = Engine::SQLite;
    QString path; // the file (SQLite)
    // The server (PostgreSQL): a host name, an address or a socket's folder
    // (starting with "/"); 0 for libpq's default port; empty user: libpq's
    // default (the system user's name, or PGUSER).
    QString host;
    int port = 0;
    QString name;
    QString user;
    // The roles the query editor's statements log in as (server): for a user
    // who may only read rows (empty: the user's name with "_query" after it),
    // and for one who may change them (empty: "_query_write" after it).
    QString queryUser;
    QString queryWriteUser;

    static Location file(const QString& path);
    static Location server(const QString& host, int port, const QString& name, const QString& user = {});

    bool isServer() const { return engine == Engine::PostgreSQL; }
    // Whether the database is missing: a file that is not there. A server's
    // database is never missing here: whether it answers is for the open to
    // say, in its own words.
    bool missing() const;
    // The same database, whatever spelling named it (a file by its canonical
    // path): connections of one program share their locks by this key.
    QString key() const;
    // As a user reads it: the file's path, or "база <name> на сервере
    // <host>:<port>".
    QString display() const;
    // As a line too short for display() says it: "База: <the file's name>",
    // or "Сервер: <name>".
    QString displayShort() const;
    // The same location, a file named by its canonical path.
    Location canonical() const;
    // libpq's connection string (values quoted as libpq reads them).
    QString conninfo() const;

    // One line naming the database, for a program started on it (a second
    // program in tests, a till in the benchmarks): a file's path as it is, a
    // server's database as "postgresql|host|port|name|user", with
    // "|queryUser" and "|queryWriteUser" after it when they are named.
    QString toText() const;
    static Location fromText(const QString& text);

    friend bool operator==(const Location& a, const Location& b) { return a.key() == b.key(); }
};

// The role libpq logs in as at a location: the one it names, else libpq's
// default (PGUSER, else the system user's name).
QString loginRoleOf(const Location& where);
// The query editor's role at a server location for a user who may only read
// rows (`changes` false) or may change them: its own name when the settings
// give one, else the programs' role's with "_query" or "_query_write" after it.
QString queryRoleOf(const Location& where, bool changes = false);
// The location the query editor's statements log in at, for such a user.
Location queryLocationOf(const Location& where, bool changes);

// A file's path as every connection of the program names it (links and
// relative paths resolved), so that two names of one file are one database;
// the absolute path of a file that is not there yet.
QString canonicalFilePath(const QString& path);

} // namespace lv::db
