// The goods and counterparty lists over a million elements each: from opening
// the list window to its first rows drawn, beside the bare indexed query of
// its first page; and the search as one types a name, key after key.
//
//   build/bench/lv_list_bench [--rows=1000000] [--engine=sqlite|pg|both] [--once] [Google Benchmark flags]
//   LV_BENCH_KEEP=1 build/bench/lv_list_bench   # keeps the generated database
//
// Each engine gets the same books (one seed); the summary puts the engines
// side by side and gives the plan each engine chose for the list's first page
// and for the search's statements.
#include "bench/BenchMain.h"
#include "datakit/SyntheticData.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "platform/DataGrid.h"
#include "refbooks/DblSprPane.h"
#include "refbooks/UnitDblSpr.h"
#include "shell/Dispatch.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace lv::bench {
namespace {

using refbooks::DblSprPane;
using refbooks::TfrmDblSpr;

int g_rows = 1000000;
Engine g_engine = Engine::SQLite;

struct Typed {
    double keyWorst = 0;                 // the slowest key
    double keyMean = 0;                  // the mean key
    QString typed;                       // the text typed
    std::vector<PlannedStatement> plans; // of the statements the whole text's search ran
};

struct Figures {
    double open = 0;             // window to first rows drawn, best
    double bare = 0;             // the first page's query alone, best
    std::map<int, Typed> search; // by the search field's index (0 code, 1 name)
    int listRows = 0;
    QStringList plans;                       // the plans of the list's statements
    std::vector<PlannedStatement> openPlans; // of the statements the opening ran
};
std::map<std::pair<Engine, int>, Figures> g_figures; // by engine and book

const char* const kWords[] = {"молоко", "кефир",  "ряженка",  "сметана", "творог", "масло", "сыр",  "хлеб",
                              "батон",  "булка",  "чай",      "кофе",    "сахар",  "соль",  "мука", "крупа",
                              "рис",    "гречка", "макароны", "вода",    "сок",    "морс",  "квас", "пиво"};

// A name in one of three cases, so that the order is the folded one.
QString randomName(QRandomGenerator& rnd) {
    QString w = QString::fromUtf8(kWords[rnd.bounded(int(std::size(kWords)))]);
    switch (rnd.bounded(3)) {
    case 0:
        w = w.toUpper();
        break;
    case 1:
        w[0] = w[0].toUpper();
        break;
    default:
        break;
    }
    return w + QStringLiteral(" %1").arg(rnd.bounded(1000000));
}

// The books on the engine measured, opened as the shared connection.
void generate() {
    openShared(g_engine, databases().create(g_engine, QStringLiteral("list")));
    QRandomGenerator rnd(20260101);
    // The books' indexes are built once their rows are in: faster than
    // keeping them in order row by row.
    std::vector<db::schema::Index> books;
    for (const db::schema::Index& ix : db::schema::indexes())
        if (ix.table == QLatin1String("tTovar") || ix.table == QLatin1String("tKontra")) {
            books.push_back(ix);
            db::exec(db::schema::dropIndexSql(ix, db::shared()));
        }
    db::Transaction tr;
    db::Query goods;
    goods.prepare(QStringLiteral("INSERT INTO tTovar (typefields, ParentID, kod, name, koment, vid_nom, artikul, "
                                 "FlagSklad) VALUES (1, 0, ?, ?, ?, 0, ?, 1)"));
    db::Query ka;
    ka.prepare(QStringLiteral("INSERT INTO tKontra (typefields, ParentID, kod, name, koment) VALUES (1, 0, ?, ?, ?)"));
    for (int i = 1; i <= g_rows; ++i) {
        goods.execValues({i, randomName(rnd), QStringLiteral("к %1").arg(i), QStringLiteral("A%1").arg(i)});
        ka.execValues({i, randomName(rnd), QString()});
    }
    tr.commit();
    for (const db::schema::Index& ix : books)
        db::exec(db::schema::createIndexSql(ix, db::shared()));
    // The server plans from the statistics its autovacuum would gather
    // within a minute of such a load.
    if (db::shared().isServer())
        db::exec(QStringLiteral("ANALYZE tTovar, tKontra"));
}

// The name (field 1) or the code (field 0) of an element about two thirds
// down the list, typed key after key.
QString textToType(int kind, int field) {
    const QString table = kind == spr::Tovar ? QStringLiteral("tTovar") : QStringLiteral("tKontra");
    return db::scalar(QStringLiteral("SELECT %4 FROM %1 ORDER BY %2, ID LIMIT 1 OFFSET %3")
                          .arg(table, db::ci(QStringLiteral("name")))
                          .arg(g_rows * 2 / 3)
                          .arg(field == 0 ? QStringLiteral("kod") : QStringLiteral("name")))
        .toString();
}

void BM_OpenList(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    Figures& f = g_figures[{g_engine, kind}];
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TfrmDblSpr w;
        w.resize(1000, 700);
        w.SetKindSpr(kind);
        w.SetModeSelect(shell::mode::Browse);
        const QPixmap shot = w.grab(); // lays out and paints the grid
        benchmark::DoNotOptimize(shot.cacheKey());
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        f.open = f.open > 0 && f.open < s ? f.open : s;
        f.listRows = w.findChild<DblSprPane*>()->grid()->rows()->rowCount();
    }
    state.counters["rows"] = f.listRows;
    // What the opening runs, and how the engine reads it.
    f.openPlans = planStatements(db::shared(), [&] {
        TfrmDblSpr w;
        w.resize(1000, 700);
        w.SetKindSpr(kind);
        w.SetModeSelect(shell::mode::Browse);
        benchmark::DoNotOptimize(w.grab().cacheKey());
    });
}

