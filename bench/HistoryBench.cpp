// What a shop's history costs: the same synthetic shop (3 warehouses, 400
// goods, the same flows every year) with 1, 4 and 10 years behind its last
// day, and at each age what a posting, a till and a stock report wait for,
// beside the floors the engine sets for the same writes:
//
// - BatchRead: the batches of one goods item in one warehouse
//   (OpenPartsOnDate, what a posting line reads) at the last day, for pairs
//   drawn at random.
// - FortySales: 40 sales of 5 to 20 lines posted in one transaction after
//   the last day, a line's share; beside FortyFloor, the register rows they
//   wrote inserted bare in one transaction.
// - OneByOne: such sales each posted alone (a synced commit each), beside
//   SyncedFloor: one register row inserted and committed alone.
// - F9: a 30-line till sale entered in the till window from F9 to posted
//   (lv_till_bench's way), and the same sale saved beforehand and posted
//   alone (the F9's posting).
// - Snapshot: the stock snapshot (FillOstTMP) of every warehouse on the last
//   day; Report: the stock report from "Сформировать" to its first page.
// - LastYearBatched: the last year posted in batches of 1,000 documents over
//   the years before it; LastYearGroup: the group posting (RunGroupPosting)
//   of the last year, nothing changed since its posting (a document posted
//   again to the rows it stood with keeps them); LastYearRegroup: the same
//   after the write-off order was turned (highest batch first), so that
//   nearly every document is posted to other rows, its old ones deleted and
//   its new ones written; beside LastYearFloor, the last year's register rows
//   written bare in one transaction: inserted on the file, by COPY on a
//   server; and beside LastYearReFloor, the same rows deleted from the
//   posted shop and written again in one transaction (what a run that moves
//   every document writes at the least).
//
// Every figure is the median of its runs; the summary gives each figure with
// its floor, and each age's figure as a ratio to the youngest age of the same
// engine.
//
//   build/bench/lv_history_bench [--years=1,4,10] [--engine=sqlite|pg|both] [--days=365] [--steady] [--once]
//                                [Google Benchmark flags]
//
// Without --years the file gets 1, 4 and 10 years and the server 1 and 4.
// The shop's receipts bring in about twice what it sells, so its stock (and
// the batches a goods item has left) grows every year; --steady makes a shop
// that orders a goods item only when it runs short, whose stock stays level:
// there the ages differ in their history alone.
// The history is posted untimed through the real posting on the file, once
// per age; a server gets the same rows by LorvaneDb copy's routine (the way a
// shop moves onto one), which gathers the planner's statistics.
#include "bench/BenchMain.h"
#include "bench/HistoryShop.h"
#include "bench/RegisterFloors.h"
#include "bench/ReportBenchSupport.h"
#include "bench/TillDriving.h"
#include "datakit/Builders.h"
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/sqlite/WalWriteBuffer.h"
#include "core/documents/TillSaleRecord.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/GroupPosting.h"
#include "core/posting/PostDocument.h"
#include "core/stock/StockQueries.h"
#include "core/util/Rounding.h"
#include "core/util/TimeZone.h"
#include "platform/Application.h"
#include "reports/RepOst.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace lv::bench {

bool g_steady = false;
std::map<int, Age> g_ages;
std::map<std::pair<Engine, int>, Figures> g_figures;

QString yearsText(int years) {
    return years == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(years);
}

namespace {

QString g_programDir;          // the report templates' folder
std::vector<int> g_askedYears; // --years=

constexpr int kFortySales = 40;
constexpr int kTillLines = 30;
constexpr int kBatch = 1000;     // documents a batched posting commits at once
constexpr int kReadPairs = 4000; // goods and warehouse pairs a batch-read run reads

// A run's seconds kept among the measure's runs and given to the library.
void keep(benchmark::State& state, std::vector<double>& runs, double seconds) {
    runs.push_back(seconds);
    state.SetIterationTime(seconds);
}

qint64 registerRowCount() {
    qint64 n = 0;
    for (const QString& reg : registerTables())
        n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(reg)).toLongLong();
    return n;
}

void postOrStop(const QDateTime& from, const QDateTime& before) {
    QString error;
    if (!postSyntheticData(db::current(), &error, from, before))
        stop(QStringLiteral("the history did not post: %1").arg(error));
}

