// The period reports over a synthetic year of every document kind: for each
// report, the time from "Сформировать" to its first page drawn, beside the
// time of its statements alone, in one run: the same SQL run through the
// database layer with every value of every row read, and, as the floor, run
// bare on the SQLite handle.
//
//   build/bench/lv_period_bench [--size=7] [--days=365] [--once] [Google Benchmark flags]
//   LV_BENCH_KEEP=1 build/bench/lv_period_bench   # keeps the database and names its folder
//   LV_BENCH_DB=path build/bench/lv_period_bench  # runs on a database kept before
//
// Size 7 gives about a million register rows.
#include "bench/BenchMain.h"
#include "bench/ReportBenchSupport.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/util/TimeZone.h"
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "reports/PeriodSql.h"
#include "reports/RepDDSLogic.h"
#include "reports/RepSDCLogic.h"
#include "reports/RepSaleLogic.h"
#include "reports/RepUSLLogic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace lv::bench {
namespace {

using namespace lv::reports;

// Set from the command line before any benchmark runs. It shapes the generated data and also gives
// the period of the reports, so a database kept from before is still reported on over the days
// asked for now.
SyntheticShape g_shape;
qint64 g_registerRows = 0;
// Filled only when the year is generated here, not when a kept database is opened.
SyntheticStats g_stats;

// The posted year, made by the first benchmark that asks.
void openYear() {
    // Every benchmark calls this first, outside its timed loop; the flag makes the costly set-up
    // happen once per process, whichever benchmark the filter lets run first.
    static bool open = false;
    if (open)
        return;
    open = true;
    const QString kept = qEnvironmentVariable("LV_BENCH_DB");
    if (!kept.isEmpty()) {
        db::openShared(kept);
        for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL", "tRegRealTov", "tRegUslug", "tRegDvigBabos"})
            g_registerRows +=
                db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(reg))).toLongLong();
        return;
    }
    const QString path = workFile(QStringLiteral("basesklad.db"));
    g_stats = generateSyntheticDatabase(path, g_shape);
    db::openShared(path);
    QString error;
    if (!postSyntheticData(db::shared(), &error))
        stop(QStringLiteral("posting failed: %1").arg(error));
    // After posting and before anything is timed, so that the reports do not start with the
    // posting still in the log.
    db::copyLogIntoFile(db::current());
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL", "tRegRealTov", "tRegUslug", "tRegDvigBabos"})
        g_registerRows += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(reg))).toLongLong();
}

QDateTime yearBeg() {
    return QDateTime(g_shape.firstDay, QTime(0, 0));
}
// The last second of the last day, so that documents of any hour of that day fall within the
// period.
QDateTime yearEnd() {
    return QDateTime(g_shape.lastDay(), QTime(23, 59, 59));
}

// One report of the benchmark: its name and the run of its window's logic.
struct Case {
    // Both the benchmark's prefix ("SalesTMC/Statements") and the row's label in the summary.
    const char* name;
    // Builds a new report at each call, with options made at that moment; a null result is allowed
    // for by the callers.
    std::function<std::unique_ptr<ui::ReportProject>()> run;
    // Figures of the run: the best times and what the report held.
    double firstPage = 0;
    // Seconds for all the report's statements together through the database layer; 0 means not
    // measured, and the summary then leaves the case out.
    double statements = 0;
    // Seconds for the same statements on the bare SQLite handle, taken in the same iterations as
    // the layer's time.
    double bare = 0;
    int rows = 0;
    // Set by BM_Statements from the report it captures, while rows comes from BM_FirstPage.
    int pages = 0;
};

RepSaleOptions saleOptions(int kind) {
    RepSaleOptions o;
    o.beg = yearBeg();
    o.end = yearEnd();
    o.kind = kind;
    o.skladText = o.kaText = o.tovarText = o.postText = QStringLiteral("По всем");
    o.typeCenText = QStringLiteral("По поступлению на склад");
    return o;
}

RepDDSOptions ddsOptions() {
    RepDDSOptions o;
    o.beg = yearBeg();
    o.end = yearEnd();
    o.kaText = o.userText = o.proectText = QStringLiteral("По всем");
    return o;
}

