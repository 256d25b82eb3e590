// Posting a synthetic year of documents, and the stock and balance queries on
// its last day, beside the floors the engine sets for the same work: inserting
// the same register rows in one bare transaction (on a server also writing
// them by COPY in one transaction, the fastest way it takes rows), and the
// stock snapshot's rows read by a bare statement.
//
//   build/bench/lv_posting_bench [--size=1,4] [--engine=sqlite|pg|both|sqlite-normal|all]
//                                [--batch=1000] [--days=365] [--once] [Google Benchmark flags]
//
// --size lists the scales to run (see SyntheticShape); a summary with the
// ratios to the floors follows the benchmark table, and a table of the
// engines side by side. Each engine posts the same year (generated from the
// same seed) and is measured against its own floor.
#include "bench/BenchMain.h"
#include "bench/RegisterFloors.h"
#include "core/util/TimeZone.h"
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Statement.h"
#include "core/db/Transaction.h"
#include "core/db/sqlite/WalWriteBuffer.h"
#include "core/posting/GroupPosting.h"
#include "core/posting/PostChecked.h"
#include "core/posting/PostDocument.h"
#include "core/posting/PostingBatch.h"
#include "core/stock/StockQueries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace lv::bench {
namespace {

struct Timing {
    double seconds = 0;
    double cpu = 0;
};

// A generated year, on the file (both SQLite settings post the same file)
// or on the server.
struct Generated {
    db::Location unposted;
    SyntheticStats stats;
};

struct Measured {
    Engine engine = Engine::SQLite;
    SyntheticShape shape;
    SyntheticStats stats;
    db::Location unposted; // the generated database
    db::Location posted;   // the same after posting everything
    bool isPosted = false;
    qint64 registerRows = 0;
    Timing single;                // each posting commits
    Timing batched;               // postings inside outer transactions
    double syncsPerDocument = -1; // the log's syncs of the posting one by one (SQLite)
    double floorSeconds = 0;
    double floorCpu = 0;
    double syncedFloorSeconds = 0; // the same rows, each document's committed alone
    double copyFloorSeconds = 0;   // the same rows by COPY in one transaction (the server)
    double snapshotSeconds = 0;
    double snapshotFloorSeconds = 0;    // the same rows read by a bare statement
    std::vector<double> snapshotRatios; // snapshot / floor, a pair an iteration
    double readSeconds = 0;             // the snapshot's rows read in a report's own statement
    std::vector<double> readRatios;     // read / floor, in the same iterations
    double saldoSeconds = 0;
    double batchQueryUs = 0;
    double groupPostingSeconds = 0; // the whole year through RunGroupPosting
    double closingSeconds = 0;      // period closing at mid-year
    double movementsPerPair = 0;
    int counterparties = 0;
};

std::map<std::pair<bool, int>, Generated> g_generated; // by (on the server, scale)
std::map<std::pair<Engine, int>, Measured> g_runs;

// Processor time of the whole program, user and system.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

// A fresh copy of `from` opened as the shared connection.
void openCopy(Engine e, const db::Location& from) {
    db::closeShared();
    openShared(e, databases().copy(from, QStringLiteral("work")));
}

// Leaves the working copy as a database of its own named `name` (a
// self-contained file on SQLite).
db::Location keepWorkAs(const QString& name) {
    if (!db::current().isServer())
        db::copyLogIntoFile(db::current());
    const db::Location work = db::current().location();
    db::closeShared();
    return databases().copy(work, name);
}

QDateTime endOfYear(const SyntheticShape& shape) {
    return db::dayEnd(shape.lastDay());
}

// Posts every document of the working copy in date order; false with the
// engine's text when one fails. With `batch` above 0 the documents are posted
// inside an outer transaction committed every `batch` documents, as a batch
// job may; else each posting commits on its own, as a window's does.
bool postEverything(int batch, double& seconds, double& cpu, QString& error) {
    const std::vector<std::pair<int, int>> docs = documentsInDateOrder(db::current());
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    std::unique_ptr<db::Transaction> outer;
    std::unique_ptr<PostingBatch> posting;
    for (size_t i = 0; i < docs.size(); ++i) {
        if (batch > 0 && i % batch == 0) {
            if (outer) {
                posting->store();
                outer->commit();
            }
            outer = std::make_unique<db::Transaction>();
            posting = std::make_unique<PostingBatch>(documentDate(docs[i].first, docs[i].second, db::current()));
        }
        if (!(posting ? posting->post(docs[i].first, docs[i].second)
                      : PostDocument(docs[i].first, docs[i].second, true))) {
            error = lastError();
            return false;
        }
    }
    if (outer) {
        posting->store();
        outer->commit();
    }
    seconds = t.nsecsElapsed() / 1e9;
    cpu = cpuSeconds() - cpu0;
    return true;
}

qint64 registerRows() {
    qint64 n = 0;
    for (const QString& reg : registerTables())
        n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(reg)).toLongLong();
    return n;
}