// The shop of an age, built the first time: generated, posted up to its last
// year and kept, then posted whole and kept.
Age& age(int years) {
    Age& a = g_ages[years];
    if (!a.postedFile.isEmpty())
        return a;
    a.years = years;
    a.shape.years = years;
    a.shape.steady = g_steady;
    // The last day is yesterday: the till sells today, after every movement.
    a.shape.firstDay = QDate::currentDate().addDays(-a.shape.totalDays());
    const QString stem = workFile(QStringLiteral("history-%1")).arg(years);
    a.lastYearFile = stem + QStringLiteral("-lastyear.db");
    a.postedFile = stem + QStringLiteral("-posted.db");
    db::closeShared();
    QElapsedTimer clock;
    clock.start();
    a.stats = generateSyntheticDatabase(a.lastYearFile, a.shape);
    a.generateSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    db::openShared(db::Location::file(a.lastYearFile));
    postOrStop({}, a.lastYearStart());
    a.beforeLastYear = largestRegisterIds();
    db::copyLogIntoFile(db::current());
    db::closeShared();
    if (!QFile::copy(a.lastYearFile, a.postedFile))
        stop(QStringLiteral("cannot copy %1").arg(a.lastYearFile));
    db::openShared(db::Location::file(a.postedFile));
    postOrStop(a.lastYearStart(), {});
    a.registerRows = registerRowCount();
    db::copyLogIntoFile(db::current());
    db::closeShared();
    a.postSeconds = clock.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "%s: %d documents, %d lines, %lld register rows; generated in %.1f s, posted in %.1f s\n",
                 qPrintable(yearsText(years)), a.stats.receipts + a.stats.sales, a.stats.lines,
                 static_cast<long long>(a.registerRows), a.generateSeconds, a.postSeconds);
    return a;
}

// The shop of an age on an engine: on the server copied there the first time.
Age& age(Engine e, int years) {
    Age& a = age(years);
    if (e == Engine::Server && a.postedServer.toText().isEmpty()) {
        QElapsedTimer clock;
        clock.start();
        a.lastYearServer = databases().copyFileOnto(a.lastYearFile, QStringLiteral("lastyear-%1").arg(years));
        a.postedServer = databases().copyFileOnto(a.postedFile, QStringLiteral("posted-%1").arg(years));
        a.serverCopySeconds = clock.nsecsElapsed() / 1e9;
        std::fprintf(stderr, "%s copied onto the server in %.1f s\n", qPrintable(yearsText(years)),
                     a.serverCopySeconds);
    }
    return a;
}

// The working copy the shared connection is open on. The measures that only
// read share one copy of the posted shop, those that sell after the history
// another, the floors of the sales a third; a posting of the last year gets
// a fresh one each run.
enum class Use { Reading, Selling, Floors, Fresh };
struct OpenCopy {
    Engine engine = Engine::SQLite;
    int years = 0;
    Use use = Use::Fresh;
} g_open;

// What a measure works on: the shop of its engine at the age of its
// argument, and the figures it keeps.
struct Measure {
    Measure(const benchmark::State& state, Engine e)
        : engine(e), years(int(state.range(0))), shop(age(e, years)), f(g_figures[{e, years}]) {}

    // A copy of the posted shop for `use`, shared with the measures of the
    // same use at this age (a fresh one for Use::Fresh).
    void openPosted(Use use) const { open(use, shop.posted(engine)); }
    // A fresh copy of the shop whose last year is not posted yet.
    void openLastYear() const { open(Use::Fresh, shop.lastYear(engine)); }

    Engine engine;
    int years;
    Age& shop;
    Figures& f;

private:
    void open(Use use, const db::Location& from) const {
        if (use != Use::Fresh && db::hasShared() && g_open.engine == engine && g_open.years == years &&
            g_open.use == use)
            return;
        db::closeShared();
        openShared(engine, databases().copy(from, QStringLiteral("work")));
        g_open = {engine, years, use};
        if (use == Use::Selling)
            f.salesMade = 0;
    }
};

