// The journal of documents over a period of about a hundred documents and
// over one of about a million: the time from opening the journal to its first
// rows drawn, the next page read as the user scrolls, and a search.
//
//   build/bench/lv_journal_bench [Google Benchmark flags]
//   LV_BENCH_KEEP=1 build/bench/lv_journal_bench   # keeps the generated databases
#include "bench/BenchMain.h"
#include "datakit/SyntheticData.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/util/Messages.h"
#include "platform/PagedGrid.h"
#include "shell/JournalQuery.h"
#include "shell/UnitGurnal.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace lv::bench {
namespace {

struct Generated {
    QString path;
    int documents = 0;
    SyntheticShape shape;
};

std::map<int, Generated> g_generated;

// Headers only: 2·n receipts (8·n in the first two weeks) and 8·n sales a
// day, so n = 274 over a year gives about a million documents, n = 1 over
// ten days about a hundred and sixty.
const Generated& database(int size) {
    auto it = g_generated.find(size);
    if (it != g_generated.end())
        return it->second;
    Generated g;
    g.shape.scale = size;
    g.shape.days = size == 1 ? 10 : 365;
    g.shape.minLines = g.shape.maxLines = 0;
    g.path = workFile(QStringLiteral("journal-%1.db").arg(size));
    QElapsedTimer t;
    t.start();
    const SyntheticStats s = generateSyntheticDatabase(g.path, g.shape);
    g.documents = s.receipts + s.sales;
    std::fprintf(stderr, "size %d: %d documents generated in %.1f s\n", size, g.documents, t.elapsed() / 1000.0);
    return g_generated.emplace(size, g).first->second;
}

void useDatabase(const Generated& g) {
    if (db::hasShared() && db::shared().path() == g.path)
        return;
    db::openShared(g.path);
    gDateFirst = QDateTime(g.shape.firstDay, QTime(0, 0));
    gDateEnd = QDateTime(g.shape.lastDay(), QTime(0, 0));
    gSelectGurnal = 0x3FFF; // every kind
}

// Opening the journal as the dispatcher does, until its first rows are drawn.
void BM_OpenToFirstRows(benchmark::State& state) {
    const Generated& g = database(static_cast<int>(state.range(0)));
    useDatabase(g);
    int rows = 0;
    for (auto _ : state) {
        shell::TfrmGurnal w(spr::Gurnal);
        w.resize(1000, 600);
        w.OpenGurnal(spr::Gurnal);
        const QPixmap shot = w.grab(); // lays out and paints the grid
        benchmark::DoNotOptimize(shot.cacheKey());
        rows = w.grid()->rows()->rowCount();
    }
    state.counters["documents"] = g.documents;
    state.counters["rows_read"] = rows;
}

// The next page, as a scroll to the end of what was read asks for it.
void BM_NextPage(benchmark::State& state) {
    const Generated& g = database(static_cast<int>(state.range(0)));
    useDatabase(g);
    shell::journal::Selection s;
    s.period = {gDateFirst, gDateEnd};
    s.mask = gSelectGurnal;
    ui::PagedRowsModel model(shell::journal::rowFields());
    model.reset(shell::journal::rowSource(s));
    for (auto _ : state) {
        const int before = model.rowCount();
        model.fetchMore({});
        if (model.rowCount() == before) // the whole period read: start again
            model.reset(shell::journal::rowSource(s));
    }
    state.counters["documents"] = g.documents;
}

// A search by counterparty over the whole period, to its first page.
void BM_SearchCounterparty(benchmark::State& state) {
    const Generated& g = database(static_cast<int>(state.range(0)));
    useDatabase(g);
    shell::journal::Selection s;
    s.period = {gDateFirst, gDateEnd};
    s.mask = gSelectGurnal;
    s.search = shell::journal::Search::Counterparty;
    s.text = QStringLiteral("покупатель 1");
    int rows = 0;
    for (auto _ : state) {
        ui::PagedRowsModel model(shell::journal::rowFields());
        model.reset(shell::journal::rowSource(s));
        rows = model.rowCount();
    }
    state.counters["rows_read"] = rows;
}

} // namespace
} // namespace lv::bench

BENCHMARK(lv::bench::BM_OpenToFirstRows)
    ->Arg(1)
    ->Arg(274)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(lv::bench::BM_NextPage)
    ->Arg(1)
    ->Arg(274)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(lv::bench::BM_SearchCounterparty)
    ->Arg(1)
    ->Arg(274)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

namespace lv::bench {

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeApplication<QApplication>;
    p.run = [](const std::vector<Engine>&) {
        PathApl = workFolder() + QLatin1Char('/');
        runRegisteredBenchmarks();
    };
    return p;
}

} // namespace lv::bench
