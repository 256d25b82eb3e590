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

// The file's path as every connection of the program names it (links and
// relative paths resolved), so that two names of one file are one database.
QString canonicalFilePath(const QString& path);

} // namespace lv::db
