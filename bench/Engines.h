#pragma once

// The same benchmark on both engines: the SQLite file (as the programs open
// it, and with its log synced less often, for the price of durability) and a
// PostgreSQL server whose commits are synced as a shop's server syncs them.
//
//   --engine=sqlite|pg|both|sqlite-normal|all   (or a comma list; default sqlite)
//
// The server: LV_BENCH_PG names the state folder of a running server started
// by scripts/pg-test-server.sh (start it with --durable for figures that
// compare with the file's); without it the program starts a durable server
// of its own in a temporary folder and stops it at its end.

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

struct pg_conn;

namespace lv::bench {

enum class Engine {
    SQLite,       // the file as the programs open it: the log synced at every commit
    SQLiteNormal, // the same file, its log synced only when copied into the file (benchmarks only)
    Server,       // PostgreSQL, fsync and synchronous_commit on
};

// "SQLite", "SQLite NORMAL", "PostgreSQL": a column's head.
const char* engineName(Engine e);
// "sqlite", "sqlite-normal", "pg": a benchmark's name part.
const char* engineKey(Engine e);

// The engines of "--engine=..." (taken out of the arguments so that Google
// Benchmark does not see it), in the order SQLite, SQLite NORMAL, server;
// SQLite alone without it. An unknown name stops the program with a message.
std::vector<Engine> takeEngineArgument(int& argc, char** argv);
// The same without sqlite-normal, said on stderr when it was asked: for the
// benchmarks that measure the file only as the programs open it.
std::vector<Engine> takeSyncedEngineArgument(int& argc, char** argv);

// Whether `flag` ("--steady") is among the arguments; taken out of them.
bool takeFlagArgument(int& argc, char** argv, const char* flag);
// "--once" (taken out of the arguments): every measure runs once instead of
// its usual repetitions, for a smoke run that walks the benchmark's code in
// seconds; its figures are not worth comparing.
void takeOnceArgument(int& argc, char** argv);
// The repetitions of a measure: `usual`, or 1 after --once.
int runs(int usual);
// True after --once.
bool onceOnly();

// The databases of one benchmark program: files in a folder, databases on
// the server (named after this process, dropped at the end unless kept).
class BenchDatabases {
public:
    explicit BenchDatabases(const QString& folder);
    ~BenchDatabases();
    BenchDatabases(const BenchDatabases&) = delete;
    BenchDatabases& operator=(const BenchDatabases&) = delete;

    // A new database with the delivered rows only, replacing one of the
    // same name: on SQLite the file `name` (".db" added when it has no
    // suffix) in the folder, on the server a database named after `name`.
    db::Location create(Engine e, const QString& name);
    // A copy of `from` (no connection may be open on it) under `name`,
    // replacing one of that name.
    db::Location copy(const db::Location& from, const QString& name);
    // The database file `file` copied onto the server under `name` by
    // LorvaneDb copy's routine (rows, ID counters, check, the planner's
    // statistics), replacing one of that name.
    db::Location copyFileOnto(const QString& file, const QString& name);
    void remove(const db::Location& where);

    // Leaves every database and the server as they are at the end (their
    // places are printed).
    void keep();

    // The server's socket folder and a statement on its maintenance
    // database (starting the server on first use).
    QString serverSocket();
    void serverExec(const QByteArray& sql);
    // "PostgreSQL 15.x, fsync on, synchronous_commit on, ..." for a summary.
    QString serverDescription();

private:
    pg_conn* admin();
    QString serverName(const QString& name) const;

