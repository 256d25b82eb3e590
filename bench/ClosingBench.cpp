// What period closing and the structure upgrade cost a shop with years of
// history (the synthetic shop: 3 warehouses, 400 goods, the same flows every
// year), on each engine:
//
// - Closing: the period closed at the start of the shop's last year
//   (ClosePeriod), and around it, on the same database, what a posting and
//   a stock report wait for: before the closing, right after it, and on a
//   server once its autovacuum has been through the tables the closing
//   rewrote (waited for, up to --vacuum-wait seconds; with --once the
//   tables are vacuumed at once instead):
//   - ReadNow: the batches of one goods item in one warehouse
//     (OpenPartsOnDate) at the last day, for pairs drawn at random;
//   - ReadBack: the same half a year back, where the read walks the balance
//     register's movements after that moment;
//   - Sale30: a 30-line sale posted alone (the till's F9's posting);
//   - Report: the stock report from "Сформировать" to its first page.
// - Upgrade: the structure upgrade to this build's version of the shop as
//   the build before this one left it (no kept balances, the balance
//   register's older index), at --upgrade-years; on a server that shop is
//   first moved there by LorvaneDb copy's routine, timed as Copy.
//
//   build/bench/lv_closing_bench [--years=4] [--upgrade-years=10] [--engine=sqlite|pg|both] [--days=365]
//                                [--vacuum-wait=300] [--once] [Google Benchmark flags]
#include "bench/BenchMain.h"
#include "bench/RegisterFloors.h"
#include "bench/ReportBenchSupport.h"
#include "bench/TillDriving.h"
#include "datakit/Builders.h"
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostChecked.h"
#include "core/posting/PostDocument.h"
#include "core/stock/StockQueries.h"
#include "core/upgrade/Upgrade.h"
#include "core/util/Messages.h"
#include "core/util/TimeZone.h"
#include "platform/Application.h"
#include "reports/RepOst.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv::bench {
namespace {

QString g_programDir; // the report templates' folder
int g_vacuumWait = 300;

constexpr int kReadPairs = 4000;
constexpr int kSaleLines = 30;

// The questions nobody is there to answer: "no", and every text kept to be
// printed (a closing that asked about a group posting measured something
// else).
class QuietMessages final : public MessageService {
public:
    void showMessage(const QString& text) override { said << text; }
    MsgResult messageDlg(const QString& text, MsgType, MsgButtons buttons, const QString&) override {
        said << text;
        return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::No;
    }
    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    QStringList said;
};
QuietMessages g_messages;

// A shop with `years` years of history, every document posted, on the file.
struct Shop {
    SyntheticShape shape;
    QString file;
    qint64 registerRows = 0;
    double postSeconds = 0;
};
std::map<int, Shop> g_shops;

const Shop& shop(int years) {
    Shop& s = g_shops[years];
    if (!s.file.isEmpty())
        return s;
    s.shape.years = years;
    // The last day is yesterday: the sales measured come after every movement.
    s.shape.firstDay = QDate::currentDate().addDays(-s.shape.totalDays());
    s.file = workFile(QStringLiteral("shop-%1.db")).arg(years);
    db::closeShared();
    QElapsedTimer clock;
    clock.start();
    generateSyntheticDatabase(s.file, s.shape);
    db::openShared(db::Location::file(s.file));
    QString error;
    if (!postSyntheticData(db::current(), &error))
        stop(QStringLiteral("the history did not post: %1").arg(error));
    s.registerRows = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL")).toLongLong();
    db::copyLogIntoFile(db::current());
    db::closeShared();
    s.postSeconds = clock.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "%d years: %lld balance register rows, built in %.1f s\n", years,
                 static_cast<long long>(s.registerRows), s.postSeconds);
    return s;
}

// ---------------------------------------------------------------------------
// The closing

enum Phase { Before, After, Vacuumed, kPhases };
const char* const kPhaseNames[kPhases] = {"before", "after", "vacuumed"};

struct ClosingFigures {
    std::vector<double> readNow[kPhases], readBack[kPhases], sale[kPhases], report[kPhases];
    double closing = 0;
    double vacuumWait = -1; // seconds from the closing's end to autovacuum's; -1: not waited for
    QString vacuumNote;
    QElapsedTimer closed;       // started at the closing's end
    qint64 autovacuumsBase = 0; // the server's autovacuum runs of the two tables then
    qint64 rowsBefore = 0, rowsAfter = 0;
};
std::map<Engine, ClosingFigures> g_closing;

