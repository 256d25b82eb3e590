// The stock report on the last day of a synthetic year: the time from
// "Сформировать" to the first page drawn, beside the stock snapshot alone in
// the same run.
//
//   build/bench/lv_report_bench [--size=7] [Google Benchmark flags]
//
// Size 7 gives about a million register rows.
#include "bench/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/posting/PostDocument.h"
#include "core/stock/StockQueries.h"
#include "platform/report/RenderedReport.h"
#include "platform/report/ReportProject.h"
#include "reports/RepOst.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace lv::bench {
namespace {

SyntheticShape g_shape;
std::unique_ptr<QTemporaryDir> g_dir;
qint64 g_registerRows = 0;
double g_reportSeconds = 0;
double g_snapshotSeconds = 0;
int g_pages = 0;

double best(double sofar, double now) { return sofar > 0 && sofar < now ? sofar : now; }

// Draws the first page of every report the window runs, in place of the
// preview, and notes when it was done.
class FirstPage final : public ui::ReportPresenter {
public:
    void present(std::shared_ptr<const ui::RenderedReport> report, QWidget*, int) override {
        const QImage page = report->pageImage(0);
        benchmark::DoNotOptimize(page.constBits());
        pages = report->pageCount();
        drawn = true;
    }
    bool drawn = false;
    int pages = 0;
};

void prepare(int scale) {
    g_shape.scale = scale;
    g_dir = std::make_unique<QTemporaryDir>();
    const QString path = g_dir->path() + QStringLiteral("/year.db");
    generateSyntheticDatabase(path, g_shape);
    db::openShared(path);
    // Posted in date order (untimed), in transactions of a thousand postings.
    db::Query q(QStringLiteral("SELECT ID, kod_vid_doc, dt_doc FROM tDocPrichod UNION ALL "
                               "SELECT ID, kod_vid_doc, dt_doc FROM tDocRaschod ORDER BY 3, 2, 1"));
    q.exec();
    std::vector<std::pair<int, int>> docs;
    while (q.next())
        docs.emplace_back(q.value(1).toInt(), q.value(0).toInt());
    for (size_t i = 0; i < docs.size(); i += 1000) {
        db::Transaction tr;
        for (size_t j = i; j < std::min(docs.size(), i + 1000); ++j)
            if (!PostDocument(docs[j].first, docs[j].second, true))
                qFatal("posting failed: %s", qPrintable(lastError()));
        tr.commit();
    }
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL", "tRegRealTov", "tRegUslug", "tRegDvigBabos"})
        g_registerRows += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(reg))).toLongLong();
}

void BM_StockSnapshot(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int code = FillOstTMP(0, 0, db::dayEnd(g_shape.lastDay()));
        const double seconds = t.nsecsElapsed() / 1e9;
        g_snapshotSeconds = best(g_snapshotSeconds, seconds);
        state.SetIterationTime(seconds);
        db::exec(QStringLiteral("DELETE FROM tOstTMP WHERE kod=%1").arg(code));
    }
}

void BM_StockReportFirstPage(benchmark::State& state) {
    FirstPage presenter;
    ui::ReportPresenter* previous = ui::setReportPresenter(&presenter);
    reports::TfrmRepOst w;
    w.dtRepOstTMC->setDate(g_shape.lastDay());
    for (auto _ : state) {
        presenter.drawn = false;
        QElapsedTimer t;
        t.start();
        w.btnMakeRepClick();
        const double seconds = t.nsecsElapsed() / 1e9;
        if (!presenter.drawn) {
            state.SkipWithError("no report was shown");
            break;
        }
        g_reportSeconds = best(g_reportSeconds, seconds);
        g_pages = presenter.pages;
        state.SetIterationTime(seconds);
    }
    ui::setReportPresenter(previous);
    state.counters["pages"] = g_pages;
}

int parseSize(int& argc, char** argv) {
    int size = 7;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--size=")))
            size = qMax(1, arg.mid(7).toInt());
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return size;
}

} // namespace
} // namespace lv::bench

int main(int argc, char** argv) {
    using namespace lv::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lv::PathApl = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    const int size = parseSize(argc, argv);
    prepare(size);
    benchmark::RegisterBenchmark("StockSnapshot", BM_StockSnapshot)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StockReportFirstPage", BM_StockReportFirstPage)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSummary (%d cores): size %d, %lld register rows\n", QThread::idealThreadCount(), size,
                static_cast<long long>(g_registerRows));
    std::printf("  stock snapshot (FillOstTMP)            %8.1f ms\n", 1e3 * g_snapshotSeconds);
    std::printf("  stock report to its first page          %8.1f ms (%d pages)  / snapshot %.2f (target <= 2)\n",
                1e3 * g_reportSeconds, g_pages, g_snapshotSeconds > 0 ? g_reportSeconds / g_snapshotSeconds : 0.0);
    lv::db::closeShared();
    g_dir.reset();
    return 0;
}
