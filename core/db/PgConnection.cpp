// A connection to a database on a PostgreSQL server: opening it, the locks
// that keep the programs' promises (one writer at a time, exclusive mode),
// and the texts a user reads when the server cannot be used.
#include "core/db/Database.h"
#include "core/db/PgStatement.h"
#include "core/db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>

#include <libpq-fe.h>

#include <map>
#include <set>
#include <thread>

#include <unistd.h>

namespace lv::db {

namespace {

// Advisory lock keys, private to each database on a server. Every writing
// transaction of the programs takes the write lock first, so writers go one
// at a time as on the file; each program holds the presence lock for as long
// as it has the database open, shared, or exclusive in "Монопольно".
constexpr long long kWriteLockKey = 0x4C76'5772'6974; // "Lv" "writ"
constexpr long long kPresenceKey = 0x4C76'5072'6573;  // "Lv" "Pres"

// A program's presence on a server database: a connection of its own that
// holds the presence lock while any connection of the program is open there.
struct Presence {
    PGconn* conn = nullptr;
    bool exclusive = false;
    int users = 0;
    std::set<int> backends; // the server processes of this program's connections
};

QMutex g_presenceMutex;
std::map<QString, Presence> g_presence;

QString applicationTag() {
    const QString app = QCoreApplication::applicationName();
    return (app.isEmpty() ? QStringLiteral("lv") : app).left(40) + QLatin1Char(':') + QString::number(::getpid());
}

QString serverText(const QString& libpq) {
    QString t = libpq.trimmed();
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

// libpq's password file: PGPASSFILE, else ~/.pgpass.
QString passwordFile() {
    const QByteArray env = qgetenv("PGPASSFILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.pgpass");
}

// What a user reads when the server does not let the program in.
DbError openFailure(const Location& where, const QString& libpq) {
    const QString t = libpq.toLower();
    const QString what = where.display();
    const QString tail = QStringLiteral("\r\r") + serverText(libpq);
    if (t.contains(QLatin1String("password authentication failed")) ||
        t.contains(QLatin1String("authentication failed")))
        return DbError(DbError::Kind::Refused,
                       QStringLiteral("Сервер базы данных отказал во входе: неверный пароль пользователя %1.\r"
                                      "Пароль задается в файле паролей %2.")
                               .arg(where.user.isEmpty() ? QStringLiteral("по умолчанию") : where.user,
                                    QDir::toNativeSeparators(passwordFile())) +
                           tail);
    if (t.contains(QLatin1String("no password supplied"))) {
        const QFileInfo pass(passwordFile());
        if (pass.exists() && (pass.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                    QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther)))
            return DbError(DbError::Kind::Refused,
                           QStringLiteral("Файл паролей %1 доступен другим пользователям компьютера, и библиотека "
                                          "сервера его не читает.\rРазрешите его только владельцу: chmod 600 %1")
                                   .arg(QDir::toNativeSeparators(pass.absoluteFilePath())) +
                               tail);
        return DbError(DbError::Kind::Refused,
                       QStringLiteral("Сервер базы данных требует пароль, а в файле паролей %1 его нет.")
                               .arg(QDir::toNativeSeparators(passwordFile())) +
                           tail);
    }
    if (t.contains(QLatin1String("role")) && t.contains(QLatin1String("does not exist")))
        return DbError(DbError::Kind::Refused,
                       QStringLiteral("На сервере нет пользователя %1.").arg(where.user) + tail);
    if (t.contains(QLatin1String("database")) && t.contains(QLatin1String("does not exist")))
        return DbError(DbError::Kind::Missing, QStringLiteral("На сервере нет базы данных %1.").arg(where.name) + tail);
    if (t.contains(QLatin1String("too many clients")) || t.contains(QLatin1String("remaining connection slots")))
        return DbError(DbError::Kind::Locked,
                       QStringLiteral("Сервер базы данных не принимает больше соединений.") + tail);
    return DbError(DbError::Kind::Missing, QStringLiteral("Нет связи с сервером базы данных:\r%1").arg(what) + tail);
}

QString connectOptions() {
    // libpq reads the options as "key=value" pairs; QtSql joins them with spaces.
    return QStringLiteral("connect_timeout=10;application_name=") + applicationTag();
}

// The server's notices ("already exists, skipping") are for a console: a
// program of ours says what it has to say itself.
void quietNotices(PGconn* c) {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
}

PGconn* connectRaw(const Location& where) {
    const QByteArray info = (where.conninfo() + QStringLiteral(" connect_timeout=10 application_name='") +
                             applicationTag() + QLatin1Char('\''))
                                .toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        throw openFailure(where, why);
    }
    quietNotices(c);
    return c;
}

bool tryLock(PGconn* c, bool exclusive) {
    const QByteArray sql =
        QByteArray(exclusive ? "SELECT pg_try_advisory_lock(" : "SELECT pg_try_advisory_lock_shared(") +
        QByteArray::number(kPresenceKey) + ")";
    PGresult* r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
    return ok;
}

// Takes this program's presence on the database: false when another program
// holds it exclusively, or (for exclusive) has it open at all.
bool acquirePresence(const Location& where, bool exclusive) {
    QMutexLocker guard(&g_presenceMutex);
    const QString key = where.key();
    auto it = g_presence.find(key);
    if (it != g_presence.end()) {
        Presence& p = it->second;
        if (exclusive && !p.exclusive) {
            // This program has it open; it may become exclusive only when no
            // other program has.
            if (!tryLock(p.conn, true))
                return false;
            p.exclusive = true;
        }
        ++p.users;
        return true;
    }
    PGconn* c = connectRaw(where);
    if (!tryLock(c, exclusive)) {
        PQfinish(c);
        return false;
    }
    g_presence[key] = Presence{c, exclusive, 1};
    return true;
}

void releasePresence(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(where.key());
    if (it == g_presence.end() || --it->second.users > 0)
        return;
    PQfinish(it->second.conn); // its locks go with it
    g_presence.erase(it);
}

void noteBackend(const Location& where, int pid, bool open) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(where.key());
    if (it == g_presence.end())
        return;
    if (open)
        it->second.backends.insert(pid);
    else
        it->second.backends.erase(pid);
}