// The first page of the list's elements, read through the database layer.
void BM_BareFirstPage(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    Figures& f = g_figures[{g_engine, kind}];
    const QString sql = QStringLiteral("SELECT 1 AS typefields, kod, name, koment, ID FROM %1 WHERE (ParentID=0) "
                                       "ORDER BY %2, ID LIMIT 256")
                            .arg(kind == spr::Tovar ? QStringLiteral("tTovar") : QStringLiteral("tKontra"),
                                 db::ci(QStringLiteral("name")));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        db::Query q(sql);
        q.exec();
        int n = 0;
        while (q.next())
            n += q.value(0).toInt();
        benchmark::DoNotOptimize(n);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        f.bare = f.bare > 0 && f.bare < s ? f.bare : s;
    }
    f.plans = queryPlan(sql, {}, db::shared());
}

// A name typed into the search by name (or a code into the search by code),
// one key at a time: each key moves the list to the first element whose name
// (code) is the text typed, else starts with it.
void BM_SearchAsTyped(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int field = static_cast<int>(state.range(1));
    Typed& f = g_figures[{g_engine, kind}].search[field];
    f.typed = textToType(kind, field);
    TfrmDblSpr w;
    w.resize(1000, 700);
    w.SetKindSpr(kind);
    w.SetModeSelect(shell::mode::Browse);
    DblSprPane* pane = w.findChild<DblSprPane*>();
    auto* fieldBox = pane->findChild<QComboBox*>(QStringLiteral("cbFindField"));
    fieldBox->setCurrentIndex(field);
    for (auto _ : state) {
        double worst = 0, sum = 0;
        for (int k = 1; k <= f.typed.size(); ++k) {
            QElapsedTimer t;
            t.start();
            pane->setSearchText(f.typed.left(k));
            const QPixmap shot = pane->grid()->grab();
            benchmark::DoNotOptimize(shot.cacheKey());
            const double s = t.nsecsElapsed() / 1e9;
            worst = std::max(worst, s);
            sum += s;
        }
        const QString reached =
            field == 0 ? pane->grid()->currentValue(QStringLiteral("kod")).toString() : pane->currentName();
        if (reached != f.typed) {
            std::fprintf(stderr, "reached \"%s\" instead\n", qPrintable(reached));
            state.SkipWithError("the search did not reach the typed text");
        }
        state.SetIterationTime(sum);
        if (f.keyMean <= 0 || sum / f.typed.size() < f.keyMean) {
            f.keyMean = sum / f.typed.size();
            f.keyWorst = worst;
        }
    }
    // What the search of the whole text runs, and how the engine reads it.
    pane->setSearchText(QString());
    f.plans = planStatements(db::shared(), [&] { pane->setSearchText(f.typed); });
}

void printPlans(const char* what, const std::vector<PlannedStatement>& plans) {
    for (const PlannedStatement& p : plans) {
        std::printf("    %s: %s\n      index used: %s\n", what, qPrintable(p.sql),
                    planUsesIndex(p.plan) ? "yes" : "NO");
        for (const QString& step : p.plan)
            std::printf("        %s\n", qPrintable(step));
    }
}

