// What a goods-movement register row costs the file with its kept balance:
// rows inserted into tRegDvigTMC in one transaction (rolled back, so that
// every run starts from the same balances), with the register's kept-balance
// triggers as this build makes them, with a trigger that does nothing (what
// entering a row trigger costs) and without any (the register's own insert,
// the floor), per row. Three kinds of rows: a row of a batch that
// has a balance and keeps one (the kept row updated), a row of a batch
// without one (a row made), and a row that takes its batch's balance to
// nothing (the row dropped).
//
//   build/bench/lv_kept_bench [--batches=50000] [--rows=20000] [--rounds=7] [--once]
#include "bench/BenchMain.h"

#include "core/db/Dialect.h"
#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QVariant>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace lv::bench {
namespace {

int g_batches = 50000;
int g_rows = 20000;
int g_rounds = 7;

// A batch's keys as the synthetic shop's: goods item, warehouse, batch.
struct Batch {
    int tovar, sklad, part;
    double cena;
};
Batch batchAt(int i) {
    return {1 + i / 10, 1 + (i / 5) % 2, 1 + i, 10.0 + (i % 997) * 0.37};
}

struct Row {
    Batch b;
    double kolvo, summa, nds;
};

enum class Kind { Kept, Made, Dropped };
const char* kindName(Kind k) {
    return k == Kind::Kept ? "kept" : k == Kind::Made ? "made" : "dropped";
}

// What each batch holds before a run: its first row's.
Row firstRow(int i) {
    const Batch b = batchAt(i);
    return {b, 100.0 + i % 7, (100.0 + i % 7) * b.cena, (100.0 + i % 7) * b.cena * 0.2 / 1.2};
}

std::vector<Row> rowsOf(Kind k) {
    std::mt19937 rng(76);
    std::vector<Row> rows;
    rows.reserve(g_rows);
    for (int i = 0; i < g_rows; ++i) {
        switch (k) {
        case Kind::Kept: {
            const Batch b = batchAt(int(rng() % unsigned(g_batches)));
            const double q = -0.125 * double(1 + rng() % 7);
            rows.push_back({b, q, q * b.cena, q * b.cena * 0.2 / 1.2});
            break;
        }
        case Kind::Made: {
            Batch b = batchAt(i);
            b.part += g_batches; // a batch no row has yet
            rows.push_back({b, 3.0, 3.0 * b.cena, 3.0 * b.cena * 0.2 / 1.2});
            break;
        }
        case Kind::Dropped: {
            const Row f = firstRow(i % g_batches);
            rows.push_back({f.b, -f.kolvo, -f.summa, -f.nds});
            break;
        }
        }
    }
    return rows;
}

const char kInsert[] = "INSERT INTO tRegDvigTMC (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, "
                       "kolvo, cena, summa, NDS_summa, NDSinSumma) VALUES (?, ?, ?, ?, 2, ?, ?, ?, ?, ?, 1)";

void insertRows(const std::vector<Row>& rows, db::Query& q) {
    int doc = 1;
    for (const Row& r : rows) {
        q.execValues({QStringLiteral("2026-06-01T10:00:00.000"), r.b.part, r.b.sklad, r.b.tovar, doc++, r.kolvo,
                      r.b.cena, r.summa, r.nds});
    }
}

// What the register's rows run beside their own insert.
enum class Triggers {
    None,  // the register's own insert: the floor
    Empty, // a row trigger that does nothing: what entering one costs
    Kept,  // the kept balance's, as the build makes them
};
const struct {
    Triggers triggers;
    const char* name;
} kVariants[] = {
    {Triggers::None, "bare insert"}, {Triggers::Empty, "an empty trigger"}, {Triggers::Kept, "with its kept balance"}};

void setTriggers(Triggers t) {
    for (const char* s : {"_kept_ins", "_kept_del", "_kept_upd"})
        db::exec(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(db::kept::kMoves, QLatin1String(s)));
    if (t == Triggers::Empty)
        db::exec(QStringLiteral("CREATE TRIGGER %1_kept_ins AFTER INSERT ON %1 FOR EACH ROW BEGIN SELECT 1 WHERE "
                                "NEW.ID < 0; END")
                     .arg(db::kept::kMoves));
    if (t == Triggers::Kept)
        for (const QString& sql : db::current().dialect().keptBalancesSql(db::kept::Register::Movements))
            db::exec(sql);
}

void prepare() {
    const db::Location where = databases().create(Engine::SQLite, QStringLiteral("kept"));
    openShared(Engine::SQLite, where);
    db::Transaction tr;
    setTriggers(Triggers::None);
    {
        db::Query q(QString::fromLatin1(kInsert));
        std::vector<Row> first;
        for (int i = 0; i < g_batches; ++i)
            first.push_back(firstRow(i));
        insertRows(first, q);
    }
    db::rebuildKeptBalances(db::kept::Register::Movements, db::current());
    tr.commit();
}

// Microseconds a row, each kind's and variant's least of its rounds.
double g_least[3][std::size(kVariants)];

// One round of a kind's rows: every variant in turn, each in a transaction
// rolled back, so that the next starts from the same balances. The measure's
// time is the kept balance's run, a row.
void BM_Rows(benchmark::State& state) {
    const Kind k = Kind(state.range(0));
    const std::vector<Row> rows = rowsOf(k);
    for (auto _ : state) {
        for (size_t v = 0; v < std::size(kVariants); ++v) {
            setTriggers(kVariants[v].triggers);
            db::Query q(QString::fromLatin1(kInsert));
            db::Transaction tr;
            const double perRow = timed([&] { insertRows(rows, q); }) / rows.size();
            double& least = g_least[int(k)][v];
            least = least == 0 ? perRow : std::min(least, perRow);
            if (kVariants[v].triggers == Triggers::Kept)
                state.SetIterationTime(perRow);
        }
    }
    setTriggers(Triggers::Kept);
}

void printSummary() {
    std::printf("\n| a row (%d into %d batches), the least of %d rounds | bare insert | an empty trigger | with its "
                "kept balance | the balance's own |\n|---|---|---|---|---|\n",
                g_rows, g_batches, runs(g_rounds));
    // Microseconds with their sign: in a smoke run's one round of a few rows
    // the balance's own may come out below nothing.
    for (const Kind k : {Kind::Kept, Kind::Made, Kind::Dropped}) {
        const double* l = g_least[int(k)];
        std::printf("| %s | %.2f µs | %.2f µs | %.2f µs | %.2f µs |\n", kindName(k), l[0] * 1e6, l[1] * 1e6, l[2] * 1e6,
                    (l[2] - l[0]) * 1e6);
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.arguments = [](int& argc, char** argv) {
        g_batches = takeIntArgument(argc, argv, "--batches=", g_batches);
        g_rows = takeIntArgument(argc, argv, "--rows=", g_rows);
        g_rounds = takeIntArgument(argc, argv, "--rounds=", g_rounds);
    };
    p.run = [](const std::vector<Engine>&) {
        prepare();
        for (const Kind k : {Kind::Kept, Kind::Made, Kind::Dropped})
            addMeasure(std::string("KeptRow/") + kindName(k), g_rounds, BM_Rows)
                ->Arg(int(k))
                ->Unit(benchmark::kMicrosecond);
        runRegisteredBenchmarks();
        db::closeShared();
        printSummary();
    };
    return p;
}

} // namespace lv::bench
