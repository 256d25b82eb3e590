// How the server engine talks to the server: Qt's PostgreSQL driver
// (QSqlQuery on the connection's QPSQL database, prepared, values bound by
// position) beside the layer's own statements straight on libpq (db::Query
// on the same connection, each run parsed and planned by the server; and the
// connection's kept statement, prepared once, as the posting engine runs
// its statements), for a lookup by key run 10,000 times and for a read of
// 10,000 rows of five columns. Runs on the server only.
//
//   build/bench/lv_driver_bench [--once] [Google Benchmark flags]   (LV_BENCH_PG: see Engines.h)
#include "bench/BenchMain.h"

#include "core/db/Query.h"
#include "core/db/Statement.h"
#include "core/db/Transaction.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace lv::bench {
namespace {

// This is both the rows inserted and the lookups in one run, since each inserted ID is looked up
// once. The labels in the final table spell the number out, so they must change with it.
constexpr int kRows = 10000;
std::vector<int> g_ids;

// Best seconds of each measure. Zero stands for "not run yet": keep() replaces it with the first
// time it gets, and timeText() prints it as a dash.
struct Figures {
    double qtLookup = 0, layerLookup = 0, keptLookup = 0, qtRead = 0, layerRead = 0;
} g_best;

// Keeps the smaller time, with zero as the empty start: 0 then 0.5 gives 0.5, a later 0.7 changes
// nothing, a later 0.4 replaces it.
void keep(double& best, double now) {
    if (best <= 0 || now < best)
        best = now;
}

// All rows go in under one transaction, and RETURNING hands back each new ID, so g_ids holds the
// keys the server really assigned, in the order of insertion.
void fill() {
    db::Transaction tr;
    db::Query ins;
    ins.prepare(QStringLiteral("INSERT INTO tTovar (typefields, ParentID, kod, name, koment, vid_nom, artikul, "
                               "FlagSklad) VALUES (1, 0, ?, ?, ?, 0, ?, 1) RETURNING ID"));
    for (int i = 1; i <= kRows; ++i) {
        ins.execValues({i, QStringLiteral("Товар %1").arg(i), QStringLiteral("примечание %1").arg(i),
                        QStringLiteral("A%1").arg(i)});
        if (ins.next())
            g_ids.push_back(ins.value(0).toInt());
    }
    tr.commit();
}

// In spite of its name, all three lookup measures run this text, so that they differ only in the
// way it reaches the server.
const QString kLookupQt = QStringLiteral("SELECT ID, name FROM tTovar WHERE ID=?");
const QString kRead = QStringLiteral("SELECT ID, kod, name, koment, artikul FROM tTovar ORDER BY ID");

// Qt's PostgreSQL driver on a connection of its own to the same database.
QSqlDatabase qtConnection() {
    // Registered under a fixed name, so that later calls get the open connection back and do not
    // log in again. This matters to BM_ReadQt, which calls the function inside its timed part.
    const QString name = QStringLiteral("lv_driver_bench_qt");
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    const db::Location& where = db::shared().location();
    QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    qt.setHostName(where.host);
    // A port of zero means none was given, and the driver's default then stands.
    if (where.port > 0)
        qt.setPort(where.port);
    qt.setDatabaseName(where.name);
    qt.setUserName(where.user);
    if (!qt.open())
        stop(QStringLiteral("QPSQL could not connect: %1").arg(qt.lastError().text()));
    return qt;
}

// The statement is prepared once, before the runs, so that a run times only the binding, the
// execution and the fetch for every ID.
void BM_LookupQt(benchmark::State& state) {
    QSqlQuery q(qtConnection());
    // Has to be set before the statement is prepared. The driver then need not keep rows for
    // moving backwards, which neither side of the comparison uses.
    q.setForwardOnly(true);
    if (!q.prepare(kLookupQt)) {
        state.SkipWithError("QPSQL could not prepare the lookup");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 sum = 0;
        for (int id : g_ids) {
            q.bindValue(0, id);
            if (!q.exec() || !q.next()) {
                state.SkipWithError("QPSQL lookup failed");
                return;
            }
            // Both columns are converted and added up, so that the cost of reading values is part
            // of the time. DoNotOptimize below keeps the compiler from dropping the sum.
            sum += q.value(0).toInt() + q.value(1).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        keep(g_best.qtLookup, s);
    }
}

// One loop for both of the layer's statements, so that their figures differ by the statement
// alone. The caller prepares `q` beforehand, outside the timing, and `best` names the figure to
// improve.
template <typename Q> void lookups(benchmark::State& state, Q& q, double& best) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 sum = 0;
        for (int id : g_ids) {
            q.execValues({id});
            if (!q.next()) {
                state.SkipWithError("lookup failed");
                return;
            }
            sum += q.value(0).toInt() + q.value(1).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        keep(best, s);
    }
}

void BM_LookupLayer(benchmark::State& state) {
    db::Query q;
    q.prepare(kLookupQt);
    lookups(state, q, g_best.layerLookup);
}

void BM_LookupKept(benchmark::State& state) {
    // Goes through the same loop as BM_LookupLayer, so the gap between the two figures is what
    // keeping the statement prepared saves.
    db::CachedQuery q(kLookupQt);
    lookups(state, *q, g_best.keptLookup);
}

// Works for QSqlQuery and db::Query alike, as both offer next() and value(). The five is the
// number of columns in kRead and must follow it. Numbers are turned into text too, so each cell
// costs a conversion.
template <typename Q> qint64 readAll(Q& q) {
    qint64 sum = 0;
    while (q.next())
        for (int i = 0; i < 5; ++i)
            sum += q.value(i).toString().size();
    return sum;
}

// Unlike the lookups, the query is made and prepared inside the timed part, so the figure covers
// the whole read from statement to last row.
void BM_ReadQt(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(qtConnection());
        q.setForwardOnly(true);
        if (!q.prepare(kRead) || !q.exec()) {
            state.SkipWithError("QPSQL read failed");
            return;
        }
        benchmark::DoNotOptimize(readAll(q));
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        keep(g_best.qtRead, s);
    }
}