void printSummary(const std::vector<Engine>& engines) {
    std::printf("\nSummary (%d cores), %d elements in each book\n", QThread::idealThreadCount(), g_rows);
    for (const auto& [key, f] : g_figures) {
        const auto [engine, kind] = key;
        std::printf("  %s, %s: open to first rows drawn %.1f ms (target < 100), bare first page %.2f ms, ratio %.1f\n",
                    engineName(engine), kind == spr::Tovar ? "goods" : "counterparties", 1e3 * f.open, 1e3 * f.bare,
                    f.bare > 0 ? f.open / f.bare : 0.0);
        for (const auto& [field, t] : f.search)
            std::printf("    search by %s as typed (\"%s\", %lld keys): %.1f ms a key on average, %.1f ms the slowest "
                        "(target < 30)\n",
                        field == 0 ? "code" : "name", qPrintable(t.typed), static_cast<long long>(t.typed.size()),
                        1e3 * t.keyMean, 1e3 * t.keyWorst);
        std::printf("    plan of the first page (index used: %s)\n", planUsesIndex(f.plans) ? "yes" : "NO");
        for (const QString& p : f.plans)
            std::printf("        %s\n", qPrintable(p));
        printPlans("opening", f.openPlans);
        for (const auto& [field, t] : f.search)
            printPlans(field == 0 ? "search by code" : "search by name", t.plans);
    }
    for (int kind : {int(spr::Tovar), int(spr::Kontra)}) {
        EngineTable t{QStringLiteral("The %1 list of %2 elements, engines side by side")
                          .arg(kind == spr::Tovar ? QStringLiteral("goods") : QStringLiteral("counterparty"))
                          .arg(g_rows),
                      engines};
        const auto row = [&](const QString& label, auto cell) {
            std::vector<QString> cells;
            for (Engine e : engines) {
                auto it = g_figures.find({e, kind});
                cells.push_back(it == g_figures.end() ? QString() : cell(it->second));
            }
            t.add(label, cells);
        };
        row(QStringLiteral("opening, to the first rows drawn"), [](const Figures& f) { return timeText(f.open); });
        row(QStringLiteral("the first page's statement alone"), [](const Figures& f) { return timeText(f.bare); });
        row(QStringLiteral("opening: its statements along an index"), [](const Figures& f) {
            int indexed = 0;
            for (const PlannedStatement& p : f.openPlans)
                indexed += planUsesIndex(p.plan) ? 1 : 0;
            return QStringLiteral("%1 of %2").arg(indexed).arg(f.openPlans.size());
        });
        row(QStringLiteral("the first page read along an index"),
            [](const Figures& f) { return QString::fromLatin1(planUsesIndex(f.plans) ? "yes" : "no"); });
        for (int field : {1, 0}) {
            const QString name = field == 0 ? QStringLiteral("code") : QStringLiteral("name");
            row(QStringLiteral("search by %1 as typed: a key on average / the slowest").arg(name),
                [field](const Figures& f) {
                    auto it = f.search.find(field);
                    return it == f.search.end() ? QString()
                                                : QStringLiteral("%1 / %2").arg(timeText(it->second.keyMean),
                                                                                timeText(it->second.keyWorst));
                });
            row(QStringLiteral("search by %1: every statement along an index").arg(name), [field](const Figures& f) {
                auto it = f.search.find(field);
                if (it == f.search.end())
                    return QString();
                int indexed = 0;
                for (const PlannedStatement& p : it->second.plans)
                    indexed += planUsesIndex(p.plan) ? 1 : 0;
                return QStringLiteral("%1 of %2").arg(indexed).arg(it->second.plans.size());
            });
        }
        t.print();
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeApplication<QApplication>;
    p.engines = BenchProgram::Engines::Asked;
    p.arguments = [](int& argc, char** argv) { g_rows = takeIntArgument(argc, argv, "--rows=", g_rows); };
    p.run = [](const std::vector<Engine>& engines) {
        PathApl = workFolder() + QLatin1Char('/');
        // Every column shown, as the program's settings have it by default.
        gColumnShowT = gColumnShowK = 255;
        for (Engine e : engines) {
            g_engine = e;
            QElapsedTimer t;
            t.start();
            generate();
            std::fprintf(stderr, "%s: %d goods and %d counterparties generated in %.1f s\n", engineName(e), g_rows,
                         g_rows, t.elapsed() / 1e3);
            benchmark::ClearRegisteredBenchmarks();
            for (int kind : {int(spr::Tovar), int(spr::Kontra)}) {
                const auto name = [e](const char* what) { return std::string(what) + "/" + engineKey(e); };
                const bool goods = kind == spr::Tovar;
                addMeasure(name(goods ? "OpenGoodsList" : "OpenCounterpartyList"), 5, BM_OpenList)->Arg(kind);
                addMeasure(name(goods ? "BareGoodsPage" : "BareCounterpartyPage"), 5, BM_BareFirstPage)->Arg(kind);
                for (int field : {1, 0})
                    addMeasure(name(goods ? "SearchGoodsAsTyped" : "SearchCounterpartyAsTyped"), 3, BM_SearchAsTyped)
                        ->Args({kind, field});
            }
            runRegisteredBenchmarks();
            db::closeShared();
        }
        printSummary(engines);
    };
    return p;
}

} // namespace lv::bench