// This program's own server processes on the database, its presence's first.
QByteArray ownBackends(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(where.key());
    if (it == g_presence.end())
        return "0";
    QByteArray list = QByteArray::number(PQbackendPID(it->second.conn));
    for (int pid : it->second.backends)
        list += ',' + QByteArray::number(pid);
    return list;
}

QVariant firstValue(PGconn* c, const QByteArray& sql) {
    PGresult* r = PQexec(c, sql.constData());
    QVariant v;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString why = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
        throw DbError(DbError::Kind::Statement, why.trimmed(), QString::fromUtf8(sql));
    return v;
}

QString notOursOnServer(const Location& where) {
    return QStringLiteral("База данных на сервере не является базой данных программы:\r%1").arg(where.display());
}

} // namespace

int liveServerConnections(Connection& c) {
    // Every session of a role (server processes of their own have none) on
    // this database, but this program's own.
    const QByteArray sql = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                           "usesysid IS NOT NULL AND pid <> pg_backend_pid() AND pid NOT IN (" +
                           ownBackends(c.location()) + ")";
    return firstValue(c.pgHandle(), sql).toInt();
}

void Connection::openServer() {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid())
        throw DbError(DbError::Kind::Missing,
                      QStringLiteral("Нет модуля связи с сервером PostgreSQL (пакет libqt6sql6-psql)."));
    m_db.setHostName(m_loc.host);
    if (m_loc.port > 0)
        m_db.setPort(m_loc.port);
    m_db.setDatabaseName(m_loc.name);
    m_db.setUserName(m_loc.user);
    m_db.setConnectOptions(connectOptions());
    try {
        if (!m_db.open())
            throw openFailure(m_loc, m_db.lastError().databaseText().isEmpty() ? m_db.lastError().text()
                                                                               : m_db.lastError().databaseText());
        const QVariant h = m_db.driver()->handle();
        // QtSql names the handle by libpq's struct (PGconn is its typedef).
        if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
            throw DbError(DbError::Kind::Missing, QStringLiteral("Драйвер базы данных не PostgreSQL"));
        m_pg = *static_cast<PGconn* const*>(h.data());
        if (!m_pg)
            throw DbError(DbError::Kind::Missing, QStringLiteral("Соединение с сервером не открыто"));
        quietNotices(m_pg);

        // Times the server reports (the sessions' clock) in the workstation's
        // own zone, as the file gives them; a writer waits for the write lock
        // as long as a writer waits for the file (then says the database is busy).
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty()) {
            char* lit = PQescapeLiteral(m_pg, zone.constData(), size_t(zone.size()));
            if (lit) {
                PGresult* r = PQexec(m_pg, (QByteArray("SET TIME ZONE ") + lit).constData());
                PQclear(r); // a zone the server does not know leaves its own
                PQfreemem(lit);
            }
        }
        pgExecSimple(m_pg, "SET lock_timeout = '10s'");

        if (m_programDatabase) {
            // The server's catalog lists every table, whoever may read it.
            const int tables = firstValue(m_pg, "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() "
                                                "AND tablename IN ('tuser', 'tparapl')")
                                   .toInt();
            if (tables != 2) {
                const int any =
                    firstValue(m_pg, "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()").toInt();
                throw DbError(DbError::Kind::NotDatabase,
                              any == 0 ? QStringLiteral("База данных на сервере пуста:\r%1\rСоздайте в ней базу "
                                                        "программы командой LorvaneDb create.")
                                             .arg(m_loc.display())
                                       : notOursOnServer(m_loc));
            }
            refuseNewerStructure(firstValue(m_pg, "SELECT snachInt FROM tParApl WHERE ParKod=100").toDouble());
        }
        if (m_mode != OpenMode::ReadOnly) {
            const bool exclusive = m_mode == OpenMode::Exclusive;
            if (!acquirePresence(m_loc, exclusive))
                throw DbError(DbError::Kind::Locked, lockedText());
            m_holdsPresence = true;
            noteBackend(m_loc, PQbackendPID(m_pg), true);
            // No program of ours holds it now; a connection of one that has
            // just closed may still be on its way out of the server's list.
            int others = exclusive ? liveServerConnections(*this) : 0;
            for (int wait = 0; others > 0 && wait < 40; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                others = liveServerConnections(*this);
            }
            if (others > 0)
                throw DbError(DbError::Kind::Locked,
                              QStringLiteral("Ошибка при доступе к базе данных!\rС базой данных работают другие "
                                             "программы (%1): монопольный режим недоступен.")
                                  .arg(others));
        }
    } catch (...) {
        closeServer();
        throw;
    }
}

void Connection::closeServer() {
    const int backend = m_pg ? PQbackendPID(m_pg) : 0;
    closeDriver();
    m_pg = nullptr;
    if (m_holdsPresence) {
        noteBackend(m_loc, backend, false);
        releasePresence(m_loc);
        m_holdsPresence = false;
    }
}

void Connection::pgBeginWrite() {
    try {
        pgExecSimple(m_pg, "BEGIN; SELECT pg_advisory_xact_lock(" + QByteArray::number(kWriteLockKey) + ")");
    } catch (const DbError& e) {
        PGresult* r = PQexec(m_pg, "ROLLBACK");
        PQclear(r);
        if (e.text().contains(QLatin1String("lock timeout")))
            throw DbError(DbError::Kind::Locked,
                          QStringLiteral("База данных занята другой программой (database is "
                                         "locked)"),
                          e.sql());
        throw;
    }
}

void Connection::pgEndWrite(bool commit) {
    if (commit) {
        pgExecSimple(m_pg, "COMMIT");
        return;
    }
    PGresult* r = PQexec(m_pg, "ROLLBACK");
    PQclear(r);
}

} // namespace lv::db
