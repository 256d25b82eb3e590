// The cash desk at the speed a cashier feels, on a shop of 100,000 goods with
// barcodes:
//
// - ScanToLine: a barcode typed by the keyboard scanner into the till window
//   (code and Enter) to its line in the grid on screen: the lookup, the stock
//   shown, the price, the working line written, the totals and the lines read
//   back, and the window painted.
//   Beside it BareLookup, the indexed barcode query alone, prepared once, and
//   BareScan, the same statements the scan needs, bare and prepared once.
// - F9: a till sale of 30 lines from F9 to posted and shown read-only (the
//   save, the guarded posting, the list and the sale read back), beside
//   PostAlone, the engine posting the same sale, saved beforehand, alone.
// - Then, unless --till-seconds=0, four till programs (lv_tillseller, each a
//   cashier of its own) and this program as the back office sell and post on
//   the one database for that long, then ten; a lone till first, for the F9
//   it takes without neighbours. Afterwards every sale is checked: none lost,
//   none posted twice, every batch at or above zero. On the file the largest
//   size its write-ahead log reached meanwhile is reported.
//
// Every engine chosen gets a shop of its own, built from the same seed; a
// table puts the engines side by side at the end. On "sqlite-normal" (the
// log synced only when copied into the file: the price of durability) only
// F9 is measured, as the till programs open the file as the programs do.
//
// With --reader-ms=N a program reads beside the tills and the back office on
// the file, in read transactions of N ms each, --reader-pause-ms apart (none:
// back to back), and says how long the write-ahead log is every 15 s.
//
//   build/bench/lv_till_bench [--goods=100000] [--till-seconds=120] [--tills=4,10]
//                             [--pace-ms=100] [--engine=sqlite|pg|both|sqlite-normal|all]
//                             [--reader-ms=0] [--reader-pause-ms=0] [--once] [Google Benchmark flags]
//   LV_BENCH_KEEP=1 keeps the shop's database and names its folder.
//   LV_BENCH_F9_TRACE=1 prints, on a server, each timed F9's requests that
//   waited for the server, with the microseconds from F9 to each.
//   LV_BENCH_F9_STATEMENTS=1 prints the counted F9's statements by text, with
//   how often each ran (on the file also its triggers' program runs).
#include "bench/TillBench.h"