// Stock of every goods item in every warehouse now, by warehouse (goods in
// ID order): the goods of which at least two are held.
struct Stock {
    int tovar = 0;
    double kolvo = 0;
};
std::map<int, std::vector<Stock>> stockByWarehouse() {
    std::map<int, std::vector<Stock>> out;
    db::Query q(QStringLiteral("SELECT id_sklad, id_tovar, SUM(kolvo) FROM tRegDvigTMC GROUP BY id_sklad, id_tovar "
                               "ORDER BY id_sklad, id_tovar"));
    q.exec();
    while (q.next())
        if (q.value(2).toDouble() >= 2)
            out[q.value(0).toInt()].push_back({q.value(1).toInt(), q.value(2).toDouble()});
    return out;
}

int firstBuyer() {
    return db::scalar(QStringLiteral("SELECT MIN(ID) FROM tKontra")).toInt();
}

// `count` sales of 5 to 20 lines after the history (untimed), each line
// taking 1 to 8 of a goods item its warehouse holds, as the year's sales do;
// their IDs. The same seed gives the same sales on every engine.
std::vector<int> makeSales(const Measure& m, int count, quint32 seed) {
    std::map<int, std::vector<Stock>> byWarehouse = stockByWarehouse();
    std::vector<int> warehouses;
    for (const auto& [sklad, goods] : byWarehouse)
        warehouses.push_back(sklad);
    if (warehouses.empty())
        stop(QStringLiteral("the shop holds nothing to sell"));
    const int buyer = firstBuyer();
    QRandomGenerator rnd(seed);
    std::vector<int> ids;
    db::Transaction tr;
    test::Builder b;
    for (int i = 0; i < count; ++i) {
        const int sklad = warehouses[rnd.bounded(quint32(warehouses.size()))];
        std::vector<Stock>& have = byWarehouse[sklad];
        const size_t n = std::min<size_t>(5 + rnd.bounded(16), have.size());
        std::vector<test::Line> lines;
        double total = 0;
        for (size_t l = 0; l < n; ++l) {
            // Distinct goods: each line takes one from the rest of the list.
            std::swap(have[l], have[l + rnd.bounded(quint32(have.size() - l))]);
            Stock& s = have[l];
            const double qty = std::min(s.kolvo, 1.0 + rnd.bounded(8));
            s.kolvo -= qty;
            const double price = 100;
            lines.push_back({s.tovar, qty, price, roundTo(qty * price * 20 / 120, 2)});
            total += qty * price;
        }
        ids.push_back(b.sale(m.shop.afterHistory(m.f.salesMade++), sklad, buyer, lines,
                             {{"ndsInSumma", 1}, {"SumOplata", total}, {"id_kassa", 1}}));
        std::erase_if(have, [](const Stock& s) { return s.kolvo < 2; });
    }
    tr.commit();
    return ids;
}

int linesOf(const std::vector<int>& sales) {
    int n = 0;
    for (int id : sales)
        n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_doc=%2")
                            .arg(GetDocTabTableName(kind::Raschod))
                            .arg(id))
                 .toInt();
    return n;
}

// ---------------------------------------------------------------------------
// The measures. Each takes the age from its argument.

void BM_BatchRead(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    m.openPosted(Use::Reading);
    std::vector<std::pair<int, int>> pairs;
    {
        db::Query q(QStringLiteral("SELECT DISTINCT id_tovar, id_sklad FROM tRegDvigToROL ORDER BY 1, 2"));
        q.exec();
        while (q.next())
            pairs.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    }
    QRandomGenerator rnd(7);
    std::vector<std::pair<int, int>> sample;
    for (int i = 0; i < kReadPairs && !pairs.empty(); ++i)
        sample.push_back(pairs[rnd.bounded(quint32(pairs.size()))]);
    const QDateTime at = db::dayEnd(m.shop.shape.lastDay());
    for (auto _ : state) {
        size_t rows = 0;
        const double seconds = timed([&] {
            for (const auto& [tovar, sklad] : sample)
                rows += OpenPartsOnDate(sklad, tovar, 0, at).size();
        });
        m.f.batchRead.push_back(seconds / double(sample.size()));
        m.f.batchesPerRead = double(rows) / double(sample.size());
        state.SetIterationTime(seconds);
    }
    state.counters["us_per_read"] = 1e6 * median(m.f.batchRead);
    state.counters["batches_per_read"] = m.f.batchesPerRead;
}

