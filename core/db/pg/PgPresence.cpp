// The programs' own locks on a server database, in their lock table
// (tBlockingApl, Schema.cpp): the write lock is its first row, locked by each
// writing transaction; a program's presence is a row of its own, kept by a
// connection of its own, that counts while that connection's session lives.
//
// Only the programs' role has rights on the table. The server checks a lock's
// right before it grants the lock, so no statement of another role (the query
// editor's) can take these, whatever its spelling. A role without rights can
// still ask the server for a lock on a table it names (some statements lock
// before they check) and fail once it has it: while it waits, every later
// request for that table waits behind it. So no lock on the table is ever held
// long: the write lock is a row's, taken by writers alone (a statement that
// names the table takes a table lock that does not conflict with it), and a
// presence is a row that lives while its session does, not a lock held for the
// program's life.
#include "core/db/pg/PgPresence.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgResults.h"

#include <QMutex>

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace lv::db {

namespace {

// A program's presence on a server database: a connection of its own, while
// any connection of the program is open there, and its row in the lock table.
struct Presence {
    PGconn* conn = nullptr;
    bool exclusive = false;
    bool recorded = false; // its row is in the lock table (false: the database had none)
    int users = 0;
    std::set<int> backends; // the server processes of this program's connections
};

QMutex g_presenceMutex;
std::map<QString, Presence> g_presence;

// One presence per program and database, whichever role a connection of the
// program logs in as.
QString presenceKey(const Location& where) {
    Location l = where;
    l.user.clear();
    return l.key();
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Result ask(PGconn* c, const QByteArray& sql) {
    return Result(PQexec(c, sql.constData()), PQclear);
}

bool succeeded(const Result& r) {
    return r && !failedStatus(PQresultStatus(r.get()));
}

QString noRightText(const QString& role) {
    return QStringLiteral("Пользователю сервера %1 не даны права на таблицы программы: у него нет права на таблицу "
                          "блокировок tBlockingApl.\rАдминистратор дает права командой LorvaneDb grant.")
        .arg(role);
}

// A presence row counts while its connection's session does: the server
// process it names is there, on this database, under its name, as a role with
// the programs' rights (a session of another role that happened to get the
// process number of one that ended is none of the programs').
constexpr char kLive[] = "EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = b.pid AND a.application_name = "
                         "b.appname AND a.datname = current_database() AND has_table_privilege(a.usesysid, "
                         "'tblockingapl', 'UPDATE'))";

// The failure of a step of recording a presence, in the programs' words.
DbError recordFailure(PGconn* c, const Result& r) {
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c)).trimmed();
    if (state && qstrcmp(state, "42501") == 0)
        return DbError(DbError::Kind::Refused, noRightText(QString::fromUtf8(PQuser(c))));
    if (state && qstrcmp(state, "55P03") == 0)
        return DbError(DbError::Kind::Locked,
                       QStringLiteral("База данных занята другой программой (database is locked)"));
    return DbError(DbError::Kind::Statement, why);
}

// Records the presence of the program whose presence connection `c` is (kind
// 2 when exclusive), or makes its record exclusive. One program at a time
// (the lock table's presence row); the records of sessions that are over are
// dropped first. Throws DbError Locked when another program's presence shuts
// this one out. False when the database keeps no record of presences: no
// lock table (an older structure, or one being made), or its rows gone.
bool record(PGconn* c, bool exclusive) {
    const auto rollback = [&] { ask(c, "ROLLBACK"); };
    const Result lock =
        ask(c, "BEGIN; SELECT id FROM tblockingapl WHERE id = " + QByteArray::number(schema::kPresenceLockRow) +
                   " FOR UPDATE");
    if (!succeeded(lock)) {
        const char* state = lock ? PQresultErrorField(lock.get(), PG_DIAG_SQLSTATE) : nullptr;
        const DbError failure = recordFailure(c, lock);
        rollback();
        if (state && qstrcmp(state, "42P01") == 0) // undefined table
            return false;
        throw failure;
    }
    if (PQntuples(lock.get()) != 1) {
        rollback();
        return false;
    }
    const Result others = ask(c, QByteArray("DELETE FROM tblockingapl b WHERE b.kind > 0 AND NOT ") + kLive +
                                     "; SELECT count(*) FILTER (WHERE kind = 2), count(*) FROM tblockingapl WHERE "
                                     "kind > 0 AND pid <> pg_backend_pid()");
    if (!succeeded(others) || PQntuples(others.get()) != 1) {
        const DbError failure = recordFailure(c, others);
        rollback();
        throw failure;
    }
    const int exclusiveOthers = std::atoi(PQgetvalue(others.get(), 0, 0));
    const int all = std::atoi(PQgetvalue(others.get(), 0, 1));
    if (exclusiveOthers > 0 || (exclusive && all > 0)) {
        rollback();
        throw DbError(DbError::Kind::Locked, exclusiveOthers > 0 ? lockedText() : othersConnectedText(all));
    }
    const QByteArray kind = exclusive ? "2" : "1";
    const QByteArray mine = "pid = pg_backend_pid() AND appname = current_setting('application_name')";
    const Result stored = ask(c, "UPDATE tblockingapl SET kind = " + kind + " WHERE " + mine +
                                     "; INSERT INTO tblockingapl (kind, pid, appname) SELECT " + kind +
                                     ", pg_backend_pid(), current_setting('application_name') WHERE NOT EXISTS "
                                     "(SELECT 1 FROM tblockingapl WHERE " +
                                     mine + "); COMMIT");
    if (!succeeded(stored)) {
        const DbError failure = recordFailure(c, stored);
        rollback();
        throw failure;
    }
    return true;
}

// The first row of a request on a program's connection; throws its failure.
std::vector<QString> firstRow(PgConnection& c, const QByteArray& sql) {
    const Result r(c.request([&](PGconn* pg) { return PQsendQuery(pg, sql.constData()); }, QString::fromUtf8(sql)),
                   PQclear);
    if (!succeeded(r))
        throw DbError(DbError::Kind::Statement, QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed(),
                      QString::fromUtf8(sql));
    std::vector<QString> row;
    for (int i = 0; PQntuples(r.get()) > 0 && i < PQnfields(r.get()); ++i)
        row.push_back(QString::fromUtf8(PQgetvalue(r.get(), 0, i)));
    return row;
}

} // namespace

