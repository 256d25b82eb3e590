// A shop's synthetic year, posted, copied from its file onto a PostgreSQL
// server with LorvaneDb copy's routine: the rows through the server's COPY,
// then the check against the file. The target: a shop's year in minutes.
//
//   build/bench/lv_servercopy_bench [--size=1,4] [--days=365] [--once] [Google Benchmark flags]
//
// The server: the one LV_BENCH_PG names (the state folder of
// scripts/pg-test-server.sh), else a throwaway one the benchmark starts and
// stops itself.
#include "bench/BenchMain.h"
#include "datakit/SyntheticData.h"

#include "core/db/Query.h"
#include "core/db/admin/ServerCopy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace lv::bench {
namespace {

struct Measured {
    SyntheticStats stats;
    QString file;
    qint64 fileBytes = 0;
    qint64 rows = 0;
    double rowsSeconds = 0;  // best run: structure and rows
    double checkSeconds = 0; // and its check
    double totalSeconds = 0;
};

std::map<int, Measured> g_runs;
std::vector<int> g_sizes; // --size=

// The posted year of a size, made once.
Measured& measured(int scale) {
    Measured& m = g_runs[scale];
    if (m.file.isEmpty()) {
        SyntheticShape shape;
        shape.scale = scale;
        shape.everyKind = true;
        m.file = workFile(QStringLiteral("shop-%1.db")).arg(scale);
        m.stats = generateSyntheticDatabase(m.file, shape);
        auto c = db::openSeparate(m.file);
        QString error;
        if (!postSyntheticData(*c, &error))
            stop(QStringLiteral("the year did not post: %1").arg(error));
        db::copyLogIntoFile(*c);
        c.reset();
        m.fileBytes = QFile(m.file).size();
    }
    return m;
}

void BM_CopyYear(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Measured& m = measured(scale);
    int run = 0;
    for (auto _ : state) {
        const QByteArray name = "lv_bench_copy_" + QByteArray::number(scale) + "_" + QByteArray::number(run++);
        databases().serverExec("DROP DATABASE IF EXISTS " + name);
        databases().serverExec("CREATE DATABASE " + name);
        QElapsedTimer t;
        double rows = 0;
        db::ServerCopyOptions options;
        options.progress = [&](const db::ServerCopyProgress& p) {
            if (p.stage == db::ServerCopyProgress::Stage::Check)
                rows = t.nsecsElapsed() / 1e9;
        };
        t.start();
        const db::ServerCopyResult r = db::copyFileToServer(
            m.file, db::Location::server(databases().serverSocket(), 0, QString::fromLatin1(name), "postgres"),
            options);
        const double total = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(total);
        m.rows = r.rows();
        if (m.totalSeconds <= 0 || total < m.totalSeconds) {
            m.totalSeconds = total;
            m.rowsSeconds = rows;
            m.checkSeconds = total - rows;
        }
        databases().serverExec("DROP DATABASE " + name + " WITH (FORCE)");
    }
    state.counters["rows"] = static_cast<double>(m.rows);
    state.counters["rows_per_s"] = m.rows / m.totalSeconds;
}

void printSummary() {
    std::printf("\nSummary (%d cores; target: a shop's year in minutes)\n%s\n", QThread::idealThreadCount(),
                qPrintable(databases().serverDescription()));
    for (const auto& [scale, m] : g_runs) {
        if (m.totalSeconds <= 0)
            continue;
        std::printf("size %d: %d documents, %d lines, file %.1f MB, %lld rows\n", scale,
                    m.stats.receipts + m.stats.sales + m.stats.others, m.stats.lines, m.fileBytes / 1048576.0,
                    static_cast<long long>(m.rows));
        std::printf("  copy %7.2f s (%.0f rows/s): tables and rows %.2f s, check %.2f s\n", m.totalSeconds,
                    m.rows / m.totalSeconds, m.rowsSeconds, m.checkSeconds);
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.engines = BenchProgram::Engines::Server;
    p.arguments = [](int& argc, char** argv) {
        takeDaysArgument(argc, argv);
        g_sizes = takeSizesArgument(argc, argv);
    };
    p.run = [](const std::vector<Engine>&) {
        for (int s : g_sizes)
            addMeasure("CopyYear", 2, BM_CopyYear)->Arg(s);
        runRegisteredBenchmarks();
        printSummary();
    };
    return p;
}

} // namespace lv::bench
