// A program's presence on a server database, kept by a connection of its
// own that holds an advisory lock.
#include "core/db/pg/PgPresence.h"

#include "core/db/Database.h"

#include <QMutex>

#include <libpq-fe.h>

#include <map>
#include <set>

namespace lv::db {

namespace {

constexpr long long kPresenceKey = 0x4C76'5072'6573; // "Lv" "Pres"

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

// One presence per program and database, whichever role a connection of the
// program logs in as (the query editor's has its own).
QString presenceKey(const Location& where) {
    Location l = where;
    l.user.clear();
    return l.key();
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

// The other programs that have the database open now (each holds the
// presence lock).
int otherPresences(PGconn* c) {
    const QByteArray sql = "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND database = (SELECT oid "
                           "FROM pg_database WHERE datname = current_database()) AND classid = " +
                           QByteArray::number(kPresenceKey >> 32) +
                           " AND objid = " + QByteArray::number(kPresenceKey & 0xFFFFFFFF) +
                           " AND objsubid = 1 AND granted AND pid <> pg_backend_pid()";
    PGresult* r = PQexec(c, sql.constData());
    const int n = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    return n;
}

DbError presenceRefused(PGconn* c, bool exclusive) {
    if (!exclusive)
        return DbError(DbError::Kind::Locked, lockedText());
    return DbError(DbError::Kind::Locked, othersConnectedText(otherPresences(c)));
}

} // namespace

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
            if (!tryLock(p.conn, true))
                throw presenceRefused(p.conn, true);
            p.exclusive = true;
        }
        ++p.users;
        return;
    }
    PGconn* c = connectServer(where, programTag() + QStringLiteral(":p"), {});
    if (!tryLock(c, exclusive)) {
        const DbError refusal = presenceRefused(c, exclusive);
        PQfinish(c);
        throw refusal;
    }
    g_presence[key] = Presence{c, exclusive, 1, {}};
}

// After the server came back: the presence's own connection broke with the
// rest, and its lock with it. Taken again as it was held; throws DbError
// Locked when another program got in meanwhile in a way that shuts this one out.
void renewPresence(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
    if (it == g_presence.end())
        return;
    Presence& p = it->second;
    if (PQstatus(p.conn) == CONNECTION_OK) {
        PGresult* r = PQexec(p.conn, "SELECT 1");
        const bool alive = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (alive)
            return;
    }
    PQfinish(p.conn);
    p.conn = connectServer(where, programTag() + QStringLiteral(":p"), {});
    if (!tryLock(p.conn, p.exclusive)) {
        const DbError refusal =
            p.exclusive ? DbError(DbError::Kind::Locked,
                                  QStringLiteral("Связь с сервером базы данных прерывалась, и за это время к базе "
                                                 "подключились другие программы: монопольный режим потерян.\r"
                                                 "Закройте программу и войдите снова."))
                        : DbError(DbError::Kind::Locked, lockedText());
        PQfinish(p.conn);
        p.conn = nullptr;
        g_presence.erase(it);
        throw refusal;
    }
}

void releasePresence(const Location& where) {
    QMutexLocker guard(&g_presenceMutex);
    auto it = g_presence.find(presenceKey(where));
    if (it == g_presence.end() || --it->second.users > 0)
        return;
    PQfinish(it->second.conn); // its locks go with it
    g_presence.erase(it);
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
