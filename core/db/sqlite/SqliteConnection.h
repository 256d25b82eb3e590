#pragma once

// The file's side of a connection: the database is one SQLite file in WAL
// mode, opened through QtSql's driver (a plug-in module reads through it too)
// and run on SQLite's own handle.
#include "core/db/Backend.h"
#include "core/db/Database.h"

#include <QSqlDatabase>

#include <map>
#include <memory>

struct sqlite3;

namespace lv::db {

class LogCheckpointer;

class SqliteConnection final : public ConnectionBackend {
public:
    explicit SqliteConnection(Connection& front);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_db.isOpen(); }
    std::unique_ptr<StatementBackend> prepare(const QString& sql, bool persistent) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void run(const QString& sql) override;
    void copyLogIntoFile() override;

    // QtSql's connection on the file (QSqlDatabase::database(front.name())).
    QSqlDatabase& qdb() { return m_db; }
    sqlite3* handle() const { return m_handle; }
    // What copies this connection's log into the file; null on a connection
    // that only reads.
    const LogCheckpointer* checkpointer() const { return m_checkpointer.get(); }

private:
    // Opens the file through the driver and checks that it reads as a
    // database; writes nothing to it.
    void openFile(bool readOnly);
    void startCheckpointer();
    // Ends the driver's connection (rolling back what is open) and forgets it.
    void closeDriver();

    Connection& m_front;
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    bool m_holdsFileLock = false;
    std::unique_ptr<LogCheckpointer> m_checkpointer;
    // The transaction's own statements (run), prepared once.
    std::map<QString, std::unique_ptr<StatementBackend>> m_control;
};

// The file's side of a connection; null when it is a server's.
SqliteConnection* fileOf(Connection& c);

// The page size of a new database (and of a compacted one).
inline constexpr int kPageSize = 2048;

// True while a connection of this program is open on the file (replacing the
// file under an open connection would lose what it writes).
bool isOpenInProcess(const QString& path);

// Keeps this program's claim on a database file while no connection is open
// on it, e.g. while the file is copied or compacted between closing and
// reopening the connection in exclusive mode: no other program can open it
// meanwhile. Connections of this program are not affected, and a claim is not
// a connection: isOpenInProcess does not count it. A companion lock file this
// program made is removed when a claim ends as its last user, so that a file
// only looked at (and refused) is left with nothing beside it.
class FileClaim {
public:
    FileClaim(const QString& path, OpenMode mode);
    ~FileClaim();
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;
    // False when another program holds the file.
    bool held() const { return m_held; }

private:
    QString m_path;
    bool m_held = false;
};

// Creates an empty SQLite file (no tables), and its folder when there is
// none. Throws DbError when it cannot.
void createEmptyFile(const QString& path);

} // namespace lv::db