// The benchmarks hold pointers to these elements, so the vector must not grow or shrink once they
// are registered. The options are built inside the lambdas, not here, because the period depends
// on arguments read at start-up.
std::vector<Case>& cases() {
    static std::vector<Case> c = {
        {"SalesTMC", [] { return RepSaleLogic::report(saleOptions(repsale::Sales)); }},
        {"SalesProfit",
         [] {
             RepSaleOptions o = saleOptions(repsale::Sales);
             o.showPrib = true;
             return RepSaleLogic::report(o);
         }},
        {"SalesByProject",
         [] {
             RepSaleOptions o = saleOptions(repsale::Sales);
             o.proect = true;
             return RepSaleLogic::report(o);
         }},
        {"SalesByDates",
         [] {
             RepSaleOptions o = saleOptions(repsale::Sales);
             o.extra = repsale::ByDates;
             return RepSaleLogic::report(o);
         }},
        {"SalesByGoods",
         [] {
             RepSaleOptions o = saleOptions(repsale::Sales);
             o.extra = repsale::ByGoods;
             return RepSaleLogic::report(o);
         }},
        {"Receipts", [] { return RepSaleLogic::report(saleOptions(repsale::Receipts)); }},
        {"ReceiptsByDates",
         [] {
             RepSaleOptions o = saleOptions(repsale::Receipts);
             o.showPrib = true;
             return RepSaleLogic::report(o);
         }},
        {"Movement", [] { return RepSaleLogic::report(saleOptions(repsale::Movement)); }},
        {"Services",
         [] {
             RepUSLOptions o;
             o.beg = yearBeg();
             o.end = yearEnd();
             return RepUSLLogic::report(o);
         }},
        {"Discounts",
         [] {
             RepSDCOptions o;
             o.beg = yearBeg();
             o.end = yearEnd();
             return RepSDCLogic::report(o);
         }},
        {"SettlementsByKA", [] { return RepDDSLogic::report(ddsOptions()); }},
        {"SettlementsDocuments",
         [] {
             RepDDSOptions o = ddsOptions();
             o.docDvig = true;
             return RepDDSLogic::report(o);
         }},
        {"SettlementsDeskDay",
         [] {
             RepDDSOptions o = ddsOptions();
             o.bank = o.tovar = false;
             o.byDate = o.groupKassa = true;
             return RepDDSLogic::report(o);
         }},
    };
    return c;
}

// Zero stands for "nothing measured yet": best(0, 0.5) gives 0.5, best(0.5, 0.7) keeps 0.5,
// best(0.5, 0.3) gives 0.3.
double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

// Times a report from building it to handing its first page to the presenter, which stands in for
// the window for the length of the run. The previous presenter must be put back on every way out
// of the loop, since this one lives on the stack.
void BM_FirstPage(benchmark::State& state, Case* c) {
    openYear();
    FirstPage presenter;
    ui::ReportPresenter* previous = ui::setReportPresenter(&presenter);
    for (auto _ : state) {
        // Dropped before the clock starts: freeing the last report is not timed, and a report left
        // from an earlier iteration cannot pass for one shown now.
        presenter.last.reset();
        QElapsedTimer t;
        t.start();
        auto rep = c->run();
        if (rep)
            rep->execute(nullptr, 74);
        const double seconds = t.nsecsElapsed() / 1e9;
        if (!presenter.last) {
            // Leaves the loop rather than the function, so that the presenter is still restored
            // below.
            state.SkipWithError("no report was shown");
            break;
        }
        c->firstPage = best(c->firstPage, seconds);
        // Counted after the clock was read; the sum runs over all the data sets of the report.
        int rows = 0;
        for (const QString& conn : rep->data().connectionNames())
            rows += rep->data().rowCount(conn);
        c->rows = rows;
        state.SetIterationTime(seconds);
    }
    ui::setReportPresenter(previous);
    state.counters["rows"] = c->rows;
}

// A copy of what the watcher saw, kept so that the statement can be run again after the report is
// gone.
struct Statement {
    QString sql;
    db::ParamList params;
};

// Prepares, binds and steps a statement to its last row, reading every
// column, on the SQLite handle of the shared connection.
void stepBare(sqlite3* handle, const Statement& s) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        stop(QString::fromUtf8(sqlite3_errmsg(handle)));
    std::vector<QByteArray> texts; // alive until the statement is done
    // SQLite numbers parameters from 1 and gives their names with the prefix (":beg"), so the
    // names in the list must carry it too. A parameter found in no pair stays NULL.
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i));
        for (const auto& [n, v] : s.params)
            if (n == name) {
                // Dates take the database's own text form; every other value, numbers included, is
                // bound as its text.
                if (v.typeId() == QMetaType::QDateTime)
                    texts.push_back(db::toDbDateTime(v.toDateTime()).toUtf8());
                else
                    texts.push_back(v.toString().toUtf8());
                // SQLITE_STATIC means SQLite keeps the pointer without copying. Growth of the
                // vector moves the QByteArray objects but not the characters they point to, so
                // earlier bindings hold.
                sqlite3_bind_text(st, i, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
            }
    }
    const int cols = sqlite3_column_count(st);
    double sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < cols; ++c) {
            // Fetches each number or text length so that the reading is not skipped; text is not
            // turned into a QString here, which is part of what the layer's pass costs on top.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                sink += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(st);
}

