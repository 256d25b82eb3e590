/*
 * Gives the benchmark programs their common ground: choosing engines on the command line, making
 * and dropping databases, watching the statements a piece of work runs, and printing the figures.
 * BenchDatabases reaches for a server only when one is first needed, clones new databases there
 * from a template it builds once, and drops what it made when destroyed. The statement watchers
 * hook the connection, run the work handed to them and unhook again even if it throws, so they
 * must not be nested on one connection. Setup failures are thrown, not ended by an exit.
 */
#include "bench/Engines.h"

#include "core/content/DatabaseBuilder.h"
#include "core/db/admin/ServerCopy.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <QSqlDriver>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace lv::bench {

namespace {

// `key` is what the user types after --engine=, `name` is what the tables print.
struct EngineNames {
    Engine engine;
    const char* key;
    const char* name;
};
// The order is relied upon: takeEngineArgument() picks "both" and "all" by position, and returns
// the chosen engines in this order.
constexpr EngineNames kEngines[] = {{Engine::SQLite, "sqlite", "SQLite"},
                                    {Engine::SQLiteNormal, "sqlite-normal", "SQLite NORMAL"},
                                    {Engine::Server, "pg", "PostgreSQL"}};

// LV_SOURCE_DIR is set at build time and must be a string literal, as it is joined to the path
// here. The script is thus found whatever folder the program is started from.
QString serverScript() {
    return QStringLiteral(LV_SOURCE_DIR "/scripts/pg-test-server.sh");
}

} // namespace

// A value that is not in the table gives an empty string, not null, so the result can be printed
// as it is.
const char* engineName(Engine e) {
    for (const EngineNames& n : kEngines)
        if (n.engine == e)
            return n.name;
    return "";
}

const char* engineKey(Engine e) {
    for (const EngineNames& n : kEngines)
        if (n.engine == e)
            return n.key;
    return "";
}

// Takes its own arguments out of argv and moves the others down, so that later readers do not see
// them: "prog --engine=pg --once" leaves argc at 2 with "--once" in argv[1]. Several --engine
// arguments add up, duplicates count once, and the result follows the table, so "pg,sqlite" still
// runs SQLite first.
std::vector<Engine> takeEngineArgument(int& argc, char** argv) {
    QStringList names;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--engine=")))
            names << arg.mid(9).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            argv[out++] = argv[i];
    }
    argc = out;
    // An empty "--engine=" ends up here too, because empty parts are skipped above.
    if (names.isEmpty())
        return {Engine::SQLite};
    bool chosen[std::size(kEngines)] = {};
    for (const QString& name : names) {
        if (name == QLatin1String("both")) {
            // The first and third rows of kEngines: the file with its usual syncing, and the
            // server.
            chosen[0] = chosen[2] = true;
            continue;
        }
        if (name == QLatin1String("all")) {
            chosen[0] = chosen[1] = chosen[2] = true;
            continue;
        }
        bool known = false;
        // No early exit is needed, as the keys differ. The server also answers to "postgresql".
        for (size_t k = 0; k < std::size(kEngines); ++k)
            if (name == QLatin1String(kEngines[k].key) ||
                (kEngines[k].engine == Engine::Server && name == QLatin1String("postgresql")))
                known = chosen[k] = true;
        if (!known)
            stop(QStringLiteral("--engine=%1: sqlite, pg, both, sqlite-normal or all").arg(name));
    }
    std::vector<Engine> out_;
    for (size_t k = 0; k < std::size(kEngines); ++k)
        if (chosen[k])
            out_.push_back(kEngines[k].engine);
    return out_;
}

namespace {
// Set by takeOnceArgument() and read by runs() and onceOnly(), so the arguments must be taken
// before measures are registered.
bool g_once = false;
} // namespace