// Posts `sales` inside one transaction; false with the engine's text.
bool postInOne(const std::vector<int>& sales, QString& error) {
    db::Transaction tr;
    for (int id : sales)
        if (!PostDocument(kind::Raschod, id, true)) {
            error = lastError();
            return false;
        }
    tr.commit();
    return true;
}

// One run of the 40 sales on the copy for `use`: made untimed, posted in one
// transaction timed; the rows they wrote kept for the floor the first time.
// The seconds, or -1.
double fortySales(const Measure& m, Use use, QString& error) {
    m.openPosted(use);
    const std::vector<int> sales = makeSales(m, kFortySales, 40);
    m.f.fortyLines = linesOf(sales);
    const RegisterIds before = largestRegisterIds();
    settleLog();
    bool posted = false;
    const double seconds = timed([&] { posted = postInOne(sales, error); });
    if (!posted)
        return -1;
    if (!m.f.fortyRows) {
        m.f.fortyRows = RegisterRows::read(before);
        m.f.fortyRowsLines = m.f.fortyLines;
    }
    return seconds;
}

void BM_FortySales(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    for (auto _ : state) {
        QString error;
        const double seconds = fortySales(m, Use::Selling, error);
        if (seconds < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        m.f.fortyLine.push_back(seconds / m.f.fortyLines);
        state.SetIterationTime(seconds);
    }
    state.counters["lines"] = m.f.fortyLines;
    state.counters["us_per_line"] = 1e6 * median(m.f.fortyLine);
}

// The rows of one run of the 40 sales: those a run of FortySales kept, else
// those of the same sales made and posted untimed on a fresh copy of the
// posted shop. Not on the selling copy: the F9 sells there today, and sales
// dated the last evening, before the F9's, would find their batches taken by
// them. Null, with the engine's text, when they did not post.
const RegisterRows* fortyRows(const Measure& m, QString& error) {
    if (!m.f.fortyRows && fortySales(m, Use::Fresh, error) < 0)
        return nullptr;
    return &*m.f.fortyRows;
}

void BM_FortyFloor(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    QString error;
    const RegisterRows* rows = fortyRows(m, error);
    if (!rows) {
        state.SkipWithError(qPrintable(QStringLiteral("the 40 sales did not post: %1").arg(error)));
        return;
    }
    m.openPosted(Use::Floors);
    for (auto _ : state) {
        settleLog();
        const double seconds = rows->insertAll();
        m.f.fortyFloorLine.push_back(seconds / m.f.fortyRowsLines);
        state.SetIterationTime(seconds);
    }
    state.counters["register_rows"] = double(rows->count());
    state.counters["us_per_line"] = 1e6 * median(m.f.fortyFloorLine);
}

// `count` runs of `one` (its seconds), each kept in `runs`; the library is
// given their mean.
template <typename One> void keepEach(benchmark::State& state, std::vector<double>& runs, int count, One one) {
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const double seconds = one(i);
        if (seconds < 0)
            return;
        runs.push_back(seconds);
        total += seconds;
    }
    state.SetIterationTime(total / count);
}

void BM_OneByOne(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    m.openPosted(Use::Selling);
    for (auto _ : state) {
        const std::vector<int> sales = makeSales(m, kFortySales, 41);
        settleLog();
        keepEach(state, m.f.oneByOne, int(sales.size()), [&](int i) {
            bool posted = false;
            const double seconds = timed([&] { posted = PostDocument(kind::Raschod, sales[size_t(i)], true); });
            if (!posted)
                state.SkipWithError(lastError().toStdString().c_str());
            return posted ? seconds : -1;
        });
    }
    state.counters["ms_per_sale"] = 1e3 * median(m.f.oneByOne);
}

// One register row inserted and committed alone, as many times as a run
// posts sales one by one: the least a synced commit of a posting costs.
void BM_SyncedFloor(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    QString error;
    const RegisterRows* rows = fortyRows(m, error);
    if (!rows) {
        state.SkipWithError(qPrintable(QStringLiteral("the 40 sales did not post: %1").arg(error)));
        return;
    }
    m.openPosted(Use::Floors);
    for (auto _ : state) {
        settleLog();
        keepEach(state, m.f.syncedFloor, kFortySales, [&](int i) {
            return timed([&] {
                db::Transaction tr;
                rows->send(0, size_t(i) % rows->rows(0));
                tr.commit();
            });
        });
    }
    state.counters["ms_per_commit"] = 1e3 * median(m.f.syncedFloor);
}