#include "bench/BenchMain.h"
#include "bench/LogReader.h"
#include "bench/TillDriving.h"
#include "bench/TillSellers.h"
#include "cashdesk/UnitKassa.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/sqlite/WalWriteBuffer.h"
#include "core/documents/TillSaleRecord.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostChecked.h"
#include "core/posting/PostDocument.h"
#include "core/services/Barcodes.h"
#include "core/services/Numbering.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "datakit/Users.h"
#include "platform/Application.h"
#include "platform/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace lv::bench {
namespace till {

int g_goods = 100000;
int g_stocked = 3000;
std::vector<int> g_tillCounts = {4, 10};
double g_tillSeconds = 120;
int g_pace = 100;
int g_readerMs = 0;
int g_readerPauseMs = 0;
Engine g_engine = Engine::SQLite;
db::Location g_loc;
int g_sklad = 0, g_buyer = 0, g_supplier = 0, g_project = 0, g_retail = 0;
std::vector<QString> g_codes;
std::vector<int> g_onShelf;
std::map<Engine, EngineFigures> g_figures;
std::set<std::string> g_ran;

bool ran(const char* measure) {
    return g_ran.count(measure) > 0;
}

void setDefaults(int user) {
    setTillDefaults(user, g_sklad, g_buyer, g_project, g_retail);
}

namespace {

Best g_best; // of the engine measured

// The processor time of this program so far, in seconds.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

void keep(double& best, double now) {
    if (best <= 0 || now < best)
        best = now;
}

void prepareDatabase() {
    QElapsedTimer clock;
    clock.start();
    g_loc =
        databases().create(g_engine, g_engine == Engine::Server
                                         ? QStringLiteral("till")
                                         : QStringLiteral("Base-%1/basesklad").arg(QLatin1String(engineKey(g_engine))));
    openShared(g_engine, g_loc);
    g_codes.clear();
    g_onShelf.clear();
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    std::vector<test::Line> shelf;
    {
        db::Transaction tr;
        test::Builder b;
        g_sklad = b.warehouse(QStringLiteral("Магазин"));
        g_buyer = b.counterparty(QStringLiteral("Покупатель"));
        g_supplier = b.counterparty(QStringLiteral("Поставщик"));
        g_project = b.project(QStringLiteral("Розница"));
        g_retail = b.priceType(QStringLiteral("Розничная"));
        QRandomGenerator random(7);
        for (int i = 0; i < g_goods; ++i) {
            const QString code = MakeEAN13Prefix2(i + 1, 1);
            const int g = b.goods(QStringLiteral("Товар %1").arg(i + 1), {{"shtrich", code}});
            b.price(g, g_retail, since, 10.0 + i % 490);
            // Every goods item in g_goods / g_stocked is on the shelf.
            if (i % (g_goods / g_stocked) == 0 && int(shelf.size()) < g_stocked) {
                shelf.push_back({g, 1000, 5.0 + i % 300});
                g_codes.push_back(code);
                g_onShelf.push_back(g);
            }
        }
        setDefaults(gUser.ID);
        tr.commit();
    }
    test::Builder b;
    const int receipt = b.receipt(since, g_sklad, g_supplier, shelf);
    if (!PostDocument(kind::Prichod, receipt, true))
        stop(QStringLiteral("the opening receipt did not post: %1").arg(lastError()));
    gRightsPost = gRightsReal = TRights{true, true, true, true, true, true};
    gatherStatistics(db::current(), true);
    std::fprintf(stderr, "%s: the shop of %d goods built in %.1f s (%s)\n", engineName(g_engine), g_goods,
                 clock.elapsed() / 1e3, qPrintable(g_loc.display()));
}

struct ScanTimes {
    double total = 0, paint = 0, cpu = 0; // seconds
};

// The timed part of a scan, a function of its own for a profiler to single
// out: the code typed with Enter, then the line on screen (the grid and the
// totals painted).
[[gnu::noinline]] ScanTimes scanToScreen(cashdesk::TfrmKassa& till, const QString& code) {
    QElapsedTimer t;
    const double cpu0 = cpuNow();
    t.start();
    scan(till, code);
    const qint64 logic = t.nsecsElapsed();
    QApplication::processEvents();
    const qint64 total = t.nsecsElapsed();
    return {total / 1e9, (total - logic) / 1e9, cpuNow() - cpu0};
}

// The working copy of every unsaved sale left by the measures is emptied
// between runs, so that each run starts alike.
void BM_ScanToLine(benchmark::State& state) {
    auto till = openTill();
    QRandomGenerator random(11);
    int n = 0;
    for (auto _ : state) {
        constexpr int kScans = 200;
        double total = 0, cpu = 0, paint = 0;
        for (int i = 0; i < kScans; ++i) {
            if (i % 20 == 0) {
                till->NewDoc(); // a customer of 20 lines each
                QApplication::processEvents();
            }
            const ScanTimes t = scanToScreen(*till, g_codes[random.bounded(int(g_codes.size()))]);
            total += t.total;
            paint += t.paint;
            cpu += t.cpu;
        }
        keep(g_best.scanCpu, cpu / kScans);
        keep(g_best.scanPaint, paint / kScans);
        n = till->linesGrid()->rows()->rowCount();
        state.SetIterationTime(total / kScans);
        keep(g_best.scan, total / kScans);
    }
    state.counters["lines_shown"] = n;
    till->NewDoc();
}

void BM_BareLookup(benchmark::State& state) {
    db::Query q(QStringLiteral("SELECT ID, name FROM tTovar WHERE shtrich=:pShtrih ORDER BY ID LIMIT 1"));
    QRandomGenerator random(11);
    for (auto _ : state) {
        constexpr int kScans = 2000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kScans; ++i) {
            q.exec({{":pShtrih", g_codes[random.bounded(int(g_codes.size()))]}});
            if (!q.next())
                stop(QStringLiteral("barcode not found"));
        }
        const double each = t.nsecsElapsed() / 1e9 / kScans;
        state.SetIterationTime(each);
        keep(g_best.bareLookup, each);
    }
}

// What a scan must do, as bare statements prepared once: the lookup, the
// stock and the price on the moment, the working line written, and (with
// `readBack`) the total and the sale's lines read back.
void bareScan(benchmark::State& state, bool readBack) {
    db::Query lookup(QStringLiteral("SELECT ID, name FROM tTovar WHERE shtrich=:pShtrih ORDER BY ID LIMIT 1"));
    db::Query stock(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigToROL WHERE dt_record<=:pDate AND id_tovar=:pID"));
    db::Query price(QStringLiteral("SELECT ") +
                    priceAtSql(QStringLiteral(":pID"), QStringLiteral(":pType"), QStringLiteral(":pDate")));
    db::Query insert(QStringLiteral("INSERT INTO tTabRaschodTMP (id_doc, id_tovar, kolvo, cena, summa, Modific) "
                                    "VALUES (-1, :pID, 1, :pCena, :pCena, 1)"));
    db::Query total(QStringLiteral("SELECT SUM(summa), SUM(sum_skd) FROM tTabRaschodTMP WHERE id_doc=-1"));
    db::Query lines(QStringLiteral("SELECT W.ID, T.kod, T.name, W.kolvo, W.cena, W.summa FROM tTabRaschodTMP W, "
                                   "tTovar T WHERE W.id_doc=-1 AND T.ID=W.id_tovar ORDER BY W.ID"));
    QRandomGenerator random(11);
    for (auto _ : state) {
        constexpr int kScans = 200;
        QElapsedTimer t;
        const double cpu0 = cpuNow();
        t.start();
        for (int i = 0; i < kScans; ++i) {
            if (i % 20 == 0)
                db::exec(QStringLiteral("DELETE FROM tTabRaschodTMP WHERE id_doc=-1"));
            const QDateTime now = QDateTime::currentDateTime();
            lookup.exec({{":pShtrih", g_codes[random.bounded(int(g_codes.size()))]}});
            lookup.next();
            const int id = lookup.value(0).toInt();
            stock.exec({{":pDate", now}, {":pID", id}});
            stock.next();
            price.exec({{":pID", id}, {":pType", g_retail}, {":pDate", now}});
            price.next();
            insert.exec({{":pID", id}, {":pCena", price.value(0)}});
            if (!readBack)
                continue;
            total.exec();
            total.next();
            lines.exec();
            while (lines.next()) {
            }
        }
        const double each = t.nsecsElapsed() / 1e9 / kScans;
        state.SetIterationTime(each);
        if (readBack) {
            keep(g_best.bareScan, each);
            keep(g_best.bareScanCpu, (cpuNow() - cpu0) / kScans);
        } else {
            keep(g_best.bareRecord, each);
        }
    }
    db::exec(QStringLiteral("DELETE FROM tTabRaschodTMP WHERE id_doc=-1"));
}

void BM_BareScan(benchmark::State& state) {
    bareScan(state, true);
}

void BM_BareLookupInsert(benchmark::State& state) {
    bareScan(state, false);
}

// The lookup and the line's insert as the till does them, without the
// window: the sale's record takes the scanned code to its line in one
// transaction.
void BM_ScanRecord(benchmark::State& state) {
    auto till = openTill();
    QRandomGenerator random(11);
    for (auto _ : state) {
        constexpr int kScans = 200;
        qint64 total = 0;
        for (int i = 0; i < kScans; ++i) {
            if (i % 20 == 0)
                till->NewDoc();
            TillSaleRecord::Scanned found;
            QElapsedTimer t;
            t.start();
            const QString refusal = till->sale().scanGoods(g_codes[random.bounded(int(g_codes.size()))], 1, found);
            total += t.nsecsElapsed();
            if (!refusal.isEmpty() || found.ID < 0)
                stop(QStringLiteral("the scan was refused: %1").arg(refusal));
        }
        const double each = total / 1e9 / kScans;
        state.SetIterationTime(each);
        keep(g_best.record, each);
    }
    till->NewDoc();
}

void enterSale(cashdesk::TfrmKassa& till, int firstCode) {
    till.NewDoc();
    for (int i = 0; i < 30; ++i)
        scan(till, g_codes[(firstCode + i * 37) % g_codes.size()]);
}

void BM_F9(benchmark::State& state) {
    auto till = openTill();
    int first = 0;
    // One round: the same sale twice, one saved and posted by the engine
    // alone, one from F9 as the cashier presses it after the last scan; then
    // one more F9, untimed, whose statements are counted (a counted run is
    // slower). Gives false when a sale was left unposted.
    const auto round = [&](double& alone, double& f9) {
        const auto pay = [&] {
            const long long syncs = db::logSyncCount();
            double seconds = 0;
            static const bool tracing = qEnvironmentVariableIsSet("LV_BENCH_F9_TRACE");
            if (tracing)
                printServerWaits("F9", db::current(), [&] { seconds = timedF9(*till); });
            else
                seconds = timedF9(*till);
            if (!db::current().isServer())
                g_figures[g_engine].f9Syncs = db::logSyncCount() - syncs;
            return seconds;
        };
        SaleRound r;
        QString error;
        if (!sellRound(
                *till, [&] { enterSale(*till, first); }, pay, r, error)) {
            state.SkipWithError(qPrintable(error));
            return false;
        }
        alone = r.alone;
        f9 = r.f9;
        first += 30;
        enterSale(*till, first);
        const StatementCount counted = countStatements(db::current(), [&] { pressF9(*till); });
        g_figures[g_engine].f9Statements = counted.statements;
        static const bool listing = qEnvironmentVariableIsSet("LV_BENCH_F9_STATEMENTS");
        if (listing)
            counted.print("F9");
        first += 30;
        return true;
    };
    // A till sells all day on one connection. A server plans a statement
    // afresh for each of its first five runs on a connection, then mostly
    // keeps one plan: the figure is of a sale after those, as nearly all of a
    // day's sales are (the till's own statements are made on both engines).
    double alone = 0, f9 = 0;
    for (int i = onceOnly() ? 0 : 3; i > 0; --i)
        if (!round(alone, f9))
            return;
    for (auto _ : state) {
        if (!round(alone, f9))
            return;
        state.SetIterationTime(f9);
        keep(g_best.f9, f9);
        keep(g_best.postAlone, alone);
    }
}

// The F9's counts beside its time.
template <typename Row, typename LogRow> void f9Rows(const Row& row, const LogRow& logRow) {
    row(QStringLiteral("F9: statements run"),
        [](const EngineFigures& f) { return f.f9Statements > 0 ? QString::number(f.f9Statements) : QString(); });
    logRow(QStringLiteral("F9: log syncs"),
           [](const EngineFigures& f) { return f.f9Syncs >= 0 ? QString::number(f.f9Syncs) : QString(); });
    const double sqliteF9 = g_figures.count(Engine::SQLite) ? g_figures[Engine::SQLite].best.f9 : 0;
    if (sqliteF9 > 0)
        row(QStringLiteral("F9 / SQLite's F9"), [sqliteF9](const EngineFigures& f) {
            return f.best.f9 > 0 ? QStringLiteral("%1×").arg(f.best.f9 / sqliteF9, 0, 'f', 2) : QString();
        });
}

// The figures of every engine side by side.
void printEngines(const std::vector<Engine>& engines) {
    EngineTable t{QStringLiteral("The till, engines side by side (%1 goods)").arg(g_goods), engines};
    const auto row = [&](const QString& label, auto cell) {
        std::vector<QString> cells;
        for (Engine e : engines)
            cells.push_back(cell(g_figures[e]));
        t.add(label, cells);
    };
    // A figure of the file's log: on the server, said to be the server's
    // own rather than left empty as if it failed.
    const auto logRow = [&](const QString& label, auto cell) {
        std::vector<QString> cells;
        for (Engine e : engines)
            cells.push_back(e == Engine::Server ? QString::fromUtf8(kServersOwn) : cell(g_figures[e]));
        t.add(label, cells);
    };
    const auto time = [&](const char* measure, const QString& label, double Best::*what) {
        if (ran(measure))
            row(label,
                [what](const EngineFigures& f) { return f.best.*what > 0 ? timeText(f.best.*what) : QString(); });
    };
    time("ScanToLine", QStringLiteral("a barcode to its line on screen"), &Best::scan);
    time("BareLookup", QStringLiteral("the barcode query alone"), &Best::bareLookup);
    time("BareScan", QStringLiteral("the scan's statements, bare"), &Best::bareScan);
    time("ScanRecord", QStringLiteral("the scan through the sale's record"), &Best::record);
    time("F9", QStringLiteral("a 30-line sale from F9 to posted"), &Best::f9);
    time("F9", QStringLiteral("its posting alone"), &Best::postAlone);
    if (ran("F9"))
        f9Rows(row, logRow);
    if (ran("Tills"))
        tillsRows(row, logRow);
    t.print();
}

// A line of figures whose parts are said only for the measures that ran: a
// measure left out (on this engine, or by --benchmark_filter) is no zero.
class FigureLine {
public:
    FigureLine& add(double ran, const QString& part) {
        if (ran > 0)
            m_parts << part;
        return *this;
    }
    void print() const {
        if (m_parts.isEmpty())
            return;
        QString line = m_parts.join(QStringLiteral("; "));
        line[0] = line[0].toUpper();
        std::printf("%s\n", qPrintable(line));
    }

private:
    QStringList m_parts;
};

QString us(double seconds) {
    return QStringLiteral("%1 us").arg(seconds * 1e6, 0, 'f', 1);
}
QString ms(double seconds) {
    return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'f', 2);
}
// `prefix` and a over b as "2.50x", when both ran; else nothing.
QString times(const QString& prefix, double a, double b) {
    return a > 0 && b > 0 ? prefix + QStringLiteral("%1x").arg(a / b, 0, 'f', 2) : QString();
}

void printBest(const Best& b) {
    FigureLine()
        .add(b.scan, QStringLiteral("A barcode to its line on screen, %1 goods: %2 (processor %3)")
                         .arg(g_goods)
                         .arg(us(b.scan), us(b.scanCpu)))
        .add(b.bareLookup,
             QStringLiteral("the barcode query alone %1").arg(us(b.bareLookup)) +
                 (b.scan > 0 ? QStringLiteral(" (%1x)").arg(b.scan / b.bareLookup, 0, 'f', 1) : QString()))
        .add(b.bareScan,
             QStringLiteral("the scan's statements bare %1 (processor %2)").arg(us(b.bareScan), us(b.bareScanCpu)) +
                 times(QStringLiteral(": "), b.scan, b.bareScan) +
                 times(QStringLiteral(", processor "), b.scanCpu, b.bareScanCpu) +
                 (b.scan > 0 ? QStringLiteral(" (target: at most 3x)") : QString()))
        .print();
    FigureLine()
        .add(b.scan, QStringLiteral("Of the barcode to its line, the window painted: %1").arg(us(b.scanPaint)))
        .print();
    FigureLine()
        .add(b.record,
             QStringLiteral("The lookup and the line's insert through the till's sale record: %1").arg(us(b.record)))
        .add(b.bareRecord, (b.record > 0 ? QStringLiteral("the same statements bare %1")
                                         : QStringLiteral("the lookup and the line's insert bare %1"))
                                   .arg(us(b.bareRecord)) +
                               times(QStringLiteral(": "), b.record, b.bareRecord) +
                               (b.record > 0 ? QStringLiteral(" (target: at most 3x)") : QString()))
        .print();
    FigureLine()
        .add(b.f9, QStringLiteral("A 30-line till sale from F9 to posted: %1").arg(ms(b.f9)))
        .add(b.postAlone, QStringLiteral("its posting alone %1").arg(ms(b.postAlone)) +
                              times(QStringLiteral(" ("), b.f9, b.postAlone) +
                              (b.f9 > 0 ? QStringLiteral(")") : QString()))
        .print();
}

// Whether every sale of every run of tills was checked sound.
bool everySaleSound() {
    for (const auto& [e, f] : g_figures)
        for (const TillsFigures& t : f.tills)
            if (!t.checked.clean())
                return false;
    return true;
}

} // namespace
} // namespace till