// For programs whose measure makes no sense with relaxed syncing. If sqlite-normal was the only
// engine asked for, the returned list is empty, and the caller has to cope with that.
std::vector<Engine> takeSyncedEngineArgument(int& argc, char** argv) {
    std::vector<Engine> engines = takeEngineArgument(argc, argv);
    if (std::erase(engines, Engine::SQLiteNormal))
        std::fprintf(stderr, "sqlite-normal: not measured here (the programs' file syncs at every commit)\n");
    return engines;
}

// Removes each exact occurrence of the flag and keeps the order of the rest. "--once=1" is not a
// match for "--once" and stays in argv.
bool takeFlagArgument(int& argc, char** argv, const char* flag) {
    bool given = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            given = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return given;
}

void takeOnceArgument(int& argc, char** argv) {
    // The call stands on the left on purpose: with g_once first, a second call would short-circuit
    // and leave the flag in argv.
    g_once = takeFlagArgument(argc, argv, "--once") || g_once;
}

int runs(int usual) {
    return g_once ? 1 : usual;
}

bool onceOnly() {
    return g_once;
}

// ---------------------------------------------------------------------------

BenchDatabases::BenchDatabases(const QString& folder) : m_folder(folder) {}

// The order matters. The program's shared connection closes first, the databases are dropped while
// the admin connection still lives, then that connection ends, and only then is a server of our
// own stopped and its folder deleted. After keep(), databases, server and folder all stay.
BenchDatabases::~BenchDatabases() {
    db::closeShared();
    if (m_admin && !m_keep) {
        for (const QString& name : m_made)
            PQclear(PQexec(m_admin, ("DROP DATABASE IF EXISTS " + name.toUtf8() + " WITH (FORCE)").constData()));
    }
    if (m_admin)
        PQfinish(m_admin);
    if (m_ownServer && !m_keep)
        QProcess::execute(serverScript(), {QStringLiteral("stop"), m_state});
    if (m_ownServer && !m_keep)
        QDir(m_state).removeRecursively();
}

// Prints the folder only when a server is already in use, and lists the databases made up to now,
// so it tells most when called after they are created.
void BenchDatabases::keep() {
    m_keep = true;
    if (!m_state.isEmpty())
        std::printf("the server's state folder: %s (databases %s)\n", qPrintable(m_state),
                    qPrintable(m_made.join(QStringLiteral(", "))));
}