QByteArray writeLockSql() {
    // A row lock: the server checks the right to it before it takes it, and
    // the table lock under it (the one a statement that only names the table
    // takes too) does not stand in a writer's way. The server transaction's
    // number comes in the same answer: a commit whose answer is lost is
    // looked up by it.
    // The server's clock is read once the lock is held (the row locked in a
    // step of its own, before the answer's columns are computed): a moment
    // taken under the lock is later than every commit before it, so the
    // documents dated by it follow the order they were written in whatever
    // the computers' clocks say.
    return "WITH l AS MATERIALIZED (SELECT id FROM tblockingapl WHERE id = " +
           QByteArray::number(schema::kWriteLockRow) + " FOR UPDATE) SELECT txid_current(), " + serverClockSql() +
           " FROM l";
}

QByteArray serverClockSql() {
    return "(extract(epoch FROM clock_timestamp()) * 1000)::int8";
}

LockTable lockTableState(PgConnection& c) {
    const std::vector<QString> row =
        firstRow(c, "SELECT to_regclass('tblockingapl') IS NOT NULL, COALESCE(has_table_privilege("
                    "to_regclass('tblockingapl'), 'UPDATE'), false)");
    if (row.size() != 2 || row[0] != QLatin1String("t"))
        return LockTable::Missing;
    return row[1] == QLatin1String("t") ? LockTable::Usable : LockTable::NoRight;
}

