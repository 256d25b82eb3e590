// The stock report on the last day of a synthetic year: the time from
// "Сформировать" to the first page drawn, beside the stock snapshot alone in
// the same run. Then the balance of every counterparty over a settlement
// register of a million rows, beside the bare statement.
//
//   build/bench/lv_report_bench [--size=7] [--days=365] [--settlement-rows=1000000] [--once]
//                                 [Google Benchmark flags]
//   build/bench/lv_report_bench --benchmark_filter=Saldo   # the balances alone
//   LV_BENCH_KEEP=1 build/bench/lv_report_bench              # keeps the databases and names their folder
//   build/bench/lv_report_bench --engine=both   # the stock report on the file and on a server
//
// Size 7 gives about a million register rows. On the server the stock report
// is measured (the same year, from the same seed); the balances are the
// file's measure of a covering index.
#include "bench/BenchMain.h"
#include "bench/ReportBenchSupport.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/util/TimeZone.h"
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/posting/PostDocument.h"
#include "core/stock/StockQueries.h"
#include "platform/report/RenderedReport.h"
#include "platform/report/ReportProject.h"
#include "reports/RepOst.h"
#include "reports/RepOstLogic.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSqlDriver>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <sqlite3.h>

namespace lv::bench {
namespace {

SyntheticShape g_shape;
SettlementShape g_settlements;
Engine g_engine = Engine::SQLite;
QString g_open; // the data set the shared connection is on
qint64 g_registerRows = 0;
double g_reportSeconds = 0;
double g_snapshotSeconds = 0;
int g_pages = 0;
double g_pdfSeconds = 0;
int g_pdfPages = 0;
double g_pdfBaseMb = 0;
double g_pdfPeakMb = 0;
double g_saldoSeconds = 0;
double g_bareSeconds = 0;

// The stock report's figures of each engine.
struct StockFigures {
    qint64 registerRows = 0;
    double snapshot = 0, report = 0, pdf = 0, pdfPeakMb = 0;
    int pages = 0, pdfPages = 0;
};
std::map<Engine, StockFigures> g_stock;

double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

// Opens a data set as the shared connection, generating it the first time.
bool openDataSet(const QString& name, const std::function<void(const QString&)>& generate) {
    if (g_open == name)
        return false;
    db::closeShared();
    const QString path = workFile(name);
    const bool fresh = !QFile::exists(path);
    if (fresh)
        generate(path);
    db::openShared(path);
    g_open = name;
    return fresh;
}

// The posted year of the stock report, on the engine measured.
void openYear() {
    if (g_engine == Engine::Server) {
        if (g_open == QLatin1String("year on the server"))
            return;
        db::closeShared();
        // Written through the shared connection: the builders write its
        // engine's statements.
        openShared(g_engine, databases().create(g_engine, QStringLiteral("year")));
        generateSyntheticData(db::shared(), g_shape);
        g_open = QStringLiteral("year on the server");
    } else if (!openDataSet(QStringLiteral("year.db"),
                            [](const QString& path) { generateSyntheticDatabase(path, g_shape); })) {
        return;
    }
    // Posted in date order (untimed), in transactions of a thousand postings.
    QString error;
    if (!postSyntheticData(db::shared(), &error))
        stop(QStringLiteral("posting failed: %1").arg(error));
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL", "tRegRealTov", "tRegUslug", "tRegDvigBabos"})
        g_registerRows += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(reg))).toLongLong();
}

void BM_StockSnapshot(benchmark::State& state) {
    openYear();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int code = FillOstTMP(0, 0, db::periodEnd(g_shape.lastDay()));
        const double seconds = t.nsecsElapsed() / 1e9;
        g_snapshotSeconds = best(g_snapshotSeconds, seconds);
        state.SetIterationTime(seconds);
        db::exec(QStringLiteral("DELETE FROM tOstTMP WHERE kod=%1").arg(code));
    }
}