// admin() is called for its effect: it sets m_state, and starts a server if none was named, so the
// socket file can then be read.
QString BenchDatabases::serverSocket() {
    admin();
    QFile f(m_state + QStringLiteral("/socket"));
    if (!f.open(QIODevice::ReadOnly))
        stop(QStringLiteral("no server state in %1").arg(m_state));
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Connects on the first call and returns the same connection afterwards; the object keeps
// ownership and callers must not finish it. LV_BENCH_PG holds the state folder of a running
// server, not a connection string. Without it, a server is started in a temporary folder whose
// name carries the process number, so that programs run side by side do not share one.
pg_conn* BenchDatabases::admin() {
    if (m_admin)
        return m_admin;
    m_state = qEnvironmentVariable("LV_BENCH_PG");
    if (m_state.isEmpty()) {
        // A durable server of this program's own: each of its commits is
        // synced as the file's are.
        m_state = QDir::tempPath() + QStringLiteral("/lvbench-pg-%1").arg(::getpid());
        std::fprintf(stderr, "starting a server of our own (%s)\n", qPrintable(m_state));
        QProcess p;
        // The script's error output goes straight to the terminal, so a failed start shows its
        // cause beside the short message thrown below.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(serverScript(), {QStringLiteral("start"), m_state, QStringLiteral("--durable")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            stop(QStringLiteral("the server did not start (%1)").arg(serverScript()));
        // Set only for a server started here. The destructor stops the server and deletes the
        // state folder on this flag alone, so one named by LV_BENCH_PG is left running.
        m_ownServer = true;
    }
    QFile f(m_state + QStringLiteral("/socket"));
    if (!f.open(QIODevice::ReadOnly))
        stop(QStringLiteral("LV_BENCH_PG=%1 names no running server (scripts/pg-test-server.sh start %1 --durable)")
                 .arg(m_state));
    // libpq takes a host that begins with a slash as the folder of a Unix socket.
    const QByteArray info = "host=" + f.readAll().trimmed() + " dbname=postgres user=postgres";
    m_admin = PQconnectdb(info.constData());
    if (PQstatus(m_admin) != CONNECTION_OK)
        stop(QStringLiteral("the server: %1").arg(QString::fromUtf8(PQerrorMessage(m_admin))));
    // Swallows notices, such as the one DROP DATABASE IF EXISTS gives for a missing database,
    // which libpq would otherwise print among the results.
    PQsetNoticeProcessor(
        m_admin, [](void*, const char*) {}, nullptr);
    return m_admin;
}

// Runs one statement on the admin connection, outside a transaction block, as CREATE and DROP
// DATABASE require. The message is copied before PQclear(), because its memory belongs to the
// result.
void BenchDatabases::serverExec(const QByteArray& sql) {
    PGresult* r = PQexec(admin(), sql.constData());
    const ExecStatusType st = PQresultStatus(r);
    const QString why = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(("the server: " + why + " (" + QString::fromUtf8(sql) + ")").toStdString());
}

// Names the settings that decide what a commit costs, so that printed figures can be compared. A
// SHOW gives its name and value, as in "fsync on"; from version() only the first two words are
// taken. A query that fails is left out.
QString BenchDatabases::serverDescription() {
    QStringList parts;
    for (const char* sql : {"SELECT version()", "SHOW fsync", "SHOW synchronous_commit", "SHOW full_page_writes",
                            "SHOW wal_sync_method", "SHOW shared_buffers"}) {
        PGresult* r = PQexec(admin(), sql);
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            QString v = QString::fromUtf8(PQgetvalue(r, 0, 0));
            parts << (QByteArray(sql).startsWith("SHOW ") ? QString::fromLatin1(sql + 5) + QLatin1Char(' ') + v
                                                          : v.section(QLatin1Char(' '), 0, 1));
        }
        PQclear(r);
    }
    return parts.join(QStringLiteral(", "));
}

// Makes a name that can stand unquoted in SQL: lower case, with every character other than ASCII
// letters and digits turned into an underscore. In process 42, "Year-1.db" becomes
// "lvb_42_year_1". Names that differ only in such characters or in their extension meet in one
// database.
QString BenchDatabases::serverName(const QString& name) const {
    QString n = QStringLiteral("lvb_%1_%2").arg(::getpid()).arg(QFileInfo(name).completeBaseName().toLower());
    for (QChar& ch : n)
        if (!ch.isLetterOrNumber() || ch.unicode() > 127)
            ch = QLatin1Char('_');
    return n;
}

// Whatever already has that name is removed first, so the result is always fresh. A file name
// without an extension gets ".db". On the server the content is built once, in a template, and
// each further database is a clone of it.
db::Location BenchDatabases::create(Engine e, const QString& name) {
    if (e != Engine::Server) {
        const QString path =
            m_folder + QLatin1Char('/') + (QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".db") : name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        remove(db::Location::file(path));
        content::createDeliveredDatabase(path);
        return db::Location::file(path);
    }
    if (m_template.isEmpty()) {
        const QString t = serverName(QStringLiteral("template"));
        serverExec("DROP DATABASE IF EXISTS " + t.toUtf8() + " WITH (FORCE)");
        serverExec("CREATE DATABASE " + t.toUtf8());
        // Noted before the content is built, so that the destructor drops a half-built template as
        // well. m_template is set only after the build succeeds, so a later call does not clone an
        // unfinished one.
        m_made << t;
        content::createServerDatabase(db::Location::server(serverSocket(), 0, t, QStringLiteral("postgres")));
        m_template = t;
    }
    return copy(db::Location::server(serverSocket(), 0, m_template, QStringLiteral("postgres")), name);
}