DbError lockTableRefusal(PgConnection& c, const Location& where, LockTable state) {
    const QString upgrade = QStringLiteral("\rАдминистратор восстанавливает ее командой LorvaneDb upgrade на своем "
                                           "компьютере.");
    switch (state) {
    case LockTable::NoRight:
        return DbError(DbError::Kind::Refused, noRightText(firstRow(c, "SELECT current_user").at(0)));
    case LockTable::NoRow:
        return DbError(DbError::Kind::Refused,
                       QStringLiteral("В базе данных на сервере нет строки блокировки записи (таблица tBlockingApl):"
                                      "\r%1")
                               .arg(where.display()) +
                           upgrade);
    case LockTable::Missing:
    case LockTable::Usable:
        break;
    }
    // A database of the programs says its structure's version; another one
    // (the shared discount cards) only what it lacks.
    if (firstRow(c, "SELECT to_regclass('tparapl') IS NOT NULL").at(0) == QLatin1String("t")) {
        const std::vector<QString> version = firstRow(c, "SELECT snachInt FROM tParApl WHERE ParKod=100");
        const int v = version.empty() ? 0 : int(version.front().toDouble());
        if (v < schema::kVersion)
            return DbError(DbError::Kind::Refused, serverUpgradeText(v));
    }
    return DbError(DbError::Kind::Refused,
                   QStringLiteral("В базе данных на сервере нет таблицы блокировок программ tBlockingApl:\r%1\r"
                                  "Администратор создает ее командой LorvaneDb upgrade на своем компьютере (для "
                                  "общей базы дисконтных карт: LorvaneDb upgrade --db и ее имя).")
                       .arg(where.display()));
}

// Takes this program's presence on the database; throws DbError Locked when
// another program holds it exclusively, or (for exclusive) has it open at all.
void acquirePresence(const Location& where, bool exclusive) {
    QMutexLocker guard(&g_presenceMutex);
    const QString key = presenceKey(where);
    auto it = g_presence.find(key);
    if (it != g_presence.end()) {
        Presence& p = it->second;
        if (exclusive && !p.exclusive) {
            // This program has it open; it may become exclusive only when no
            // other program has.
            if (p.recorded)
                record(p.conn, true);
            p.exclusive = true;
        }
        ++p.users;
        return;
    }
    PGconn* c = connectServer(where, programTag() + QStringLiteral(":p"), {});
    bool recorded = false;
    try {
        recorded = record(c, exclusive);
    } catch (...) {
        PQfinish(c);
        throw;
    }
    g_presence[key] = Presence{c, exclusive, recorded, 1, {}};
}

// After the server came back: the presence's own connection broke with the
// rest, and its session with it. Recorded again as it was held; throws
// DbError Locked when another program got in meanwhile in a way that shuts
// this one out.
void renewPresence(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
    if (it == g_presence.end())
        return;
    Presence& p = it->second;
    if (PQstatus(p.conn) == CONNECTION_OK && succeeded(ask(p.conn, "SELECT 1")))
        return;
    PQfinish(std::exchange(p.conn, nullptr));
    p.conn = connectServer(where, programTag() + QStringLiteral(":p"), {});
    try {
        p.recorded = record(p.conn, p.exclusive);
    } catch (const DbError& e) {
        const bool exclusive = p.exclusive;
        PQfinish(p.conn);
        g_presence.erase(it);
        if (e.kind() == DbError::Kind::Locked && exclusive)
            throw DbError(DbError::Kind::Locked,
                          QStringLiteral("Связь с сервером базы данных прерывалась, и за это время к базе "
                                         "подключились другие программы: монопольный режим потерян.\r"
                                         "Закройте программу и войдите снова."));
        throw;
    }
}

void releasePresence(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
    if (it == g_presence.end() || --it->second.users > 0)
        return;
    // Said at once: an exclusive open that comes right after finds the
    // program gone, not a session still on its way out.
    if (it->second.recorded && PQstatus(it->second.conn) == CONNECTION_OK)
        ask(it->second.conn, "DELETE FROM tblockingapl WHERE pid = pg_backend_pid()");
    PQfinish(it->second.conn);
    g_presence.erase(it);
}

bool unrecordedPresence(const Location& where, int& kind, int& pid, QByteArray& name) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
    if (it == g_presence.end() || it->second.recorded || PQstatus(it->second.conn) != CONNECTION_OK)
        return false;
    kind = it->second.exclusive ? 2 : 1;
    pid = PQbackendPID(it->second.conn);
    name = PQparameterStatus(it->second.conn, "application_name");
    return true;
}

void presenceRecorded(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
    if (it != g_presence.end())
        it->second.recorded = true;
}

void noteBackend(const Location& where, int pid, bool open) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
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
    auto it = g_presence.find(presenceKey(where));
    if (it == g_presence.end())
        return "0";
    QByteArray list = QByteArray::number(PQbackendPID(it->second.conn));
    for (int pid : it->second.backends)
        list += ',' + QByteArray::number(pid);
    return list;
}

} // namespace lv::db
