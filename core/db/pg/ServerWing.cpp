// What the front asks of a server: its connections, its dialect, an empty
// database to build in, the query editor's connection and the backup by
// the server's dump program.
#include "core/db/pg/ServerWing.h"

#include "core/db/Query.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/QueryRoles.h"
#include "core/db/pg/ServerDump.h"

namespace lv::db {

namespace {

// The database stays open: its hold keeps every other program out for as
// long as the dump runs, which reads it over a connection of its own.
class ServerBackup final : public Backup {
public:
    ServerBackup(Connection& c, std::optional<QStringList> programs) : m_c(c), m_programs(std::move(programs)) {}

    bool closesDatabase() const override { return false; }
    QString copyName() const override { return m_c.location().name + QStringLiteral(".dump"); }
    QString copyTo(const QString& target) override {
        return DumpServerDatabase(m_c, target, m_programs ? *m_programs : installedPgDumps());
    }
    // The server reclaims the space of deleted rows by itself (autovacuum).
    bool compactsInPlace() const override { return false; }
    QString compactInPlace() override { return QStringLiteral("ok"); }

private:
    Connection& m_c;
    std::optional<QStringList> m_programs;
};

class ServerWing final : public EngineWing {
public:
    const Dialect& dialect() const override { return serverDialect(); }
    std::unique_ptr<ConnectionBackend> connect(Connection& front) const override {
        return std::make_unique<PgConnection>(front);
    }
    // The programs' statements reach a server through libpq only.
    bool readableByQt() const override { return false; }
    std::unique_ptr<Connection> openEmpty(const Location& where) const override {
        auto c = openSeparate(where, OpenMode::Exclusive);
        requireEmptyServerDatabase(*c);
        return c;
    }
    std::unique_ptr<Connection> openGuarded(const Location& where, OpenMode mode,
                                            GuardedConnection::State* state) const override {
        return openGuardedServer(where, mode, state);
    }
    QString refusalText(const QString& engineText, const Location& where) const override {
        return serverRefusalText(engineText, where);
    }
    std::unique_ptr<Backup> backup(Connection& c, const BackupOptions& options) const override {
        return std::make_unique<ServerBackup>(c, options.programs);
    }
    // The server leaves no files of its compaction beside the programs.
    void removeStaleCompactionFiles(Connection&) const override {}
};

} // namespace

const EngineWing& serverWing() {
    static const ServerWing wing;
    return wing;
}

void requireEmptyServerDatabase(Connection& c) {
    const QString encoding = scalar(QStringLiteral("SHOW server_encoding"), {}, c).toString();
    if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("База данных на сервере не в кодировке UTF8 (%1): создайте ее командой\r"
                                     "CREATE DATABASE ... ENCODING 'UTF8' LC_CTYPE 'ru_RU.UTF-8'")
                          .arg(encoding));
    // Searches and lists ignore case in every alphabet through lower(), which
    // folds Cyrillic only under a character classification that knows it.
    if (scalar(QStringLiteral("SELECT CASE WHEN lower('АБВЁЯ') = 'абвёя' THEN 1 ELSE 0 END"), {}, c).toInt() != 1)
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("Сервер не различает строчные и прописные русские буквы в этой базе данных "
                                     "(LC_CTYPE): создайте ее с LC_CTYPE 'ru_RU.UTF-8' или 'C.UTF-8'."));
    if (!tableNames(c).isEmpty())
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("База данных на сервере не пуста:\r%1\rБаза программы создается только в пустой "
                                     "базе данных.")
                          .arg(c.location().display()));
    // The tables belong to the server user that makes them, who later alters
    // them too (the structure upgrade): it must be able to create them here,
    // which since PostgreSQL 15 only the database's owner can by default.
    if (scalar(QStringLiteral("SELECT CASE WHEN has_schema_privilege(current_schema(), 'CREATE') THEN 1 ELSE 0 END"),
               {}, c)
            .toInt() != 1) {
        Query q(QStringLiteral("SELECT current_user, current_database(), quote_ident(current_user), "
                               "quote_ident(current_database())"),
                c);
        q.exec();
        q.next();
        throw DbError(
            DbError::Kind::Refused,
            QStringLiteral("Пользователь сервера %1 не может создавать таблицы в базе данных %2.\rДля "
                           "создания базы программы и для переноса файла магазина на сервер нужна база "
                           "данных, владелец которой — этот пользователь. Администратор сервера передает "
                           "ее пользователю командой\rALTER DATABASE %4 OWNER TO %3")
                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()));
    }
}

} // namespace lv::db