// The barcodes of the goods the till sells in the warehouse that holds the
// most goods, those it holds the most of, priced for the till, with the
// administrator's defaults set to sell there (untimed).
std::vector<QString> tillGoods(const Measure& m) {
    std::map<int, std::vector<Stock>> byWarehouse = stockByWarehouse();
    int sklad = 0;
    for (const auto& [w, goods] : byWarehouse)
        if (!sklad || goods.size() > byWarehouse[sklad].size())
            sklad = w;
    std::vector<Stock>& goods = byWarehouse[sklad];
    std::sort(goods.begin(), goods.end(), [](const Stock& x, const Stock& y) { return x.kolvo > y.kolvo; });
    goods.resize(std::min<size_t>(goods.size(), 2 * kTillLines));
    std::vector<QString> codes;
    db::Transaction tr;
    test::Builder b;
    const int project = b.project(QStringLiteral("Розница"));
    const int retail = b.priceType(QStringLiteral("Розничная"));
    for (const Stock& s : goods) {
        b.price(s.tovar, retail, db::dayStart(m.shop.shape.firstDay), 100);
        codes.push_back(db::scalar(QStringLiteral("SELECT shtrich FROM tTovar WHERE ID=%1").arg(s.tovar)).toString());
    }
    setTillDefaults(gUser.ID, sklad, firstBuyer(), project, retail);
    tr.commit();
    if (codes.empty())
        stop(QStringLiteral("the shop holds nothing for the till to sell"));
    return codes;
}

// LV_BENCH_F9_TRACE=1: the timed F9s' statements (printStatementTimes).
void printF9Trace(Engine e, int years, const std::vector<StatementTimes>& traced) {
    printStatementTimes(QStringLiteral("F9 on %1 at %2").arg(QString::fromUtf8(engineName(e)), yearsText(years)),
                        traced);
}

// What the F9's commits wrote to the file's log and how often it was synced.
struct LogWrites {
    qint64 bytes = 0;
    long long syncs = 0;
};