// The working copy of the closing's shop on an engine, open on the shared
// connection through every phase, and what its measures draw from.
struct Working {
    Engine engine = Engine::SQLite;
    db::Location where;
    std::vector<std::pair<int, int>> pairs; // goods and warehouse, drawn once
    int sales = 0;                          // made after the history
    int buyer = 0;
};
std::optional<Working> g_working;

int g_years = 4;

// A sale of the 30 goods the warehouse holding the most goods holds most of,
// one of each, after the history (untimed).
int makeSale(Working& w) {
    db::Query q(QStringLiteral("SELECT id_sklad, id_tovar, SUM(kolvo) FROM tOstPart GROUP BY id_sklad, id_tovar "
                               "HAVING SUM(kolvo)>=2 ORDER BY id_sklad, SUM(kolvo) DESC"));
    q.exec();
    std::map<int, std::vector<int>> goods;
    while (q.next())
        goods[q.value(0).toInt()].push_back(q.value(1).toInt());
    int sklad = 0;
    for (const auto& [s, g] : goods)
        if (!sklad || g.size() > goods[sklad].size())
            sklad = s;
    if (goods[sklad].size() < size_t(kSaleLines))
        stop(QStringLiteral("the shop holds too few goods for a %1-line sale").arg(kSaleLines));
    std::vector<test::Line> lines;
    for (int i = 0; i < kSaleLines; ++i)
        lines.push_back({goods[sklad][size_t(i)], 1, 100, 16.67});
    const QDateTime at = QDateTime(shop(g_years).shape.lastDay(), QTime(21, 0)).addSecs(w.sales++);
    db::Transaction tr;
    test::Builder b;
    const int id =
        b.sale(at, sklad, w.buyer, lines, {{"ndsInSumma", 1}, {"SumOplata", 100.0 * kSaleLines}, {"id_kassa", 1}});
    tr.commit();
    return id;
}

Working& working(Engine e) {
    if (g_working && g_working->engine == e)
        return *g_working;
    const Shop& s = shop(g_years);
    db::closeShared();
    const db::Location from =
        e == Engine::Server ? databases().copyFileOnto(s.file, QStringLiteral("closing")) : db::Location::file(s.file);
    const db::Location where = databases().copy(from, QStringLiteral("closing-work"));
    openShared(e, where);
    g_working.emplace();
    g_working->engine = e;
    g_working->where = where;
    std::vector<std::pair<int, int>> all;
    db::Query q(QStringLiteral("SELECT DISTINCT id_tovar, id_sklad FROM tRegDvigToROL ORDER BY 1, 2"));
    q.exec();
    while (q.next())
        all.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    QRandomGenerator rnd(7);
    for (int i = 0; i < kReadPairs && !all.empty(); ++i)
        g_working->pairs.push_back(all[rnd.bounded(quint32(all.size()))]);
    g_working->buyer = db::scalar(QStringLiteral("SELECT MIN(ID) FROM tKontra")).toInt();
    g_closing[e].rowsBefore = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL")).toLongLong();
    // A shop's connection has posted and read before, and its server holds
    // the pages it reads: a server plans a statement afresh for its first
    // runs, and a database just copied is read from the disk at first.
    if (!onceOnly()) {
        for (int i = 0; i < 3; ++i)
            if (!PostDocument(kind::Raschod, makeSale(*g_working), true))
                stop(QStringLiteral("a sale did not post: %1").arg(lastError()));
        const SyntheticShape& shape = shop(g_years).shape;
        for (const QDate& day : {shape.lastDay(), shape.lastDay().addDays(-shape.days / 2)})
            for (const auto& [tovar, sklad] : g_working->pairs)
                OpenPartsOnDate(sklad, tovar, 0, db::dayEnd(day));
    }
    return *g_working;
}

Phase phaseOf(const benchmark::State& state) {
    return Phase(state.range(0));
}

void readAt(benchmark::State& state, Engine e, const QDateTime& at, std::vector<double>& runs) {
    Working& w = working(e);
    for (auto _ : state) {
        size_t rows = 0;
        const double seconds = timed([&] {
            for (const auto& [tovar, sklad] : w.pairs)
                rows += OpenPartsOnDate(sklad, tovar, 0, at).size();
        });
        runs.push_back(seconds / double(w.pairs.size()));
        state.SetIterationTime(seconds);
        state.counters["batches_per_read"] = double(rows) / double(w.pairs.size());
    }
    state.counters["us_per_read"] = 1e6 * median(runs);
}