// The year of a size on an engine, generated the first time: the same seed
// gives the same rows on the file and on the server.
const Generated& generated(Engine e, int scale) {
    const bool server = e == Engine::Server;
    Generated& g = g_generated[{server, scale}];
    if (g.unposted.toText().isEmpty()) {
        SyntheticShape shape;
        shape.scale = scale;
        QElapsedTimer t;
        t.start();
        db::closeShared();
        if (server) {
            // The builders write the statements of the shared connection's
            // engine: the year is written through it.
            g.unposted = databases().create(e, QStringLiteral("unposted-%1").arg(scale));
            g.stats = generateSyntheticData(db::openShared(g.unposted), shape);
            gatherStatistics(db::current(), false); // the registers are empty yet
            db::closeShared();
        } else {
            g.unposted = db::Location::file(workFile(QStringLiteral("unposted-%1.db")).arg(scale));
            g.stats = generateSyntheticDatabase(g.unposted.path, shape);
        }
        std::fprintf(stderr, "size %d generated on %s in %.1f s\n", scale, server ? "the server" : "the file",
                     t.elapsed() / 1e3);
    }
    return g;
}

Measured& measured(Engine e, int scale) {
    Measured& m = g_runs[{e, scale}];
    if (m.unposted.toText().isEmpty()) {
        m.engine = e;
        m.shape.scale = scale;
        const Generated& g = generated(e, scale);
        m.unposted = g.unposted;
        m.stats = g.stats;
        m.counterparties = m.shape.suppliers() + m.shape.buyers();
    }
    return m;
}

QString postedName(const Measured& m) {
    return QStringLiteral("posted-%1-%2").arg(QLatin1String(engineKey(m.engine))).arg(m.shape.scale);
}

// The posted database, posting it first (untimed) when no benchmark did yet.
const db::Location& postedDatabase(Engine e, int scale) {
    Measured& m = measured(e, scale);
    if (!m.isPosted) {
        openCopy(e, m.unposted);
        double seconds = 0, cpu = 0;
        QString error;
        // Untimed, in batches: the quickest way there.
        if (!postEverything(int(setupBatch(db::current())), seconds, cpu, error))
            stop(QStringLiteral("posting failed: %1").arg(error));
        m.registerRows = registerRows();
        gatherStatistics(db::current(), true);
        m.posted = keepWorkAs(postedName(m));
        m.isPosted = true;
    }
    return m.posted;
}

// Documents a batch posting commits at once (--batch=N).
int g_batch = 1000;
std::vector<int> g_sizes; // --size=