// A file is copied into the source's own folder, whatever folder `name` may give. The target is
// removed first, so `name` must not lead back to the source. Only the main file is copied: what
// still sits in the source's write-ahead log does not come along unless it was moved into the file
// beforehand.
db::Location BenchDatabases::copy(const db::Location& from, const QString& name) {
    if (!from.isServer()) {
        const QString path = QFileInfo(from.path).absolutePath() + QLatin1Char('/') +
                             (QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".db") : name);
        // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
        remove(db::Location::file(path));
        if (!QFile::copy(from.path, path))
            stop(QStringLiteral("cannot copy %1 to %2").arg(from.path, path));
        // The copy takes over the permissions of its source, which may be read-only, and the
        // benchmarks write to it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return db::Location::file(path);
    }
    const QString n = serverName(name);
    serverExec("DROP DATABASE IF EXISTS " + n.toUtf8() + " WITH (FORCE)");
    // PostgreSQL refuses to clone a database that other sessions are connected to, so connections
    // to the source must be closed before this call.
    serverExec("CREATE DATABASE " + n.toUtf8() + " TEMPLATE " + from.name.toUtf8());
    if (!m_made.contains(n))
        m_made << n;
    return db::Location::server(serverSocket(), 0, n, QStringLiteral("postgres"));
}

// Starts from a plain new database and not from m_template, then moves the file's content over. A
// database error on the way is turned into Stopped with the file's name in it.
db::Location BenchDatabases::copyFileOnto(const QString& file, const QString& name) {
    const QString n = serverName(name);
    serverExec("DROP DATABASE IF EXISTS " + n.toUtf8() + " WITH (FORCE)");
    serverExec("CREATE DATABASE " + n.toUtf8());
    if (!m_made.contains(n))
        m_made << n;
    const db::Location to = db::Location::server(serverSocket(), 0, n, QStringLiteral("postgres"));
    try {
        db::copyFileToServer(file, to);
    } catch (const db::DbError& e) {
        stop(QStringLiteral("%1 not copied onto the server: %2").arg(file, e.text()));
    }
    return to;
}

void BenchDatabases::remove(const db::Location& where) {
    if (where.isServer()) {
        serverExec("DROP DATABASE IF EXISTS " + where.name.toUtf8() + " WITH (FORCE)");
        // Forgotten here so that the destructor does not try to drop it again and keep() does not
        // list it.
        m_made.removeAll(where.name);
        return;
    }
    // The log and shared-memory files go with the database: a log left behind could be taken for
    // that of a new file with the same name.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(where.path + QLatin1String(suffix));
}

// ---------------------------------------------------------------------------