void BM_StockReportFirstPage(benchmark::State& state) {
    openYear();
    FirstPage presenter;
    ui::ReportPresenter* previous = ui::setReportPresenter(&presenter);
    reports::TfrmRepOst w;
    w.dtRepOstTMC->setDate(g_shape.lastDay());
    for (auto _ : state) {
        const double seconds = presenter.time([&] { w.btnMakeRepClick(); });
        if (seconds < 0) {
            state.SkipWithError("no report was shown");
            break;
        }
        g_reportSeconds = best(g_reportSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    if (presenter.last)
        g_pages = presenter.last->pageCount();
    ui::setReportPresenter(previous);
    state.counters["pages"] = g_pages;
}

// The stock report's other forms, each from its options to its first page
// drawn: by warehouse, by supplier, of one goods item.
struct StockForm {
    const char* name;
    void (*set)(reports::RepOstOptions&);
    double seconds = 0;
    int pages = 0;
};
std::vector<StockForm>& stockForms() {
    static std::vector<StockForm> f = {
        {"StockByWarehouseFirstPage", [](reports::RepOstOptions& o) { o.rasprSclads = true; }},
        {"StockBySupplierFirstPage", [](reports::RepOstOptions& o) { o.raspPost = true; }},
        {"StockOneGoodsFirstPage",
         [](reports::RepOstOptions& o) {
             // The goods item of the most batches.
             o.tovar = db::scalar(QStringLiteral("SELECT id_tovar FROM tOstPart GROUP BY id_tovar ORDER BY COUNT(*) "
                                                 "DESC, id_tovar LIMIT 1"))
                           .toInt();
             o.tovarName = QStringLiteral("Товар");
         }},
    };
    return f;
}

void BM_StockFormFirstPage(benchmark::State& state, StockForm* form) {
    openYear();
    FirstPage presenter;
    ui::ReportPresenter* previous = ui::setReportPresenter(&presenter);
    reports::RepOstOptions o;
    o.date = QDateTime(g_shape.lastDay(), QTime(23, 59, 59));
    o.typeCenText = QStringLiteral("По поступлению на склад");
    form->set(o);
    for (auto _ : state) {
        const double seconds = presenter.time([&] {
            if (auto rep = reports::RepOstLogic::stockReport(o))
                rep->execute(nullptr, 74);
        });
        if (seconds < 0) {
            state.SkipWithError("no report was shown");
            break;
        }
        form->seconds = best(form->seconds, seconds);
        state.SetIterationTime(seconds);
    }
    if (presenter.last)
        form->pages = presenter.last->pageCount();
    ui::setReportPresenter(previous);
    state.counters["pages"] = form->pages;
}

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double memoryMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The whole stock report written as PDF, page after page, with the peak of
// memory over what the program held before.
void BM_StockReportPdf(benchmark::State& state) {
    openYear();
    FirstPage presenter;
    ui::ReportPresenter* previous = ui::setReportPresenter(&presenter);
    reports::TfrmRepOst w;
    w.dtRepOstTMC->setDate(g_shape.lastDay());
    w.btnMakeRepClick();
    ui::setReportPresenter(previous);
    if (!presenter.last) {
        state.SkipWithError("no report was shown");
        return;
    }
    const QString path = workFile(QStringLiteral("stock.pdf"));
    for (auto _ : state) {
        // The peak is counted from here (the kernel's high-water mark reset).
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const double base = memoryMb("VmRSS:");
        QElapsedTimer t;
        t.start();
        if (!presenter.last->exportPdf(path)) {
            state.SkipWithError("the PDF was not written");
            break;
        }
        const double seconds = t.nsecsElapsed() / 1e9;
        if (g_pdfSeconds == 0 || seconds < g_pdfSeconds) {
            g_pdfSeconds = seconds;
            g_pdfBaseMb = base;
            g_pdfPeakMb = memoryMb("VmHWM:");
        }
        state.SetIterationTime(seconds);
    }
    g_pdfPages = presenter.last->pageCount();
    state.counters["pages"] = g_pdfPages;
    state.counters["pages_per_s"] = g_pdfSeconds > 0 ? g_pdfPages / g_pdfSeconds : 0;
}

std::vector<int> counterparties() {
    openDataSet(QStringLiteral("settlements.db"),
                [](const QString& path) { generateSettlementDatabase(path, g_settlements); });
    db::Query q(QStringLiteral("SELECT ID FROM tKontra ORDER BY ID"));
    q.exec();
    std::vector<int> ids;
    while (q.next())
        ids.push_back(q.value(0).toInt());
    return ids;
}

// The balance of every counterparty on the last day, as a settlements report
// asks for them: one GetSaldoKA each.
void BM_SaldoEveryCounterparty(benchmark::State& state) {
    const std::vector<int> ids = counterparties();
    const QDateTime end = db::dayEnd(g_settlements.lastDay());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double total = 0;
        for (int id : ids)
            total += GetSaldoKA(id, -2, false, end);
        benchmark::DoNotOptimize(total);
        const double seconds = t.nsecsElapsed() / 1e9;
        g_saldoSeconds = best(g_saldoSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["counterparties"] = static_cast<double>(ids.size());
}

// The floor: the same statement, prepared once on the SQLite handle, bound
// and stepped for each counterparty.
void BM_SaldoBareStatement(benchmark::State& state) {
    const std::vector<int> ids = counterparties();
    const QVariant h = db::fileOf(db::shared())->qdb().driver()->handle();
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT SUM(T1.summa) FROM tRegDvigBabos T1, tKontra WHERE ((T1.dt_record<=?1) "
                      "AND (T1.id_ka=tKontra.ID) AND (T1.id_ka=?2))";
    if (sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(handle));
        return;
    }
    const QByteArray end = db::toDbDateTime(db::dayEnd(g_settlements.lastDay())).toUtf8();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double total = 0;
        for (int id : ids) {
            sqlite3_bind_text(st, 1, end.constData(), int(end.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 2, id);
            if (sqlite3_step(st) == SQLITE_ROW)
                total += sqlite3_column_double(st, 0);
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(total);
        const double seconds = t.nsecsElapsed() / 1e9;
        g_bareSeconds = best(g_bareSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    sqlite3_finalize(st);
}

// The stock report's figures of every engine side by side.
void printEngines(const std::vector<Engine>& engines) {
    EngineTable t{QStringLiteral("The stock report, size %1, engines side by side").arg(g_shape.scale), engines};
    const auto row = [&](const QString& label, auto cell) {
        std::vector<QString> cells;
        for (Engine e : engines) {
            auto it = g_stock.find(e);
            cells.push_back(it == g_stock.end() || it->second.snapshot <= 0 ? QString() : cell(it->second));
        }
        t.add(label, cells);
    };
    row(QStringLiteral("register rows"), [](const StockFigures& f) { return QString::number(f.registerRows); });
    row(QStringLiteral("stock snapshot (FillOstTMP)"), [](const StockFigures& f) { return timeText(f.snapshot); });
    row(QStringLiteral("report to its first page"), [](const StockFigures& f) {
        return QStringLiteral("%1 (%2 pages), %3× the snapshot")
            .arg(timeText(f.report))
            .arg(f.pages)
            .arg(f.report / f.snapshot, 0, 'f', 2);
    });
    row(QStringLiteral("the whole report to PDF"), [](const StockFigures& f) {
        return f.pdf > 0 ? QStringLiteral("%1 (%2 pages), peak %3 MB")
                               .arg(timeText(f.pdf))
                               .arg(f.pdfPages)
                               .arg(f.pdfPeakMb, 0, 'f', 0)
                         : QString();
    });
    t.print();
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeApplication<QApplication>;
    p.engines = BenchProgram::Engines::Asked;
    p.arguments = [](int& argc, char** argv) {
        takeDaysArgument(argc, argv);
        // Made before the arguments were read.
        g_shape.days = syntheticDays();
        g_settlements.days = syntheticDays();
        g_settlements.rows = takeIntArgument(argc, argv, "--settlement-rows=", g_settlements.rows);
        g_shape.scale = takeIntArgument(argc, argv, "--size=", 7);
    };
    p.run = [](const std::vector<Engine>& engines) {
        PathApl = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
        for (Engine e : engines) {
            // Reports only read: the log's sync setting does not touch them.
            if (e == Engine::SQLiteNormal)
                continue;
            g_engine = e;
            g_open.clear();
            g_registerRows = 0;
            g_reportSeconds = g_snapshotSeconds = g_pdfSeconds = g_pdfBaseMb = g_pdfPeakMb = 0;
            g_pages = g_pdfPages = 0;
            benchmark::ClearRegisteredBenchmarks();
            const auto reg = [e](const char* name, void (*fn)(benchmark::State&), int iterations) {
                addMeasure(std::string(name) + "/" + engineKey(e), iterations, fn);
            };
            reg("StockSnapshot", BM_StockSnapshot, 5);
            reg("StockReportFirstPage", BM_StockReportFirstPage, 3);
            reg("StockReportPdf", BM_StockReportPdf, 2);
            for (StockForm& f : stockForms()) {
                f.seconds = 0;
                addMeasure(std::string(f.name) + "/" + engineKey(e), 3, BM_StockFormFirstPage, &f);
            }
            if (e == Engine::SQLite) {
                reg("SaldoEveryCounterparty", BM_SaldoEveryCounterparty, 5);
                reg("SaldoBareStatement", BM_SaldoBareStatement, 5);
            }
            runRegisteredBenchmarks();
            lv::db::closeShared();
            g_stock[e] = {g_registerRows, g_snapshotSeconds, g_reportSeconds, g_pdfSeconds,
                          g_pdfPeakMb,    g_pages,           g_pdfPages};
            std::printf("\n%s, summary (%d cores):\n", engineName(e), QThread::idealThreadCount());
            if (g_snapshotSeconds > 0) {
                std::printf("  size %d, %lld register rows\n", g_shape.scale, static_cast<long long>(g_registerRows));
                std::printf("  stock snapshot (FillOstTMP)            %8.1f ms\n", 1e3 * g_snapshotSeconds);
                std::printf(
                    "  stock report to its first page          %8.1f ms (%d pages)  / snapshot %.2f (target <= 2)\n",
                    1e3 * g_reportSeconds, g_pages, g_reportSeconds / g_snapshotSeconds);
            }
            for (const StockForm& f : stockForms())
                if (f.seconds > 0)
                    std::printf("  %-38s %8.1f ms (%d pages)\n", f.name, 1e3 * f.seconds, f.pages);
            if (g_pdfSeconds > 0)
                std::printf(
                    "  the whole report to PDF                 %8.1f ms (%d pages, %.0f pages/s), memory %.0f MB "
                    "before, peak %.0f MB\n",
                    1e3 * g_pdfSeconds, g_pdfPages, g_pdfPages / g_pdfSeconds, g_pdfBaseMb, g_pdfPeakMb);
            if (g_saldoSeconds > 0 && e == Engine::SQLite)
                std::printf("  %d balances over %d settlement rows: GetSaldoKA %.1f ms (target <= 350), bare statement "
                            "%.1f ms\n",
                            g_settlements.counterparties, g_settlements.rows, 1e3 * g_saldoSeconds,
                            1e3 * g_bareSeconds);
        }
        printEngines(engines);
    };
    return p;
}

} // namespace lv::bench
