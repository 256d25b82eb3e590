// The case-insensitive LIKE every search field runs, beside SQLite's own LIKE
// (which folds only Latin letters) on the same texts: hostile patterns that
// make a backtracking matcher explode, and an everyday search over a book of
// goods names.
//
//   build/bench/lv_like_bench [Google Benchmark flags]
#include "bench/BenchMain.h"
#include "core/db/sqlite/SqliteExtensions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace lv::bench {
namespace {

// Two in-memory databases: one with the program's LIKE, one with SQLite's.
QSqlDatabase openMemory(const QString& name, bool ours) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        stop(QStringLiteral("cannot open an in-memory database"));
    if (ours)
        db::installSqliteExtensions(db);
    return db;
}

QSqlDatabase connection(bool ours) {
    return QSqlDatabase::database(ours ? QStringLiteral("ours") : QStringLiteral("sqlite"));
}

// Against "aaa...a", patterns that do not match:
//   shape 0, "%a%a...%a%b" (k times "%a"): a backtracking matcher tries
//     every way of placing the "a"s before it gives up;
//   shape 1, "%aaa...ab" (k times "a"): at every place of the text the
//     "a"s match until the "b" fails, the worst case of the greedy match
//     (text length × pattern length steps).
void hostile(benchmark::State& state, bool ours) {
    const int length = static_cast<int>(state.range(0));
    const int percents = static_cast<int>(state.range(1));
    const QString text(length, QLatin1Char('a'));
    const QString pattern = state.range(2) == 0
                                ? QStringLiteral("%a").repeated(percents) + QStringLiteral("%b")
                                : QLatin1Char('%') + QString(percents, QLatin1Char('a')) + QLatin1Char('b');
    QSqlQuery q(connection(ours));
    q.prepare(QStringLiteral("SELECT :s LIKE :p"));
    q.bindValue(QStringLiteral(":s"), text);
    q.bindValue(QStringLiteral(":p"), pattern);
    for (auto _ : state) {
        if (!q.exec() || !q.next())
            stop(q.lastError().text());
        benchmark::DoNotOptimize(q.value(0).toInt());
        q.finish();
    }
    // Work per character of the text and of the pattern: flat when the
    // matcher is linear in each.
    state.counters["ns_per_text_x_pattern"] =
        benchmark::Counter(static_cast<double>(length) * (percents + 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HostileOurs(benchmark::State& state) {
    hostile(state, true);
}
void BM_HostileSqlite(benchmark::State& state) {
    hostile(state, false);
}

constexpr int kGoods = 20000;

void fillGoods(QSqlDatabase db) {
    static const char* const words[] = {"Молоко", "Кефир",   "Сыр", "Масло", "Хлеб",  "Батон", "Сметана", "Творог",
                                        "Йогурт", "Ряженка", "Чай", "Кофе",  "Сахар", "Соль",  "Крупа",   "Макароны"};
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE tTovar (ID INTEGER PRIMARY KEY, name TEXT)"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO tTovar (name) VALUES (:n)"));
    for (int i = 0; i < kGoods; ++i) {
        const QString name = QString::fromUtf8(words[i % 16]) + QLatin1Char(' ') +
                             QString::fromUtf8(words[(i / 16) % 16]).toLower() + QStringLiteral(" фасовка ") +
                             QString::number(i) + QStringLiteral(" г");
        q.bindValue(QStringLiteral(":n"), name);
        q.exec();
    }
    db.commit();
}

// What a search field runs: every name against "%кефир%".
void search(benchmark::State& state, bool ours) {
    QSqlQuery q(connection(ours));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM tTovar WHERE name LIKE :p"));
    q.bindValue(QStringLiteral(":p"), QStringLiteral("%кефир%"));
    int found = 0;
    for (auto _ : state) {
        if (!q.exec() || !q.next())
            stop(q.lastError().text());
        found = q.value(0).toInt();
        q.finish();
    }
    state.counters["rows"] = kGoods;
    state.counters["found"] = found;
}

void BM_SearchOurs(benchmark::State& state) {
    search(state, true);
}
void BM_SearchSqlite(benchmark::State& state) {
    search(state, false);
}

void hostileArgs(benchmark::internal::Benchmark* b) {
    for (int shape : {0, 1})
        for (int length : {100, 1000, 10000})
            for (int k : {4, 12, 40})
                b->Args({length, k, shape});
    b->ArgNames({"text", "k", "shape"});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_HostileOurs)->Apply(hostileArgs);
BENCHMARK(BM_HostileSqlite)->Apply(hostileArgs);
BENCHMARK(BM_SearchOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSqlite)->Unit(benchmark::kMillisecond);

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.run = [](const std::vector<Engine>&) {
        fillGoods(openMemory(QStringLiteral("ours"), true));
        fillGoods(openMemory(QStringLiteral("sqlite"), false));
        runRegisteredBenchmarks();
        QSqlDatabase::removeDatabase(QStringLiteral("ours"));
        QSqlDatabase::removeDatabase(QStringLiteral("sqlite"));
    };
    return p;
}

} // namespace lv::bench