void gatherStatistics(db::Connection& c, bool registers) {
    // Nothing is gathered for a file.
    if (!c.isServer())
        return;
    QStringList tables;
    db::Query q(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"), c);
    q.exec();
    while (q.next())
        tables << q.value(0).toString();
    // The names are collected first, so the list is read to its end before ANALYZE runs on the
    // same connection. The prefixes are in lower case because the server folds unquoted names.
    // With `registers` false, those tables keep whatever statistics they have.
    for (const QString& t : tables)
        if (registers || !(t.startsWith(QLatin1String("treg")) || t.startsWith(QLatin1String("tprmreg"))))
            db::exec(QStringLiteral("ANALYZE ") + t, {}, c);
}

// Opening through this function instead of db::openShared() matters for SQLiteNormal, whose
// setting has to be made anew on each connection.
db::Connection& openShared(Engine e, const db::Location& where) {
    db::Connection& c = db::openShared(where);
    applyEngineSetting(e, c);
    return c;
}

void applyEngineSetting(Engine e, db::Connection& c) {
    // SQLite keeps `synchronous` for the connection, not in the file, so reopening the database
    // loses it.
    if (e == Engine::SQLiteNormal)
        db::exec(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, c);
}

// The statement is only planned, not run, so a writing one changes nothing. The plan's text is in
// the first column on the server and in the fourth, "detail", in SQLite.
QStringList queryPlan(const QString& sql, const db::ParamList& params, db::Connection& c) {
    db::Query q(c);
    q.prepare((c.isServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
    q.bind(params);
    q.exec();
    QStringList plan;
    while (q.next())
        plan << q.value(c.isServer() ? 0 : 3).toString();
    return plan;
}

// One step with an index is enough, even if others scan whole tables. A "Bitmap Index Scan"
// counts, since it contains "Index Scan". SQLite's "USING INTEGER PRIMARY KEY" does not, and
// neither does an automatic index it builds for the one query.
bool planUsesIndex(const QStringList& plan) {
    for (const QString& step : plan)
        if (step.contains(QLatin1String("Index Scan")) || step.contains(QLatin1String("Index Only Scan")) ||
            step.contains(QLatin1String(" USING INDEX")) || step.contains(QLatin1String("USING COVERING INDEX")))
            return true;
    return false;
}

namespace {

// Runs `work` telling `seen` every statement it runs on the connection: its
// text, and on the server also the text sent and its values. SQLite tells
// each run of a trigger's program as a run of the statement that fired it:
// those go to `triggerRun` instead (when given), with the trigger's name.
using Seen =
    std::function<void(const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& values)>;

void watchStatements(db::Connection& c, const Seen& seen, const std::function<void()>& work,
                     const std::function<void(const QString& trigger)>& triggerRun = {}) {
    sqlite3* handle = c.isServer() ? nullptr : db::fileOf(c)->handle();
    // SQLite's callback is a plain function and cannot capture, so it gets both callbacks through
    // this struct. It lives on the stack, which is why the hook must be gone before the function
    // returns.
    struct Told {
        const Seen* seen;
        const std::function<void(const QString&)>* trigger;
    } told{&seen, &triggerRun};
    if (handle)
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void* stmt, void* x) {
                const auto* t = static_cast<const Told*>(ctx);
                const char* text = static_cast<const char*>(x);
                // For a trigger SQLite passes a comment in place of the statement's text. Its two
                // dashes are cut off and the rest reported; without a trigger callback the run is
                // dropped, not counted as a statement.
                if (text && text[0] == '-' && text[1] == '-') {
                    if (*t->trigger)
                        (*t->trigger)(QString::fromUtf8(text + 2).trimmed());
                    return 0;
                }
                (*t->seen)(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))), {}, {});
                return 0;
            },
            &told);
    else
        c.setStatementCheck(seen);
    const auto stop = [&] {
        if (handle)
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        else
            c.setStatementCheck({});
    };
    // Unhooked before the exception travels on: otherwise the next statement on the connection
    // would call into variables that no longer exist.
    try {
        work();
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

QStringList sqlitePlan(sqlite3* handle, const QString& sql) {
    // Its parameters left unbound: SQLite plans for the text alone.
    QStringList plan;
    sqlite3_stmt* st = nullptr;
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    // If the statement cannot be prepared, SQLite's message takes the place of the plan, so the
    // caller sees why there is none. `st` is then null, which sqlite3_finalize() accepts.
    if (sqlite3_prepare_v2(handle, explain.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    else
        plan << QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(st);
    return plan;
}

// Explains the statement with the values of its recorded run, as they can change the server's
// plan. `null` must be as long as `values`: both a null and an empty string are stored as empty
// bytes, and only the flag tells them apart.
QStringList serverPlan(pg_conn* pg, const QByteArray& serverSql, const std::vector<QByteArray>& values,
                       const std::vector<bool>& null) {
    std::vector<const char*> v;
    for (size_t i = 0; i < values.size(); ++i)
        v.push_back(null[i] ? nullptr : values[i].constData());
    const QByteArray sql = "EXPLAIN " + serverSql;
    // No parameter types are given, so the server infers them from the statement. The pointers in
    // `v` lead into `values`, which outlives the call.
    PGresult* res = PQexecParams(pg, sql.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    QStringList plan;
    if (PQresultStatus(res) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(res); ++i)
            plan << QString::fromUtf8(PQgetvalue(res, i, 0));
    else
        plan << QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    PQclear(res);
    return plan;
}

} // namespace

// Works in two steps: records the statements while `work` runs, then asks for the plans. Asking
// from within the hook would send further statements on a connection still busy with the first.
// The plans therefore see the data as `work` left it.
std::vector<PlannedStatement> planStatements(db::Connection& c, const std::function<void()>& work) {
    struct Run {
        QString sql;
        QByteArray serverSql;
        std::vector<QByteArray> values;
        std::vector<bool> null;
    };
    std::vector<Run> runs;
    watchStatements(
        c,
        [&](const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& v) {
            // Each text is planned once, with the values of its first run; later runs with other
            // values are passed over.
            for (const Run& r : runs)
                if (r.sql == sql)
                    return;
            Run r{sql, serverSql, {}, {}};
            // The values are copied because they are needed after `work` has returned.
            for (const char* value : v) {
                r.values.emplace_back(value ? value : "");
                r.null.push_back(value == nullptr);
            }
            runs.push_back(std::move(r));
        },
        work);
    std::vector<PlannedStatement> out;
    for (const Run& r : runs) {
        // On the server every recorded statement is explained, and one that EXPLAIN does not take
        // shows the error as its plan. From a file only those that begin with SELECT are kept, so
        // writes are missing there.
        if (c.isServer())
            out.push_back({r.sql, serverPlan(db::serverOf(c)->handle(), r.serverSql, r.values, r.null)});
        else if (r.sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            out.push_back({r.sql, sqlitePlan(db::fileOf(c)->handle(), r.sql)});
    }
    return out;
}

// Each line starts with the moment the request was logged, not with its duration: "120 ..."
// followed by "480 ..." means 360 µs went by between the two. For a file, `work` just runs and
// nothing is printed.
void printServerWaits(const char* what, db::Connection& c, const std::function<void()>& work) {
    db::PgConnection* server = db::serverOf(c);
    if (!server) {
        work();
        return;
    }
    QStringList waits;
    QElapsedTimer clock;
    server->setRequestLog([&](const QString& sql) {
        // Entries marked as queued are left out of the list.
        if (!sql.startsWith(QLatin1String("(queued)")))
            waits << QString::number(clock.nsecsElapsed() / 1000) + QLatin1Char(' ') + sql.left(90);
    });
    clock.start();
    try {
        work();
    } catch (...) {
        server->setRequestLog({});
        throw;
    }
    const long long done = clock.nsecsElapsed() / 1000;
    server->setRequestLog({});
    std::printf("%s on the server, µs from its start:\n%s\n%lld done\n", what,
                qPrintable(waits.join(QLatin1Char('\n'))), done);
}

double StatementTimes::inStatements() const {
    double sum = 0;
    for (const auto& [sql, s] : bySql)
        sum += s.seconds;
    return sum;
}

// Merges several traces of the same work. Each statement is shown with the median of its seconds
// over all traces and the largest number of runs in one. "Outside" is the rest of a trace's total
// once its statements are taken off.
void printStatementTimes(const QString& title, const std::vector<StatementTimes>& traced) {
    std::map<QString, std::vector<double>> seconds;
    std::map<QString, int> runs;
    std::vector<double> totals, outside;
    for (const StatementTimes& t : traced) {
        for (const auto& [sql, s] : t.bySql)
            runs[sql] = std::max(runs[sql], s.runs);
        totals.push_back(t.total);
        outside.push_back(t.total - t.inStatements());
    }
    // Needs the full set of texts from the loop above: a trace without a statement counts as zero
    // for it, so that each median is over the same number of traces. Times of 2, 0 and 4 µs give
    // 2.
    for (const auto& [sql, n] : runs)
        for (const StatementTimes& t : traced) {
            const auto it = t.bySql.find(sql);
            seconds[sql].push_back(it == t.bySql.end() ? 0 : it->second.seconds);
        }
    std::vector<std::pair<double, QString>> order;
    for (const auto& [sql, v] : seconds)
        order.emplace_back(median(v), sql);
    // Sorting through reverse iterators puts the slowest statement first.
    std::sort(order.rbegin(), order.rend());
    std::printf("\n%s, %zu timed: median %.1f µs, outside the statements %.1f µs\n", qPrintable(title), traced.size(),
                1e6 * median(totals), 1e6 * median(outside));
    for (const auto& [t, sql] : order)
        std::printf("%9.1f µs %3d× %s\n", 1e6 * t, runs[sql], qPrintable(sql.simplified().left(150)));
    std::fflush(stdout);
}

// The two engines are timed differently. A file's statement runs from its start event to its end
// event. A server request is charged until the next one is logged, or until the work ends, so it
// includes what the program does in between; only the time before the first request then falls
// outside the statements.
StatementTimes timeStatements(db::Connection& c, const std::function<void()>& work) {
    StatementTimes out;
    QElapsedTimer clock;
    sqlite3* handle = c.isServer() ? nullptr : db::fileOf(c)->handle();
    db::PgConnection* server = db::serverOf(c);
    QString last; // the server's request waiting to be told its time
    qint64 lastAt = 0;
    const auto closeLast = [&](qint64 now) {
        if (!last.isEmpty()) {
            StatementTimes::Statement& s = out.bySql[last];
            ++s.runs;
            s.seconds += (now - lastAt) / 1e9;
        }
    };
    // SQLite's own measure counts whole milliseconds: a statement is timed
    // here from its first step to its end.
    struct FileClock {
        StatementTimes* out;
        QElapsedTimer* clock;
        // Start times are kept by statement handle, because one statement may still be read while
        // others run.
        std::map<void*, qint64> started;
    } fileClock{&out, &clock, {}};
    if (handle)
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
            [](unsigned event, void* ctx, void* stmt, void* x) {
                auto* f = static_cast<FileClock*>(ctx);
                const qint64 now = f->clock->nsecsElapsed();
                if (event == SQLITE_TRACE_STMT) {
                    // A trigger's program is told as a comment: its time is
                    // its statement's.
                    if (!QByteArray(static_cast<const char*>(x)).startsWith("--"))
                        f->started.emplace(stmt, now);
                    return 0;
                }
                const auto it = f->started.find(stmt);
                // A statement that was already under way when the hook was set has no start here,
                // and counts as a run of zero length.
                const qint64 from = it == f->started.end() ? now : it->second;
                if (it != f->started.end())
                    f->started.erase(it);
                StatementTimes::Statement& s =
                    f->out->bySql[QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))];
                ++s.runs;
                s.seconds += (now - from) / 1e9;
                return 0;
            },
            &fileClock);
    else if (server)
        server->setRequestLog([&](const QString& sql) {
            const qint64 now = clock.nsecsElapsed();
            // The earlier request is closed before `last` is overwritten, at the same moment the
            // new one starts, so no time is lost or counted twice between them.
            closeLast(now);
            last = sql;
            lastAt = now;
        });
    const auto stop = [&] {
        if (handle)
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        else if (server)
            server->setRequestLog({});
    };
    clock.start();
    try {
        work();
    } catch (...) {
        stop();
        throw;
    }
    // Read before unhooking, so that this is not measured, and used both for the total and for
    // closing the last request.
    const qint64 end = clock.nsecsElapsed();
    stop();
    closeLast(end);
    out.total = end / 1e9;
    return out;
}

// Counts runs, not distinct texts: a statement run 12 times adds 12 to `statements` and to its
// entry in `byText`. Trigger runs are kept apart and do not enter the total; they are reported
// only for a file.
StatementCount countStatements(db::Connection& c, const std::function<void()>& work) {
    StatementCount out;
    watchStatements(
        c,
        [&](const QString& sql, const QByteArray&, const std::vector<const char*>&) {
            ++out.statements;
            ++out.byText[sql];
        },
        work, [&](const QString& trigger) { ++out.triggerRuns[trigger]; });
    return out;
}

void StatementCount::print(const char* what) const {
    std::printf("%s: %d statements\n", what, statements);
    std::vector<std::pair<int, QString>> runs;
    for (const auto& [sql, n] : byText)
        runs.emplace_back(n, sql);
    // Most frequent first; the stable sort leaves statements with equal counts in the order of
    // `byText`.
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [n, sql] : runs)
        std::printf("%5d  %s\n", n, qPrintable(sql.left(160)));
    for (const auto& [trigger, n] : triggerRuns)
        std::printf("%5d  (trigger program) %s\n", n, qPrintable(trigger));
}