void BM_ReadNow(benchmark::State& state, Engine e) {
    const SyntheticShape& shape = shop(g_years).shape;
    readAt(state, e, db::dayEnd(shape.lastDay()), g_closing[e].readNow[phaseOf(state)]);
}

void BM_ReadBack(benchmark::State& state, Engine e) {
    const SyntheticShape& shape = shop(g_years).shape;
    readAt(state, e, db::dayEnd(shape.lastDay().addDays(-shape.days / 2)), g_closing[e].readBack[phaseOf(state)]);
}

void BM_Sale30(benchmark::State& state, Engine e) {
    Working& w = working(e);
    std::vector<double>& runs = g_closing[e].sale[phaseOf(state)];
    for (auto _ : state) {
        const int id = makeSale(w);
        settleLog();
        bool posted = false;
        const double seconds = timed([&] { posted = PostDocument(kind::Raschod, id, true); });
        if (!posted) {
            state.SkipWithError(lastError().toStdString().c_str());
            return;
        }
        runs.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}

void BM_Report(benchmark::State& state, Engine e) {
    working(e);
    stockReportRuns(state, shop(g_years).shape.lastDay(), g_closing[e].report[phaseOf(state)], g_programDir);
}

// The times the server's autovacuum has vacuumed and analysed the tables a
// closing rewrites.
qint64 autovacuumRuns() {
    return db::scalar(QStringLiteral("SELECT COALESCE(SUM(autovacuum_count + autoanalyze_count), 0) FROM "
                                     "pg_stat_user_tables WHERE relname IN ('tregdvigtorol', 'tostpart')"))
        .toLongLong();
}

void BM_Close(benchmark::State& state, Engine e) {
    working(e);
    ClosingFigures& f = g_closing[e];
    gMonopol = true;
    gUser.Level = 0;
    for (auto _ : state) {
        g_messages.said.clear();
        settleLog();
        f.closing = timed([&] { ClosePeriod(shop(g_years).shape.lastYearStart()); });
        if (!lastError().isEmpty() || !g_messages.said.isEmpty()) {
            state.SkipWithError((lastError() + g_messages.said.join(QLatin1Char('|'))).toStdString().c_str());
            break;
        }
        state.SetIterationTime(f.closing);
    }
    f.closed.start();
    if (e == Engine::Server)
        f.autovacuumsBase = autovacuumRuns();
    gMonopol = false;
    f.rowsAfter = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL")).toLongLong();
    state.counters["register_rows_before"] = double(f.rowsBefore);
    state.counters["register_rows_after"] = double(f.rowsAfter);
}

// On a server, waits for its autovacuum through both tables the closing
// rewrote (each vacuumed and analysed); with --once, vacuums them at once.
void BM_Autovacuum(benchmark::State& state, Engine e) {
    const Working& w = working(e);
    ClosingFigures& f = g_closing[e];
    for (auto _ : state) {
        if (onceOnly()) {
            // VACUUM runs outside a transaction, on a connection of its own.
            RawServer server(w.where);
            state.SetIterationTime(timed([&] { server.exec("VACUUM (ANALYZE) tregdvigtorol, tostpart"); }));
            if (!server.ok()) {
                state.SkipWithError(server.error().toStdString().c_str());
                return;
            }
            f.vacuumNote = QStringLiteral("vacuumed at once (--once)");
            continue;
        }
        // Each table counts once vacuumed and once analysed: four runs.
        const qint64 done = f.autovacuumsBase + 4;
        const double seconds = timed([&] {
            while (autovacuumRuns() < done && f.closed.elapsed() < g_vacuumWait * 1000LL)
                QThread::msleep(250);
        });
        if (autovacuumRuns() < done)
            f.vacuumNote = QStringLiteral("autovacuum did not come within %1 s").arg(g_vacuumWait);
        f.vacuumWait = f.closed.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
}

// ---------------------------------------------------------------------------
// The upgrade

struct UpgradeFigures {
    double copy = -1, upgrade = -1;
    qint64 keptRows = 0;
};
std::map<Engine, UpgradeFigures> g_upgrade;
int g_upgradeYears = 10;

// The structure version before balances were kept.
constexpr int kBeforeKeptBalances = 22;

// The shop as the builds before kept balances left it: no kept balances
// (tables, triggers, the server's function), the balance register's older
// index, and their structure version.
void asBuildBefore(Engine e, db::Connection& c) {
    db::Transaction tr(c);
    for (const db::kept::Register r : db::kept::kRegisters) {
        const QString reg = db::kept::registerOf(r);
        for (const char* suffix : {"_kept_ins", "_kept_del", "_kept_upd"}) {
            const QString trigger = reg + QLatin1String(suffix);
            db::exec(e == Engine::Server ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, reg)
                                         : QStringLiteral("DROP TRIGGER %1").arg(trigger),
                     {}, c);
        }
        for (const QString& table : db::kept::tablesOf(r))
            db::exec(QStringLiteral("DROP TABLE %1").arg(table), {}, c);
    }
    if (e == Engine::Server)
        for (const char* function : {"lv_keep_balances", "lv_keep_movements"})
            db::exec(QStringLiteral("DROP FUNCTION %1()").arg(QLatin1String(function)), {}, c);
    for (const db::schema::Index& ix : db::schema::indexes())
        if (ix.table == QLatin1String("tRegDvigToROL") && ix.columns.size() > 2)
            db::exec(db::schema::dropIndexSql(ix, c), {}, c);
    for (const db::schema::Index& ix : db::schema::supersededIndexes())
        if (ix.table == QLatin1String("tRegDvigToROL"))
            db::exec(db::schema::createIndexSql(ix, c), {}, c);
    SetParApl(par::DbVersion, kBeforeKeptBalances, c);
    tr.commit();
    gatherStatistics(c, true);
}

void BM_Copy(benchmark::State& state, Engine e) {
    const Shop& s = shop(g_upgradeYears);
    db::closeShared();
    g_working.reset();
    for (auto _ : state) {
        const double seconds = timed([&] { databases().copyFileOnto(s.file, QStringLiteral("upgrade-copy")); });
        g_upgrade[e].copy = seconds;
        state.SetIterationTime(seconds);
    }
}

void BM_Upgrade(benchmark::State& state, Engine e) {
    const Shop& s = shop(g_upgradeYears);
    db::closeShared();
    g_working.reset();
    const db::Location posted =
        e == Engine::Server ? databases().copyFileOnto(s.file, QStringLiteral("upgrade")) : db::Location::file(s.file);
    for (auto _ : state) {
        const db::Location older = databases().copy(posted, QStringLiteral("upgrade-work"));
        {
            db::Connection& c = openShared(e, older);
            asBuildBefore(e, c);
            db::closeShared();
        }
        db::Connection& c = db::openShared(older, db::OpenMode::Exclusive);
        settleLog();
        g_messages.said.clear();
        const double seconds = timed([&] { UpgradeDatabase(c); });
        if (static_cast<int>(GetParApl(par::DbVersion, c).toDouble()) != db::schema::kVersion) {
            state.SkipWithError(g_messages.said.join(QLatin1Char('|')).toStdString().c_str());
            return;
        }
        g_upgrade[e].upgrade = seconds;
        g_upgrade[e].keptRows = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tOstPart"), {}, c).toLongLong();
        db::closeShared();
        state.SetIterationTime(seconds);
    }
}

// ---------------------------------------------------------------------------
// The summary

QString medianText(const std::vector<double>& runs) {
    return runs.empty() ? QString() : timeText(median(runs));
}

void printSummary(const std::vector<Engine>& engines) {
    std::printf("\nSummary (%d cores), medians\n", QThread::idealThreadCount());
    for (const auto& [years, s] : g_shops)
        std::printf("%d years (%s to %s): %lld balance register rows; generated and posted in %.1f s\n", years,
                    qPrintable(s.shape.firstDay.toString(Qt::ISODate)),
                    qPrintable(s.shape.lastDay().toString(Qt::ISODate)), static_cast<long long>(s.registerRows),
                    s.postSeconds);
    EngineTable closing{QStringLiteral("Period closed at the start of the last year of %1 years: before; right after; "
                                       "after autovacuum")
                            .arg(g_years),
                        engines,
                        {}};
    // Each measure's median at each phase, and its ratio to the one before
    // the closing.
    const auto row = [&](const QString& label, std::vector<double>(ClosingFigures::*runs)[kPhases]) {
        std::vector<QString> cells;
        for (Engine e : engines) {
            const ClosingFigures& f = g_closing[e];
            QStringList parts;
            for (int p = 0; p < kPhases; ++p) {
                const std::vector<double>& r = (f.*runs)[p];
                if (r.empty())
                    continue;
                QString cell = QStringLiteral("%1 %2").arg(QLatin1String(kPhaseNames[p]), medianText(r));
                if (p != Before && !(f.*runs)[Before].empty())
                    cell += QStringLiteral(" (%1×)").arg(median(r) / median((f.*runs)[Before]), 0, 'f', 2);
                parts << cell;
            }
            cells.push_back(parts.join(QStringLiteral("; ")));
        }
        closing.add(label, cells);
    };
    row(QStringLiteral("batch read at the last day (`OpenPartsOnDate`)"), &ClosingFigures::readNow);
    row(QStringLiteral("batch read half a year back"), &ClosingFigures::readBack);
    row(QStringLiteral("a 30-line sale posted alone"), &ClosingFigures::sale);
    row(QStringLiteral("the stock report to its first page"), &ClosingFigures::report);
    std::vector<QString> closeCells, waitCells, rowCells;
    for (Engine e : engines) {
        const ClosingFigures& f = g_closing[e];
        closeCells.push_back(f.closing > 0 ? timeText(f.closing) : QString());
        waitCells.push_back(e != Engine::Server       ? QStringLiteral("(none on the file)")
                            : !f.vacuumNote.isEmpty() ? f.vacuumNote
                            : f.vacuumWait >= 0       ? timeText(f.vacuumWait)
                                                      : QString());
        rowCells.push_back(f.rowsAfter > 0 ? QStringLiteral("%1 → %2").arg(f.rowsBefore).arg(f.rowsAfter) : QString());
    }
    closing.add(QStringLiteral("the closing (`ClosePeriod`)"), closeCells);
    closing.add(QStringLiteral("balance register rows before → after"), rowCells);
    closing.add(QStringLiteral("the server's autovacuum through both tables, from the closing's end"), waitCells);
    closing.print();

    EngineTable upgrade{
        QStringLiteral("Structure upgrade to version %1 of %2 years").arg(db::schema::kVersion).arg(g_upgradeYears),
        engines,
        {}};
    std::vector<QString> upCells, copyCells, keptCells;
    for (Engine e : engines) {
        const UpgradeFigures& u = g_upgrade[e];
        upCells.push_back(u.upgrade >= 0 ? timeText(u.upgrade) : QString());
        copyCells.push_back(e != Engine::Server ? QStringLiteral("(the server's)")
                            : u.copy >= 0       ? timeText(u.copy)
                                                : QString());
        keptCells.push_back(u.keptRows > 0 ? QString::number(u.keptRows) : QString());
    }
    upgrade.add(QStringLiteral("the upgrade (`UpgradeDatabase`)"), upCells);
    upgrade.add(QStringLiteral("kept balance rows it made"), keptCells);
    upgrade.add(QStringLiteral("`LorvaneDb copy` of the file onto the server (rows, check, statistics)"), copyCells);
    upgrade.print();
    std::fflush(stdout);
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeProgramsApplication<ui::Application>;
    p.engines = BenchProgram::Engines::Synced;
    p.arguments = [](int& argc, char** argv) {
        takeDaysArgument(argc, argv);
        g_years = takeIntArgument(argc, argv, "--years=", 4);
        g_upgradeYears = takeIntArgument(argc, argv, "--upgrade-years=", 10);
        g_vacuumWait = takeIntArgument(argc, argv, "--vacuum-wait=", 300);
    };
    p.run = [](const std::vector<Engine>& engines) {
        setMessageService(&g_messages);
        g_programDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
        using Measure = void (*)(benchmark::State&, Engine);
        const auto add = [](const std::string& name, Measure m, Engine e, int phase, int iterations) {
            addMeasure(name + "/" + engineKey(e), iterations, m, e)->Arg(phase);
        };
        for (Engine e : engines) {
            for (int phase = 0; phase < kPhases; ++phase) {
                if (phase == Vacuumed && e != Engine::Server)
                    continue;
                add(std::string("ReadNow/") + kPhaseNames[phase], BM_ReadNow, e, phase, 3);
                add(std::string("ReadBack/") + kPhaseNames[phase], BM_ReadBack, e, phase, 3);
                add(std::string("Sale30/") + kPhaseNames[phase], BM_Sale30, e, phase, 5);
                add(std::string("Report/") + kPhaseNames[phase], BM_Report, e, phase, 3);
                if (phase == Before)
                    add("Close", BM_Close, e, phase, 1);
                if (phase == After && e == Engine::Server)
                    add("Autovacuum", BM_Autovacuum, e, phase, 1);
            }
            if (e == Engine::Server)
                add("Copy", BM_Copy, e, 0, 1);
            add("Upgrade", BM_Upgrade, e, 0, 1);
        }
        runRegisteredBenchmarks();
        db::closeShared();
        printSummary(engines);
    };
    return p;
}

} // namespace lv::bench