void postYear(benchmark::State& state, Engine e, int batch) {
    Measured& m = measured(e, static_cast<int>(state.range(0)));
    Timing& timing = batch > 0 ? m.batched : m.single;
    for (auto _ : state) {
        openCopy(e, m.unposted);
        double seconds = 0, cpu = 0;
        QString error;
        const long long syncs = db::logSyncCount();
        if (!postEverything(batch, seconds, cpu, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        if (batch == 0 && e != Engine::Server)
            m.syncsPerDocument = double(db::logSyncCount() - syncs) / (m.stats.receipts + m.stats.sales);
        state.SetIterationTime(seconds);
        if (timing.seconds <= 0 || seconds < timing.seconds)
            timing = {seconds, cpu};
        m.registerRows = registerRows();
        if (!m.isPosted) {
            gatherStatistics(db::current(), true);
            m.posted = keepWorkAs(postedName(m));
            m.isPosted = true;
        }
    }
    db::closeShared();
    state.counters["documents"] = m.stats.receipts + m.stats.sales;
    state.counters["lines"] = m.stats.lines;
    state.counters["lines_per_s"] = m.stats.lines / timing.seconds;
    state.counters["us_per_line"] = 1e6 * timing.seconds / m.stats.lines;
    state.counters["register_rows"] = static_cast<double>(m.registerRows);
}

// Each document in a transaction of its own.
void BM_PostYear(benchmark::State& state, Engine e) {
    postYear(state, e, 0);
}
// Inside outer transactions of g_batch documents.
void BM_PostYearBatched(benchmark::State& state, Engine e) {
    postYear(state, e, g_batch);
}

// The register rows of the posted year, inserted into the unposted database
// through statements kept prepared, sent as the register writers send them
// (on a server, without awaiting each answer): in one transaction (the
// floor of a batched posting), and each document's rows in a synced
// transaction of their own (the floor of posting one by one).
void BM_InsertFloor(benchmark::State& state, Engine e) {
    const int scale = static_cast<int>(state.range(0));
    const db::Location posted = postedDatabase(e, scale);
    Measured& m = measured(e, scale);
    openCopy(e, posted);
    const RegisterRows rows = RegisterRows::read();
    // Each document's rows, as (table, row) places.
    std::map<std::pair<int, int>, std::vector<std::pair<size_t, size_t>>> byDocument;
    for (size_t table = 0; table < rows.tables(); ++table)
        for (size_t row = 0; row < rows.rows(table); ++row)
            byDocument[rows.document(table, row)].emplace_back(table, row);
    for (auto _ : state) {
        openCopy(e, m.unposted);
        const double cpu0 = cpuSeconds();
        const double seconds = rows.insertAll();
        if (m.floorSeconds <= 0 || seconds < m.floorSeconds) {
            m.floorSeconds = seconds;
            m.floorCpu = cpuSeconds() - cpu0;
        }
        state.SetIterationTime(seconds);

        openCopy(e, m.unposted);
        QElapsedTimer t;
        t.start();
        for (const auto& [doc, places] : byDocument) {
            db::Transaction tr;
            for (const auto& [table, row] : places)
                rows.send(table, row, db::current());
            tr.commit();
        }
        const double synced = t.nsecsElapsed() / 1e9;
        if (m.syncedFloorSeconds <= 0 || synced < m.syncedFloorSeconds)
            m.syncedFloorSeconds = synced;
    }
    db::closeShared();
    state.counters["register_rows"] = static_cast<double>(m.registerRows);
    state.counters["lines_per_s"] = m.stats.lines / m.floorSeconds;
}

// The server's floor of a posting's writes: the register rows of the posted
// year written into the unposted database by COPY in one transaction, on a
// connection of its own. The rows are read beforehand in COPY's own text
// form, so that what is timed is the writing alone.
void BM_CopyFloor(benchmark::State& state, Engine e) {
    const int scale = static_cast<int>(state.range(0));
    const db::Location posted = postedDatabase(e, scale);
    Measured& m = measured(e, scale);
    CopyRows rows;
    {
        openCopy(e, posted);
        QString error;
        const bool read = rows.read(db::current(), {}, error);
        db::closeShared();
        if (!read) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    for (auto _ : state) {
        db::closeShared();
        QString error;
        const double seconds = rows.write(databases().copy(m.unposted, QStringLiteral("work")), error);
        if (seconds < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        m.copyFloorSeconds = best(m.copyFloorSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["register_rows"] = static_cast<double>(m.registerRows);
    state.counters["lines_per_s"] = m.stats.lines / m.copyFloorSeconds;
}

// Times `body` once per iteration on a copy of the posted database of the
// state's size and keeps the best time in `bestSeconds`; `after` runs
// untimed after each iteration.
template <typename Body, typename After>
void timeOnPosted(benchmark::State& state, Engine e, double Measured::*bestSeconds, Body body, After after) {
    const int scale = static_cast<int>(state.range(0));
    openCopy(e, postedDatabase(e, scale));
    Measured& m = measured(e, scale);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        body(m);
        const double seconds = t.nsecsElapsed() / 1e9;
        m.*bestSeconds = best(m.*bestSeconds, seconds);
        state.SetIterationTime(seconds);
        after(m);
    }
    db::closeShared();
}

// The floor of the stock snapshot: the same rows (every batch that holds
// something at the moment) read by one bare statement and not written: each
// batch's kept balance of the goods-movement register less its rows after
// the moment, without the rule's rounding, in the shape each engine reads
// fastest (a server joins the kept balances to the later rows' sums, the
// file groups both together: it would scan the sums again for every kept
// balance). Answers the rows read.
int snapshotFloorRows(const QDateTime& moment) {
    const QString keys = QStringLiteral("id_tovar, id_sklad, num_part, cena, NDSinSumma");
    const QString later = QStringLiteral("FROM tRegDvigTMC WHERE dt_record>:pDateRec");
    db::Query q;
    if (db::current().isServer())
        q.prepare(QStringLiteral("SELECT COALESCE(K.num_part, L.num_part), COALESCE(K.id_sklad, L.id_sklad), "
                                 "COALESCE(K.id_tovar, L.id_tovar), COALESCE(K.kolvo, 0) - COALESCE(L.kolvo, 0), "
                                 "COALESCE(K.cena, L.cena), COALESCE(K.summa, 0) - COALESCE(L.summa, 0), "
                                 "COALESCE(K.NDS_summa, 0) - COALESCE(L.NDS_summa, 0), COALESCE(K.NDSinSumma, "
                                 "L.NDSinSumma) FROM tOstTMC K FULL JOIN (SELECT %1, SUM(kolvo) AS kolvo, SUM(summa) "
                                 "AS summa, SUM(NDS_summa) AS NDS_summa %2 GROUP BY %1) L ON K.id_tovar=L.id_tovar AND "
                                 "K.id_sklad=L.id_sklad AND K.num_part=L.num_part AND K.cena=L.cena AND "
                                 "K.NDSinSumma=L.NDSinSumma WHERE ABS(COALESCE(K.kolvo, 0) - COALESCE(L.kolvo, 0))"
                                 ">=0.00005")
                      .arg(keys, later));
    else
        q.prepare(QStringLiteral("SELECT num_part, id_sklad, id_tovar, SUM(kolvo), cena, SUM(summa), SUM(NDS_summa), "
                                 "NDSinSumma FROM (SELECT %1, kolvo, summa, NDS_summa FROM tOstTMC UNION ALL SELECT "
                                 "%1, -kolvo, -summa, -NDS_summa %2) U GROUP BY %1 HAVING ABS(SUM(kolvo))>=0.00005")
                      .arg(keys, later));
    q.exec({{":pDateRec", moment}});
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// The snapshot's rows as the reports take them: the statement of the
// batches at the moment read whole through the database layer inside the
// report's own statement, nothing written. Answers the rows read.
int snapshotReadRows(const QDateTime& moment) {
    db::Query q(QStringLiteral("SELECT id_tovar, id_sklad, num_part, kolvo, cena, summa FROM (%1) Snapshot")
                    .arg(stockBatchesSql(stockFilter(0, 0), {})));
    q.exec({{":pDateRec", moment}});
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// The snapshot, its floor and its rows read in a report's statement
// alternate, once each an iteration, so that all meet the machine's load
// alike; the iteration's time is the snapshot's.
void BM_FillOstTMP(benchmark::State& state, Engine e) {
    const int scale = static_cast<int>(state.range(0));
    openCopy(e, postedDatabase(e, scale));
    Measured& m = measured(e, scale);
    const QDateTime before = db::periodEnd(m.shape.lastDay());
    int rows = 0;
    int floorRows = 0;
    int readRows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        floorRows = snapshotFloorRows(stockMomentParam(before));
        const double floor = t.nsecsElapsed() / 1e9;
        t.restart();
        readRows = snapshotReadRows(stockMomentParam(before));
        const double read = t.nsecsElapsed() / 1e9;
        m.readSeconds = best(m.readSeconds, read);
        m.readRatios.push_back(read / floor);
        t.restart();
        const int code = FillOstTMP(0, 0, before);
        const double seconds = t.nsecsElapsed() / 1e9;
        m.snapshotSeconds = best(m.snapshotSeconds, seconds);
        m.snapshotFloorSeconds = best(m.snapshotFloorSeconds, floor);
        m.snapshotRatios.push_back(seconds / floor);
        state.SetIterationTime(seconds);
        rows = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstTMP WHERE kod=%1").arg(code)).toInt();
        db::exec(QStringLiteral("DELETE FROM tOstTMP"));
    }
    db::closeShared();
    if (rows != floorRows || readRows != floorRows)
        state.SkipWithError(qPrintable(QStringLiteral("the floor read %1 rows, the snapshot wrote %2, a report read %3")
                                           .arg(floorRows)
                                           .arg(rows)
                                           .arg(readRows)));
    state.counters["snapshot_rows"] = rows;
    state.counters["floor_ms"] = 1e3 * m.snapshotFloorSeconds;
}

// The batches of one goods item in one warehouse, as a posting line reads
// them, for pairs drawn at random: the cost follows the movements of the pair
// in the balance register, whatever the size of the register.
void BM_BatchQuery(benchmark::State& state, Engine e) {
    const int scale = static_cast<int>(state.range(0));
    openCopy(e, postedDatabase(e, scale));
    Measured& m = measured(e, scale);
    std::vector<std::pair<int, int>> pairs;
    {
        db::Query q(QStringLiteral("SELECT DISTINCT id_tovar, id_sklad FROM tRegDvigToROL ORDER BY 1, 2"));
        q.exec();
        while (q.next())
            pairs.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    }
    const qint64 movements = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL")).toLongLong();
    QRandomGenerator rnd(7);
    std::vector<std::pair<int, int>> sample;
    for (int i = 0; i < 20000; ++i)
        sample.push_back(pairs[rnd.bounded(static_cast<quint32>(pairs.size()))]);
    const QDateTime at = endOfYear(m.shape);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        size_t rows = 0;
        for (const auto& [tovar, sklad] : sample)
            rows += OpenPartsOnDate(sklad, tovar, 0, at).size();
        benchmark::DoNotOptimize(rows);
        const double seconds = t.nsecsElapsed() / 1e9;
        m.batchQueryUs = best(m.batchQueryUs, 1e6 * seconds / sample.size());
        state.SetIterationTime(seconds);
    }
    db::closeShared();
    m.movementsPerPair = double(movements) / pairs.size();
    state.counters["us_per_query"] = m.batchQueryUs;
    state.counters["movements_per_pair"] = m.movementsPerPair;
    state.counters["register_rows"] = static_cast<double>(movements);
}

// The balance of every counterparty on the last day.
void BM_SaldoEveryCounterparty(benchmark::State& state, Engine e) {
    size_t count = 0;
    double total = 0;
    timeOnPosted(
        state, e, &Measured::saldoSeconds,
        [&](Measured& m) {
            // As a settlements report would: the list, then each balance.
            db::Query q(QStringLiteral("SELECT ID FROM tKontra ORDER BY ID"));
            q.exec();
            std::vector<int> ids;
            while (q.next())
                ids.push_back(q.value(0).toInt());
            total = 0;
            for (int id : ids)
                total += GetSaldoKA(id, -2, false, endOfYear(m.shape));
            count = ids.size();
        },
        [](Measured&) {});
    benchmark::DoNotOptimize(total);
    state.counters["counterparties"] = static_cast<double>(count);
    if (count)
        state.counters["us_per_counterparty"] =
            1e6 * measured(e, static_cast<int>(state.range(0))).saldoSeconds / count;
}

// The whole posted year re-posted as a batch, as the guarded entry offers it:
// RunGroupPosting without its window (the job runs on a worker thread with a
// connection of its own, the caller waits).
void BM_GroupPostingYear(benchmark::State& state, Engine e) {
    timeOnPosted(
        state, e, &Measured::groupPostingSeconds,
        [&](Measured& m) {
            if (!RunGroupPosting(db::dayStart(m.shape.firstDay), endOfYear(m.shape)))
                state.SkipWithError(lastError().toStdString().c_str());
        },
        [](Measured&) {});
}

// Period closing at mid-year: both balance registers rebuilt as opening rows
// plus the later movements.
void BM_ClosePeriodMidYear(benchmark::State& state, Engine e) {
    gMonopol = true;
    timeOnPosted(
        state, e, &Measured::closingSeconds,
        [&](Measured& m) {
            ClosePeriod(m.shape.firstDay.addDays(m.shape.days / 2));
            if (!lastError().isEmpty())
                state.SkipWithError(lastError().toStdString().c_str());
        },
        // The next iteration closes the same period again from the full
        // history, as a later closing does.
        [](Measured&) {});
    gMonopol = false;
}

void printSummary() {
    std::printf("\nSummary (%d cores)\n", QThread::idealThreadCount());
    for (const auto& [key, m] : g_runs) {
        const int scale = key.second;
        std::printf("%s, size %d: %d documents, %d lines, %lld register rows\n", engineName(m.engine), scale,
                    m.stats.receipts + m.stats.sales, m.stats.lines, static_cast<long long>(m.registerRows));
        const auto posting = [&](const char* what, const Timing& t) {
            if (t.seconds <= 0)
                return;
            std::printf("  %-26s %8.3f s (cpu %.3f s)  %8.0f lines/s  %6.1f us/line", what, t.seconds, t.cpu,
                        m.stats.lines / t.seconds, 1e6 * t.seconds / m.stats.lines);
            if (m.floorSeconds > 0)
                std::printf("  / floor %.2f (cpu %.2f)", t.seconds / m.floorSeconds, t.cpu / m.floorCpu);
            if (m.copyFloorSeconds > 0)
                std::printf("  / COPY floor %.2f", t.seconds / m.copyFloorSeconds);
            std::printf("\n");
        };
        if (m.floorSeconds > 0)
            std::printf("  %-26s %8.3f s (cpu %.3f s)  %8.0f lines/s\n", "insert floor", m.floorSeconds, m.floorCpu,
                        m.stats.lines / m.floorSeconds);
        if (m.copyFloorSeconds > 0)
            std::printf("  %-26s %8.3f s  %8.0f lines/s\n", "COPY floor", m.copyFloorSeconds,
                        m.stats.lines / m.copyFloorSeconds);
        posting(qPrintable(QStringLiteral("posting, batches of %1").arg(g_batch)), m.batched);
        posting("posting, one by one", m.single);
        if (m.syncedFloorSeconds > 0 && m.single.seconds > 0)
            std::printf("  %-26s %8.3f s  posting one by one / synced floor = %.2f (target <= 1.2)\n", "synced floor",
                        m.syncedFloorSeconds, m.single.seconds / m.syncedFloorSeconds);
        if (m.snapshotSeconds > 0 && m.snapshotFloorSeconds > 0)
            std::printf(
                "  FillOstTMP     %8.1f ms  its floor %.1f ms  snapshot / floor = %.2f, median of the pairs %.2f "
                "(target <= 1.5)\n",
                1e3 * m.snapshotSeconds, 1e3 * m.snapshotFloorSeconds, m.snapshotSeconds / m.snapshotFloorSeconds,
                median(m.snapshotRatios));
        if (m.readSeconds > 0 && m.snapshotFloorSeconds > 0)
            std::printf("  read in a report %8.1f ms  / floor = %.2f, median of the pairs %.2f (target <= 1.5)\n",
                        1e3 * m.readSeconds, m.readSeconds / m.snapshotFloorSeconds, median(m.readRatios));
        if (m.batchQueryUs > 0)
            std::printf("  batches of one goods item in one warehouse  %6.1f us per query, %.1f movements per pair\n",
                        m.batchQueryUs, m.movementsPerPair);
        if (m.groupPostingSeconds > 0) {
            std::printf("  %-26s %8.3f s  %8.0f lines/s", "group posting of the year", m.groupPostingSeconds,
                        m.stats.lines / m.groupPostingSeconds);
            if (m.floorSeconds > 0)
                std::printf("  / floor %.2f", m.groupPostingSeconds / m.floorSeconds);
            if (m.copyFloorSeconds > 0)
                std::printf("  / COPY floor %.2f", m.groupPostingSeconds / m.copyFloorSeconds);
            std::printf("\n");
        }
        if (m.closingSeconds > 0) {
            std::printf("  %-26s %8.3f s", "period closing, mid-year", m.closingSeconds);
            if (m.floorSeconds > 0)
                std::printf("  / floor %.2f", m.closingSeconds / m.floorSeconds);
            std::printf("\n");
        }
        if (m.saldoSeconds > 0)
            std::printf("  GetSaldoKA     %8.1f ms for %d counterparties\n", 1e3 * m.saldoSeconds, m.counterparties);
    }
}

// The engines side by side, a table per size.
void printEngines(const std::vector<Engine>& engines, const std::vector<int>& sizes) {
    for (int scale : sizes) {
        EngineTable t{QStringLiteral("Size %1, engines side by side").arg(scale), engines};
        std::vector<const Measured*> ms;
        for (Engine e : engines) {
            auto it = g_runs.find({e, scale});
            ms.push_back(it == g_runs.end() ? nullptr : &it->second);
        }
        const auto row = [&](const QString& label, auto cell) {
            std::vector<QString> cells;
            for (const Measured* m : ms)
                cells.push_back(m ? cell(*m) : QString());
            t.add(label, cells);
        };
        row(QStringLiteral("documents / lines / register rows"), [](const Measured& m) {
            return QStringLiteral("%1 / %2 / %3")
                .arg(m.stats.receipts + m.stats.sales)
                .arg(m.stats.lines)
                .arg(m.registerRows);
        });
        row(QStringLiteral("insert floor"), [](const Measured& m) { return timeText(m.floorSeconds); });
        // The server's writes have a floor of their own: COPY, which the file has not.
        const bool server = std::find(engines.begin(), engines.end(), Engine::Server) != engines.end();
        const auto copyRatio = [](const Measured& m, double seconds) {
            return m.copyFloorSeconds > 0
                       ? QStringLiteral(", %1× COPY floor").arg(seconds / m.copyFloorSeconds, 0, 'f', 2)
                       : QString();
        };
        if (server)
            row(QStringLiteral("COPY floor (one transaction)"), [](const Measured& m) {
                return m.engine != Engine::Server ? QStringLiteral("(none on the file)")
                       : m.copyFloorSeconds > 0   ? timeText(m.copyFloorSeconds)
                                                  : QString();
            });
        const auto posting = [&](const QString& label, Timing Measured::*timing) {
            row(label, [timing, copyRatio](const Measured& m) {
                const Timing& x = m.*timing;
                if (x.seconds <= 0)
                    return QString();
                QString text = QStringLiteral("%1, %2 µs/line")
                                   .arg(timeText(x.seconds))
                                   .arg(1e6 * x.seconds / m.stats.lines, 0, 'f', 1);
                if (m.floorSeconds > 0)
                    text += QStringLiteral(", %1× floor").arg(x.seconds / m.floorSeconds, 0, 'f', 2);
                return text + copyRatio(m, x.seconds);
            });
        };
        posting(QStringLiteral("posting, batches of %1").arg(g_batch), &Measured::batched);
        posting(QStringLiteral("posting, one by one"), &Measured::single);
        row(QStringLiteral("one by one: a document's posting and commit"), [](const Measured& m) {
            return m.single.seconds > 0 ? timeText(m.single.seconds / (m.stats.receipts + m.stats.sales)) : QString();
        });
        row(QStringLiteral("one by one: the synced floor (each document's rows, committed alone)"),
            [](const Measured& m) {
                if (m.syncedFloorSeconds <= 0)
                    return QString();
                QString text = timeText(m.syncedFloorSeconds);
                if (m.single.seconds > 0)
                    text += QStringLiteral(", posting %1× it").arg(m.single.seconds / m.syncedFloorSeconds, 0, 'f', 2);
                return text;
            });
        row(QStringLiteral("one by one: log syncs a document"), [](const Measured& m) {
            if (m.engine == Engine::Server)
                return QString::fromUtf8(kServersOwn);
            return m.syncsPerDocument >= 0 ? QString::number(m.syncsPerDocument, 'f', 2) : QString();
        });
        const auto time = [&](const QString& label, double Measured::*seconds) {
            row(label, [seconds](const Measured& m) { return m.*seconds > 0 ? timeText(m.*seconds) : QString(); });
        };
        time(QStringLiteral("stock snapshot (FillOstTMP)"), &Measured::snapshotSeconds);
        row(QStringLiteral("the snapshot's floor (its rows read bare), the median of pairs"), [](const Measured& m) {
            return m.snapshotFloorSeconds > 0 ? QStringLiteral("%1, snapshot %2×")
                                                    .arg(timeText(m.snapshotFloorSeconds))
                                                    .arg(median(m.snapshotRatios), 0, 'f', 2)
                                              : QString();
        });
        row(QStringLiteral("the snapshot's rows read in a report's statement, the median of pairs"),
            [](const Measured& m) {
                return m.readSeconds > 0 ? QStringLiteral("%1, floor %2×")
                                               .arg(timeText(m.readSeconds))
                                               .arg(median(m.readRatios), 0, 'f', 2)
                                         : QString();
            });
        row(QStringLiteral("batches of one item (OpenPartsOnDate)"),
            [](const Measured& m) { return m.batchQueryUs > 0 ? timeText(m.batchQueryUs / 1e6) : QString(); });
        time(QStringLiteral("GetSaldoKA, every counterparty"), &Measured::saldoSeconds);
        row(QStringLiteral("group posting of the year"), [copyRatio](const Measured& m) {
            return m.groupPostingSeconds > 0 ? timeText(m.groupPostingSeconds) + copyRatio(m, m.groupPostingSeconds)
                                             : QString();
        });
        time(QStringLiteral("period closing at mid-year"), &Measured::closingSeconds);
        t.print();
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.engines = BenchProgram::Engines::Asked;
    p.arguments = [](int& argc, char** argv) {
        takeDaysArgument(argc, argv);
        g_sizes = takeSizesArgument(argc, argv);
        g_batch = takeIntArgument(argc, argv, "--batch=", g_batch);
    };
    p.run = [](const std::vector<Engine>& engines) {
        // Each measure is repeated and the summary keeps the best run of each:
        // the floors and the engine alike.
        using Measure = void (*)(benchmark::State&, Engine);
        const std::tuple<const char*, Measure, int> measures[] = {
            {"PostYear", BM_PostYear, 2},
            {"PostYearBatched", BM_PostYearBatched, 3},
            {"InsertFloor", BM_InsertFloor, 3},
            {"CopyFloor", BM_CopyFloor, 3},
            {"FillOstTMP", BM_FillOstTMP, 7},
            {"SaldoEveryCounterparty", BM_SaldoEveryCounterparty, 5},
            {"BatchQuery", BM_BatchQuery, 3},
            {"GroupPostingYear", BM_GroupPostingYear, 2},
            {"ClosePeriodMidYear", BM_ClosePeriodMidYear, 3}};
        for (Engine e : engines)
            for (int s : g_sizes)
                for (const auto& [name, measure, iterations] : measures) {
                    // COPY is the server's.
                    if (measure == BM_CopyFloor && e != Engine::Server)
                        continue;
                    // The log's sync setting matters to what commits: the
                    // postings (and their floor, for the ratio).
                    if (e == Engine::SQLiteNormal && measure != BM_PostYear && measure != BM_PostYearBatched &&
                        measure != BM_InsertFloor)
                        continue;
                    addMeasure(std::string(name) + "/" + engineKey(e), iterations, measure, e)->Arg(s);
                }
        runRegisteredBenchmarks();
        db::closeShared();
        printSummary();
        printEngines(engines, g_sizes);
    };
    return p;
}

} // namespace lv::bench