// Runs a statement through the database layer as a report does, every value
// of every row read.
void stepLayer(const Statement& s) {
    db::Query q;
    q.prepare(s.sql);
    reports::execWith(q, s.params);
    // Taken after the statement has run, once for all its rows.
    const int cols = q.record().count();
    double sink = 0;
    while (q.next())
        for (int c = 0; c < cols; ++c)
            sink += q.value(c).toString().size();
    benchmark::DoNotOptimize(sink);
}

// The report's own statements alone (the movement report's read the stock
// from the batches themselves).
void BM_Statements(benchmark::State& state, Case* c) {
    // Before the watcher is set, so that statements of the set-up are not taken for the report's.
    openYear();
    std::vector<Statement> statements;
    // The report runs once, untimed, only to record its statements in order; the timed loop then
    // replays that list without building or drawing anything.
    reports::StatementWatcher previous =
        reports::setStatementWatcher([&](const QString& sql, const db::ParamList& params) {
            statements.push_back({sql, params});
        });
    FirstPage presenter;
    ui::ReportPresenter* shown = ui::setReportPresenter(&presenter);
    if (auto rep = c->run())
        rep->execute(nullptr, 74);
    // Both hooks are put back before the replay: stepLayer goes through reports::execWith, and
    // nothing it runs may be added to the list being walked.
    ui::setReportPresenter(shown);
    reports::setStatementWatcher(previous);
    if (statements.empty()) {
        state.SkipWithError("the report ran no statement");
        return;
    }
    if (presenter.last)
        c->pages = presenter.last->pageCount();
    // The driver's QVariant holds a sqlite3*, so data() points to that pointer and is read through
    // once more. The handle still belongs to the shared connection and must not be closed here.
    const QVariant h = db::fileOf(db::shared())->qdb().driver()->handle();
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    const auto run = [&](bool bare) {
        QElapsedTimer t;
        t.start();
        for (const Statement& s : statements) {
            if (bare)
                stepBare(handle, s);
            else
                stepLayer(s);
        }
        return t.nsecsElapsed() / 1e9;
    };
    // The layer's pass goes first and the bare one follows on the same connection, over pages just
    // read. Only the layer's time is given to Google Benchmark; the bare time reaches the summary
    // alone.
    for (auto _ : state) {
        const double seconds = run(false);
        c->statements = best(c->statements, seconds);
        c->bare = best(c->bare, run(true));
        state.SetIterationTime(seconds);
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeApplication<QApplication>;
    p.arguments = [](int& argc, char** argv) {
        // Must come before syntheticDays() is asked below, which gives the length of the year to
        // generate.
        takeDaysArgument(argc, argv);
        // Made before the arguments were read.
        g_shape.days = syntheticDays();
        g_shape.scale = takeIntArgument(argc, argv, "--size=", 7);
        g_shape.everyKind = true;
    };
    p.run = [](const std::vector<Engine>&) {
        // For a program in build/bench this is build/bench/../bin/, that is build/bin/.
        PathApl = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
        // By reference: &c must be the address of the element in the static vector, not of a loop
        // copy, because the benchmarks run after this loop and the summary reads the figures they
        // leave there.
        for (Case& c : cases()) {
            addMeasure(std::string(c.name) + "/Statements", 5, BM_Statements, &c);
            addMeasure(std::string(c.name) + "/FirstPage", 5, BM_FirstPage, &c);
        }
        runRegisteredBenchmarks();
        std::printf("\nSummary (%d cores), size %d: %d receipts, %d sales, %d other documents, %lld register rows\n",
                    QThread::idealThreadCount(), g_shape.scale, g_stats.receipts, g_stats.sales, g_stats.others,
                    static_cast<long long>(g_registerRows));
        std::printf("  %-22s %12s %12s %8s %12s %8s %10s %7s\n", "report", "statements", "first page", "ratio",
                    "bare SQLite", "ratio", "rows", "pages");
        // A case needs both its times, which a filter on the command line may prevent; this also
        // keeps the ratios from dividing by zero. Statements of 200 ms and a first page of 260 ms
        // print as 1.30x.
        for (const Case& c : cases())
            if (c.statements > 0 && c.firstPage > 0)
                std::printf("  %-22s %9.1f ms %9.1f ms %7.2fx %9.1f ms %7.2fx %10d %7d\n", c.name, 1e3 * c.statements,
                            1e3 * c.firstPage, c.firstPage / c.statements, 1e3 * c.bare, c.firstPage / c.bare, c.rows,
                            c.pages);
    };
    return p;
}

} // namespace lv::bench