// Times the same span as BM_ReadQt: making the query, preparing, executing and reading each row.
void BM_ReadLayer(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        db::Query q;
        q.prepare(kRead);
        q.exec();
        benchmark::DoNotOptimize(readAll(q));
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        keep(g_best.layerRead, s);
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.engines = BenchProgram::Engines::Server;
    p.run = [](const std::vector<Engine>&) {
        // The database has to be the shared one first: fill() writes through it, and
        // qtConnection() takes its address from db::shared().
        openShared(Engine::Server, databases().create(Engine::Server, QStringLiteral("driver")));
        fill();
        using Measure = void (*)(benchmark::State&);
        const std::pair<const char*, Measure> measures[] = {{"LookupQPSQL", BM_LookupQt},
                                                            {"LookupLibpq", BM_LookupLayer},
                                                            {"LookupLibpqKept", BM_LookupKept},
                                                            {"ReadQPSQL", BM_ReadQt},
                                                            {"ReadLibpq", BM_ReadLayer}};
        for (const auto& [name, fn] : measures)
            addMeasure(name, 5, fn);
        runRegisteredBenchmarks();

        EngineTable table{QStringLiteral("Qt's driver and the layer's libpq statements, one connection (%1)")
                              .arg(databases().serverDescription()),
                          {Engine::Server}};
        // The ratio is Qt's time over the layer's, so above 1 the layer is faster: 0.9 s against
        // 0.3 s prints 3.00×. If the layer's measure was filtered out its time is 0, and the ratio
        // is printed as 0 instead of dividing.
        const auto row = [&](const char* what, double qt, double ours) {
            table.add(QStringLiteral("%1: QPSQL / libpq").arg(QLatin1String(what)),
                      {QStringLiteral("%1 / %2 (%3×)")
                           .arg(timeText(qt), timeText(ours))
                           .arg(ours > 0 ? qt / ours : 0, 0, 'f', 2)});
        };
        row("10,000 lookups by ID", g_best.qtLookup, g_best.layerLookup);
        row("10,000 lookups by ID, the connection's kept statement", g_best.qtLookup, g_best.keptLookup);
        row("10,000 rows of 5 columns read", g_best.qtRead, g_best.layerRead);
        table.print();
    };
    return p;
}

} // namespace lv::bench