    QString m_folder;
    QString m_state;          // the server's state folder
    bool m_ownServer = false; // started here, stopped at the end
    bool m_keep = false;
    pg_conn* m_admin = nullptr;
    QString m_template; // the delivered database on the server, copied by create()
    QStringList m_made; // server databases made here
};

// Opens the shared connection on `where` for engine `e`.
db::Connection& openShared(Engine e, const db::Location& where);
// On a server, gathers the statistics its planner works from, as a shop's
// server holds them (the move onto it gathers them, the server keeps them
// since); `registers`: the registers' too (not while they are still empty
// and about to be filled, which would keep their reads planned as for no
// rows). Nothing on the file.
void gatherStatistics(db::Connection& c, bool registers);
// The engine's setting on a connection opened on its database: on
// SQLiteNormal the log is no longer synced at every commit.
void applyEngineSetting(Engine e, db::Connection& c);

// The plan the engine chooses for a statement, one line per step
// (SQLite's EXPLAIN QUERY PLAN, the server's EXPLAIN).
QStringList queryPlan(const QString& sql, const db::ParamList& params, db::Connection& c);
// True when the plan reads a table through an index.
bool planUsesIndex(const QStringList& plan);

// The statements `work` runs on the connection (each text once, in the order
// first run), each with the plan the engine chose for it: on the server for
// the values it ran with, on SQLite for its text.
struct PlannedStatement {
    QString sql;
    QStringList plan;
};
std::vector<PlannedStatement> planStatements(db::Connection& c, const std::function<void()>& work);
// The statements `work` runs on the connection, each run counted, and by
// text; on the file also the runs of triggers' programs the statements
// fired, by trigger (SQLite tells those as runs of their statement: they are
// not counted as statements).
struct StatementCount {
    int statements = 0;
    std::map<QString, int> byText;
    std::map<QString, int> triggerRuns;
    // Prints them, the most run first, headed by `what`.
    void print(const char* what) const;
};
StatementCount countStatements(db::Connection& c, const std::function<void()>& work);
// Runs `work`; on a server, prints the requests of the connection that
// waited for their answers meanwhile, each with the microseconds from the
// start of `what`.
void printServerWaits(const char* what, db::Connection& c, const std::function<void()>& work);
// The time `work` spends in each statement it runs on the connection, by
// text: on the file SQLite's own measure of each statement, on a server the
// time from each request sent to the next one (or to the end of `work`), so
// that what the program does between two requests counts to the first.
struct StatementTimes {
    struct Statement {
        int runs = 0;
        double seconds = 0;
    };
    std::map<QString, Statement> bySql;
    double total = 0; // the whole of `work`
    double inStatements() const;
};
StatementTimes timeStatements(db::Connection& c, const std::function<void()>& work);
// Runs of the same work traced by timeStatements, under `title`: each
// statement with its runs and its median time in a run, the longest first;
// what is left of a run is the program's own, less a statement's rows read
// while other statements ran, which counts to both.
void printStatementTimes(const QString& title, const std::vector<StatementTimes>& traced);

// The largest size a file reached while this watches it (the write-ahead
// log during a run of several programs), sampled every few milliseconds on
// a thread of its own.
class FileSizeWatch {
public:
    explicit FileSizeWatch(const QString& path);
    ~FileSizeWatch();
    FileSizeWatch(const FileSizeWatch&) = delete;
    FileSizeWatch& operator=(const FileSizeWatch&) = delete;
    qint64 largest() const { return m_largest.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_largest{0};
    std::thread m_thread;
};

// The cell of a figure of the file's log (its syncs, its size) in the
// server's column: the server keeps a log of its own, not measured here.
inline constexpr char kServersOwn[] = "(the server's own)";

// A table of figures, one column per engine, printed under a title. An empty
// cell is printed "–": a figure that was not measured.
struct EngineTable {
    QString title;
    std::vector<Engine> engines;
    struct Row {
        QString label;
        std::vector<QString> cells; // one per engine, empty: not measured
    };
    std::vector<Row> rows;
    void add(const QString& label, std::vector<QString> cells) { rows.push_back({label, std::move(cells)}); }
    void print() const;
};

// Runs the benchmarks registered now; may be called again after others were
// registered (one engine after another). Output is line-buffered from then
// on, so that a run's lines reach a file as they are printed.
void runRegisteredBenchmarks();

// "12.3 ms", "456 µs", "1.23 s": a time in seconds as a table shows it.
QString timeText(double seconds);

// The median of a measure's runs; 0 without any.
double median(std::vector<double> runs);

// The seconds `work` takes.
template <typename Work> double timed(Work work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// A benchmark whose set-up failed has nothing to measure: stop() throws why,
// and the program's main says it on the error output, drops the databases it
// made and ends with code 2. A measure whose own runs fail says so through
// its state (SkipWithError) and leaves the others to run.
struct Stopped {
    QString why;
};
[[noreturn]] void stop(const QString& why);

} // namespace lv::bench