// The disk's own floor of those writes: the same bytes appended to an
// emptied scratch file in the database's folder, as many appends as syncs,
// each synced (what the log's commits ask of the disk, without the engine).
double diskFloor(const LogWrites& w) {
    const QByteArray path = QFile::encodeName(workFile(QStringLiteral("disk-floor.bin")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        stop(QStringLiteral("cannot open %1").arg(QString::fromLocal8Bit(path)));
    const long long syncs = std::max(1LL, w.syncs);
    const QByteArray chunk(int(w.bytes / syncs), 'x');
    const double seconds = timed([&] {
        for (long long i = 0; i < syncs; ++i)
            if (::write(fd, chunk.constData(), size_t(chunk.size())) != chunk.size() || ::fdatasync(fd) != 0)
                stop(QStringLiteral("the disk floor's write failed"));
    });
    ::close(fd);
    return seconds;
}

// A 30-line sale in the till window, TillBench's way: entered and saved, then
// posted by the engine alone (the F9's posting); entered again and paid by
// F9, to posted and shown read-only.
void BM_F9(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    m.openPosted(Use::Selling);
    PathApl = workFolder() + QLatin1Char('/');
    const std::vector<QString> codes = tillGoods(m);
    gRightsPost = gRightsReal = TRights{true, true, true, true, true, true};
    auto till = openTill();
    int first = 0;
    bool tracing = false; // the timed rounds' statements are timed too
    StatementTimes lastTrace;
    LogWrites f9Writes;
    std::vector<double> logKb, syncs, floors;
    const auto enterSale = [&] {
        till->NewDoc();
        for (int i = 0; i < kTillLines; ++i)
            scan(*till, codes[size_t(first + i) % codes.size()]);
    };
    // A till sells all day on one connection: the first rounds are not timed
    // (a server plans a statement afresh for its first runs).
    const auto round = [&](SaleRound& r) {
        QString error;
        if (!sellRound(
                *till, enterSale,
                [&] {
                    const long long syncs = db::logSyncCount();
                    double seconds = 0;
                    if (!tracing) {
                        seconds = timedF9(*till);
                    } else {
                        lastTrace = timeStatements(db::current(), [&] { pressF9(*till); });
                        seconds = lastTrace.total;
                    }
                    // The log was emptied before the F9: it holds what the F9 wrote.
                    f9Writes = {QFileInfo(db::current().path() + QStringLiteral("-wal")).size(),
                                db::logSyncCount() - syncs};
                    return seconds;
                },
                r, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return false;
        }
        first += kTillLines / 3;
        return true;
    };
    SaleRound r;
    for (int i = onceOnly() ? 0 : 3; i > 0; --i)
        if (!round(r))
            return;
    std::vector<StatementTimes> traced;
    tracing = qEnvironmentVariableIsSet("LV_BENCH_F9_TRACE");
    for (auto _ : state) {
        if (!round(r))
            return;
        m.f.postAlone.push_back(r.alone);
        keep(state, m.f.f9, r.f9);
        if (m.engine == Engine::SQLite) {
            logKb.push_back(f9Writes.bytes / 1024.0);
            syncs.push_back(double(f9Writes.syncs));
            floors.push_back(diskFloor(f9Writes));
        }
        if (tracing)
            traced.push_back(std::move(lastTrace));
    }
    state.counters["posting_alone_ms"] = 1e3 * median(m.f.postAlone);
    // The last F9's log, kept beside the databases for a look at the pages
    // it wrote (each frame's page number, told by the dbstat table).
    if (m.engine == Engine::SQLite && qEnvironmentVariableIsSet("LV_BENCH_KEEP"))
        QFile::copy(db::current().path() + QStringLiteral("-wal"), workFile(QStringLiteral("f9-%1.wal").arg(m.years)));
    if (!floors.empty()) {
        state.counters["f9_log_kb"] = median(logKb);
        state.counters["f9_syncs"] = median(syncs);
        state.counters["disk_floor_ms"] = 1e3 * median(floors);
    }
    if (!traced.empty())
        printF9Trace(e, m.years, traced);
}

void BM_Snapshot(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    m.openPosted(Use::Reading);
    for (auto _ : state) {
        int code = 0;
        keep(state, m.f.snapshot, timed([&] { code = FillOstTMP(0, 0, db::periodEnd(m.shop.shape.lastDay())); }));
        db::exec(QStringLiteral("DELETE FROM tOstTMP WHERE kod=%1").arg(code));
    }
}

void BM_Report(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    m.openPosted(Use::Reading);
    stockReportRuns(state, m.shop.shape.lastDay(), m.f.report, g_programDir);
}

void BM_LastYearBatched(benchmark::State& state, Engine e) {
    const Measure m(state, e);
    for (auto _ : state) {
        m.openLastYear();
        const std::vector<std::pair<int, int>> docs = documentsInDateOrder(db::current(), m.shop.lastYearStart());
        settleLog();
        QString error;
        bool posted = false;
        const double seconds = timed([&] { posted = postDocuments(docs, kBatch, db::current(), &error); });
        if (!posted) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        keep(state, m.f.lastYearBatched, seconds);
        state.counters["documents"] = double(docs.size());
    }
}

void lastYearGroup(benchmark::State& state, Engine e, bool turned) {
    const Measure m(state, e);
    for (auto _ : state) {
        m.openPosted(Use::Fresh);
        if (turned)
            SetParApl(par::WriteOffOrder, QStringLiteral("1"));
        settleLog();
        bool posted = false;
        const double seconds =
            timed([&] { posted = RunGroupPosting(m.shop.lastYearStart(), db::dayEnd(m.shop.shape.lastDay())); });
        if (!posted) {
            state.SkipWithError(lastError().toStdString().c_str());
            return;
        }
        keep(state, turned ? m.f.lastYearRegroup : m.f.lastYearGroup, seconds);
    }
}

void BM_LastYearGroup(benchmark::State& state, Engine e) {
    lastYearGroup(state, e, false);
}

void BM_LastYearRegroup(benchmark::State& state, Engine e) {
    lastYearGroup(state, e, true);
}

// The last year's register rows, read once from the posted shop: in memory
// on the file, in COPY's form on a server.
void readLastYearRows(const Measure& m) {
    Figures& f = m.f;
    if (f.lastYearRows || f.lastYearCopy)
        return;
    m.openPosted(Use::Reading);
    const RegisterIds& after = m.shop.beforeLastYear;
    if (m.engine == Engine::Server) {
        QString error;
        f.lastYearCopy.emplace();
        if (!f.lastYearCopy->read(db::current(), after, error))
            stop(QStringLiteral("the last year's rows were not read: %1").arg(error));
    } else {
        f.lastYearRows = RegisterRows::read(after);
    }
    for (size_t i = 0; i < registerTables().size(); ++i)
        f.lastYearRowCount +=
            db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID > %2").arg(registerTables()[i]).arg(after[i]))
                .toLongLong();
}

// The last year's register rows written bare in one transaction: inserted
// through kept statements on the file, by COPY on a server (its own floor);
// into the history before it, or (`replacing`) into the posted shop in place
// of the same rows, deleted first.
void lastYearFloor(benchmark::State& state, Engine e, bool replacing) {
    const Measure m(state, e);
    Figures& f = m.f;
    readLastYearRows(m);
    const db::Location& into = replacing ? m.shop.posted(e) : m.shop.lastYear(e);
    const RegisterIds* deleting = replacing ? &m.shop.beforeLastYear : nullptr;
    for (auto _ : state) {
        double seconds = 0;
        if (f.lastYearCopy) {
            db::closeShared();
            g_open = {};
            QString error;
            seconds = f.lastYearCopy->write(databases().copy(into, QStringLiteral("work")), error, deleting);
            if (seconds < 0) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
        } else {
            if (replacing)
                m.openPosted(Use::Fresh);
            else
                m.openLastYear();
            settleLog();
            seconds = f.lastYearRows->insertAll(db::current(), deleting);
        }
        keep(state, replacing ? f.lastYearReFloor : f.lastYearFloor, seconds);
    }
    state.counters["register_rows"] = double(f.lastYearRowCount);
}

void BM_LastYearFloor(benchmark::State& state, Engine e) {
    lastYearFloor(state, e, false);
}

void BM_LastYearReFloor(benchmark::State& state, Engine e) {
    lastYearFloor(state, e, true);
}

// "--years=1,4,10" taken out of the arguments, youngest first; empty
// without it.
std::vector<int> takeYearsArgument(int& argc, char** argv) {
    std::vector<int> years = takeListArgument(argc, argv, "--years=");
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeProgramsApplication<ui::Application>;
    p.engines = BenchProgram::Engines::Synced;
    p.arguments = [](int& argc, char** argv) {
        takeDaysArgument(argc, argv);
        g_steady = takeFlagArgument(argc, argv, "--steady");
        g_askedYears = takeYearsArgument(argc, argv);
    };
    p.run = [](const std::vector<Engine>& engines) {
        std::map<Engine, std::vector<int>> years;
        for (Engine e : engines)
            years[e] = !g_askedYears.empty() ? g_askedYears
                       : e == Engine::Server ? std::vector<int>{1, 4}
                                             : std::vector<int>{1, 4, 10};
        g_programDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
        using Measure = void (*)(benchmark::State&, Engine);
        const std::tuple<const char*, Measure, int> measures[] = {{"BatchRead", BM_BatchRead, 5},
                                                                  {"Snapshot", BM_Snapshot, 5},
                                                                  {"Report", BM_Report, 3},
                                                                  {"FortySales", BM_FortySales, 5},
                                                                  {"OneByOne", BM_OneByOne, 2},
                                                                  {"F9", BM_F9, 15},
                                                                  {"FortyFloor", BM_FortyFloor, 5},
                                                                  {"SyncedFloor", BM_SyncedFloor, 2},
                                                                  {"LastYearBatched", BM_LastYearBatched, 2},
                                                                  {"LastYearGroup", BM_LastYearGroup, 2},
                                                                  {"LastYearRegroup", BM_LastYearRegroup, 2},
                                                                  {"LastYearFloor", BM_LastYearFloor, 3},
                                                                  {"LastYearReFloor", BM_LastYearReFloor, 3}};
        for (Engine e : engines)
            for (int y : years[e])
                for (const auto& [name, measure, iterations] : measures)
                    addMeasure(std::string(name) + "/" + engineKey(e), iterations, measure, e)->Arg(y);
        runRegisteredBenchmarks();
        db::closeShared();
        printSummary(engines, years);
    };
    return p;
}

} // namespace lv::bench