BenchProgram benchProgram() {
    using namespace till;
    BenchProgram p;
    p.application = makeProgramsApplication<ui::Application>;
    p.engines = BenchProgram::Engines::Asked;
    p.command = [](int argc, char** argv) -> std::optional<int> {
        if (argc == 6 && std::strcmp(argv[1], "read-log") == 0)
            return readLog(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]));
        return std::nullopt;
    };
    p.arguments = [](int& argc, char** argv) {
        g_goods = takeIntArgument(argc, argv, "--goods=", g_goods);
        g_tillSeconds = takeNumberArgument(argc, argv, "--till-seconds=", g_tillSeconds);
        const std::vector<int> tills = takeListArgument(argc, argv, "--tills=");
        if (!tills.empty())
            g_tillCounts = tills;
        g_pace = takeIntArgument(argc, argv, "--pace-ms=", g_pace);
        g_readerMs = takeIntArgument(argc, argv, "--reader-ms=", g_readerMs, 0);
        g_readerPauseMs = takeIntArgument(argc, argv, "--reader-pause-ms=", g_readerPauseMs, 0);
        g_stocked = std::min(g_stocked, g_goods);
    };
    p.run = [](const std::vector<Engine>& engines) {
        PathApl = workFolder() + QLatin1Char('/');
        using Measure = void (*)(benchmark::State&);
        const std::tuple<const char*, Measure, benchmark::TimeUnit> measures[] = {
            {"ScanToLine", BM_ScanToLine, benchmark::kMicrosecond},
            {"BareLookup", BM_BareLookup, benchmark::kMicrosecond},
            {"BareScan", BM_BareScan, benchmark::kMicrosecond},
            {"ScanRecord", BM_ScanRecord, benchmark::kMicrosecond},
            {"BareLookupInsert", BM_BareLookupInsert, benchmark::kMicrosecond},
            {"F9", BM_F9, benchmark::kMillisecond}};
        for (Engine e : engines) {
            g_engine = e;
            g_best = {};
            prepareDatabase();
            benchmark::ClearRegisteredBenchmarks();
            for (const auto& [name, measure, unit] : measures) {
                // The log's sync setting shows in what commits: F9.
                if (e == Engine::SQLiteNormal && measure != BM_F9)
                    continue;
                addMeasure(std::string(name) + "/" + engineKey(e), 5,
                           [name = name, measure = measure](benchmark::State& state) {
                               g_ran.insert(name);
                               measure(state);
                           })
                    ->Unit(unit);
            }
            runRegisteredBenchmarks();
            g_figures[e].best = g_best;

            std::printf("\n%s\n", engineName(e));
            printBest(g_best);
            if (e != Engine::SQLiteNormal)
                tillsAtOnce();
            db::closeShared();
        }
        printEngines(engines);
        // A run whose tills lost a sale measured something else than a shop.
        if (!everySaleSound())
            stop(QStringLiteral("the tills' sales are not all sound (the checks above): their figures say nothing"));
    };
    return p;
}

} // namespace lv::bench