// ---------------------------------------------------------------------------

FileSizeWatch::FileSizeWatch(const QString& path) {
    // Samples the file's size every 5 ms on a thread of its own and remembers the largest, so a
    // peak shorter than that can be missed. A file that does not exist yet is skipped until it
    // appears, as a write-ahead log may. The path is copied into the thread, so the caller's
    // string may go away.
    const std::string file = path.toStdString();
    m_thread = std::thread([this, file] {
        while (!m_stop.load()) {
            struct stat st {};
            if (::stat(file.c_str(), &st) == 0 && st.st_size > m_largest.load())
                m_largest.store(st.st_size);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FileSizeWatch::~FileSizeWatch() {
    // The flag goes first or join() would wait forever. The join is required, since destroying a
    // running std::thread ends the program; it may take one sleep of the loop.
    m_stop.store(true);
    m_thread.join();
}

// ---------------------------------------------------------------------------

void runRegisteredBenchmarks() {
    // A program may call this several times, but the buffering of stdout is set only on the first
    // call.
    static bool buffered = false;
    if (!buffered) {
        // Line by line, so that progress shows at once even when the output goes to a pipe or a
        // file.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        buffered = true;
    }
    // A reporter of our own: the library's default one is made for one run.
    static benchmark::ConsoleReporter reporter(::isatty(1) ? benchmark::ConsoleReporter::OO_Defaults
                                                           : benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cout);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout.flush();
}

// Takes the list by value, so sorting leaves the caller's order alone. An even count gives the
// mean of the middle two: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double median(std::vector<double> runs) {
    if (runs.empty())
        return 0;
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
}

// Throws instead of exiting, so that once it is caught on the way out, destructors have run and
// BenchDatabases can clear up its server.
void stop(const QString& why) {
    throw Stopped{why};
}

// Picks the unit by size: 0.00025 gives "250.0 µs", 0.05 gives "50.00 ms", 0.25 gives "250.0 ms"
// and 2 gives "2.000 s". Zero or less means nothing was measured and gives a dash.
QString timeText(double seconds) {
    if (seconds <= 0)
        return QStringLiteral("–");
    if (seconds < 1e-3)
        return QStringLiteral("%1 µs").arg(seconds * 1e6, 0, 'f', 1);
    if (seconds < 1)
        return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'f', seconds < 0.1 ? 2 : 1);
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
}

// Writes a Markdown table with one column per engine. The columns follow `engines`, so a row's
// cells must be in that order; a missing or empty cell becomes a dash, and cells beyond the
// engines are not printed.
void EngineTable::print() const {
    std::printf("\n%s\n", qPrintable(title));
    QString head = QStringLiteral("| |");
    QString line = QStringLiteral("|---|");
    for (Engine e : engines) {
        head += QLatin1Char(' ') + QLatin1String(engineName(e)) + QStringLiteral(" |");
        line += QStringLiteral("---|");
    }
    std::printf("%s\n%s\n", qPrintable(head), qPrintable(line));
    for (const Row& r : rows) {
        QString text = QStringLiteral("| ") + r.label + QStringLiteral(" |");
        for (size_t i = 0; i < engines.size(); ++i)
            text += QLatin1Char(' ') +
                    (i < r.cells.size() && !r.cells[i].isEmpty() ? r.cells[i] : QStringLiteral("–")) +
                    QStringLiteral(" |");
        std::printf("%s\n", qPrintable(text));
    }
    std::fflush(stdout);
}

} // namespace lv::bench
