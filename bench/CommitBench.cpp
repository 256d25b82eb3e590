// What one document's posting writes to disk when it commits on its own, as a
// window posts: the write-ahead log and its checkpoints together, per document
// and per line, with every index of the registers, then with each of them
// left out in turn (what that index costs), and with all of them left out
// (the tables alone). Beside it, the plan of every statement that reads the
// registers, so that an index taken away shows in the plan it served.
//
//   build/bench/lv_commit_bench [--size=1] [--days=365] [--docs=1500] [--once] [Google Benchmark flags]
//   [--page-size=N]       the posted year rewritten with pages of N bytes
//   [--autocheckpoint=N]  the log checkpointed when it reaches N pages
//
// The synthetic year of that size is posted in batches up to its last --docs
// documents (not measured); those are then posted one by one, each in a
// transaction of its own, on a fresh copy for every variant. Bytes are those
// the program hands to the kernel (wchar of /proc/self/io), so they do not
// depend on the page cache or the file system.
#include "bench/BenchMain.h"
#include "datakit/SyntheticData.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/posting/PostDocument.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace lv::bench {
namespace {

SyntheticShape g_shape;
int g_docs = 1500;                       // several checkpoints of the log: the steady state of a day
int g_pageSize = 0;                      // --page-size: the posted year rewritten with pages of that size
int g_autoCheckpoint = 0;                // --autocheckpoint: pages the log grows to before a checkpoint
QString g_base;                          // posted up to the measured documents
std::vector<std::pair<int, int>> g_tail; // the measured documents, in date order
int g_tailLines = 0;

struct Variant {
    QString name;                       // "" for every index, "tables alone" for none
    std::vector<db::schema::Index> out; // the indexes left out
    double bytes = 0;                   // best run, per document
    double seconds = 0;                 // best run, per document
    double slowest = 0;                 // the slowest document of the best run (a checkpoint's pause)
};
std::vector<Variant> g_variants;

qint64 bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

QString workCopy() {
    return workFile(QStringLiteral("work.db"));
}

void openCopy(const QString& from) {
    db::closeShared();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(workCopy() + QLatin1String(suffix));
    QFile::copy(from, workCopy());
    QFile::setPermissions(workCopy(), QFile::ReadOwner | QFile::WriteOwner);
    db::openShared(workCopy());
}

bool isRegister(const QString& table) {
    return table.startsWith(QLatin1String("tReg")) || table.startsWith(QLatin1String("tPRMReg"));
}

int linesOf(const std::vector<std::pair<int, int>>& docs) {
    int n = 0;
    for (const auto& [kind, id] : docs)
        n += db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_doc=%2")
                            .arg(kind == 1 ? QStringLiteral("tTabPrichod") : QStringLiteral("tTabRaschod"))
                            .arg(id))
                 .toInt();
    return n;
}

void prepare() {
    const QString unposted = workFile(QStringLiteral("unposted.db"));
    generateSyntheticDatabase(unposted, g_shape);
    openCopy(unposted);
    std::vector<std::pair<int, int>> docs = documentsInDateOrder(db::current());
    const size_t head = docs.size() > size_t(g_docs) ? docs.size() - g_docs : 0;
    for (size_t i = 0; i < head; i += 1000) {
        db::Transaction tr;
        for (size_t j = i; j < std::min(head, i + 1000); ++j)
            if (!PostDocument(docs[j].first, docs[j].second, true))
                stop(QStringLiteral("posting failed: %1").arg(lastError()));
        tr.commit();
    }
    g_tail.assign(docs.begin() + head, docs.end());
    g_tailLines = linesOf(g_tail);
    db::copyLogIntoFile(db::current());
    if (g_pageSize > 0) {
        db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db::exec(QStringLiteral("PRAGMA page_size=%1").arg(g_pageSize));
        db::exec(QStringLiteral("VACUUM"));
        db::exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    db::closeShared();
    g_base = workFile(QStringLiteral("base.db"));
    QFile::rename(workCopy(), g_base);

    g_variants.push_back({QString(), {}});
    Variant none{QStringLiteral("tables alone"), {}};
    db::openShared(g_base);
    std::vector<db::schema::Index> written; // the indexes of the registers the year writes
    for (const db::schema::Index& ix : db::schema::indexes())
        if (isRegister(ix.table) &&
            db::scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT 1)").arg(ix.table)).toInt() > 0)
            written.push_back(ix);
    db::closeShared();
    for (const db::schema::Index& ix : written)
        if (isRegister(ix.table)) {
            g_variants.push_back({ix.name(), {ix}});
            none.out.push_back(ix);
        }
    g_variants.push_back(none);
}

void BM_PostOneByOne(benchmark::State& state) {
    Variant& v = g_variants[state.range(0)];
    for (auto _ : state) {
        openCopy(g_base);
        for (const db::schema::Index& ix : v.out)
            db::exec(db::schema::dropIndexSql(ix, db::current()));
        if (g_autoCheckpoint > 0)
            db::exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(g_autoCheckpoint));
        db::copyLogIntoFile(db::current());
        const qint64 before = bytesWritten();
        QElapsedTimer t;
        t.start();
        qint64 slowest = 0;
        for (const auto& [kind, id] : g_tail) {
            const qint64 from = t.nsecsElapsed();
            if (!PostDocument(kind, id, true)) {
                state.SkipWithError(lastError().toStdString().c_str());
                return;
            }
            slowest = std::max(slowest, t.nsecsElapsed() - from);
        }
        // Whatever the log still holds reaches the database file too.
        db::copyLogIntoFile(db::current());
        const double seconds = t.nsecsElapsed() / 1e9;
        const double bytes = double(bytesWritten() - before) / g_tail.size();
        state.SetIterationTime(seconds);
        if (v.bytes <= 0 || bytes < v.bytes)
            v.bytes = bytes;
        if (v.seconds <= 0 || seconds / g_tail.size() < v.seconds) {
            v.seconds = seconds / g_tail.size();
            v.slowest = slowest / 1e9;
        }
    }
    db::closeShared();
    state.counters["KB_per_doc"] = v.bytes / 1024;
    state.SetLabel(v.name.isEmpty() ? "every index" : v.name.toStdString());
}

// Statements that read the registers, one of each shape, with their plans
// on the posted database.
void printPlans() {
    openCopy(g_base);
    const QString on = QStringLiteral("'2023-12-31 23:59:59.999'");
    const std::vector<std::pair<const char*, QString>> readers = {
        {"batches of a goods item (posting)",
         QStringLiteral("SELECT id_tovar, SUM(kolvo), cena, SUM(summa), SUM(NDS_summa), NDSinSumma, num_part FROM "
                        "tRegDvigToROL WHERE dt_record<=%1 AND id_sklad=1 AND id_tovar=5 GROUP BY id_tovar, "
                        "num_part, cena, NDSinSumma ORDER BY id_tovar, num_part, cena, NDSinSumma")
             .arg(on)},
        {"stock of a goods item (GetStockQty)",
         QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigToROL WHERE dt_record<=%1 AND id_tovar=5").arg(on)},
        {"stock snapshot of a goods item (FillOstTMP)",
         QStringLiteral("SELECT num_part, id_sklad, id_tovar, SUM(kolvo) FROM tRegDvigTMC T1 WHERE "
                        "T1.dt_record<=%1 AND T1.id_tovar=5 GROUP BY num_part, id_sklad, id_tovar, cena, NDSinSumma")
             .arg(on)},
        {"sales of a goods item (sales report)",
         QStringLiteral("SELECT SUM(kolvo) FROM tRegRealTov T1 WHERE T1.dt_record BETWEEN '2023-01-01' AND %1 AND "
                        "T1.id_tovar=5")
             .arg(on)},
        {"services of a period (services report)",
         QStringLiteral("SELECT SUM(kolvo) FROM tRegUslug T1 WHERE T1.dt_record BETWEEN '2023-01-01' AND %1").arg(on)},
        {"last movement day", QStringLiteral("SELECT MAX(dt_record) FROM tRegDvigTMC")},
        {"balance of a counterparty (GetSaldoKA)",
         QStringLiteral("SELECT SUM(summa) FROM tRegDvigBabos WHERE id_ka=3 AND dt_record<=%1").arg(on)},
        {"reserved quantity", QStringLiteral("SELECT SUM(kolvo) FROM tRegReservTov WHERE dt_record<=%1 AND "
                                             "id_tovar=5")
                                  .arg(on)},
    };
    std::printf("\nPlans of the register readers\n");
    for (const auto& [what, sql] : readers) {
        std::printf("  %s\n", what);
        db::Query q(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        q.exec();
        while (q.next())
            std::printf("    %s\n", qPrintable(q.value(3).toString()));
    }
    // Unposting: every register by its writing document.
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL", "tRegRealTov", "tRegUslug", "tRegDvigBabos"}) {
        db::Query q(QStringLiteral("EXPLAIN QUERY PLAN DELETE FROM %1 WHERE kod_vid_doc=4 AND id_doc=7")
                        .arg(QLatin1String(reg)));
        q.exec();
        while (q.next())
            std::printf("  unposting from %s: %s\n", reg, qPrintable(q.value(3).toString()));
    }
    db::closeShared();
}

void printSummary() {
    std::printf("\nSummary (%d cores): size %d, %zu documents posted one by one, %d lines (%.1f a document)\n",
                QThread::idealThreadCount(), g_shape.scale, g_tail.size(), g_tailLines,
                double(g_tailLines) / g_tail.size());
    const double perLine = double(g_tailLines) / g_tail.size();
    const Variant& all = g_variants.front();
    std::printf("  every index: %7.1f KB a document, %7.1f KB per 12 lines (target <= 200), %.2f ms a document, "
                "slowest %.1f ms\n",
                all.bytes / 1024, all.bytes / perLine * 12 / 1024, 1e3 * all.seconds, 1e3 * all.slowest);
    for (size_t i = 1; i < g_variants.size(); ++i) {
        const Variant& v = g_variants[i];
        if (v.bytes <= 0) // not run (a filter left it out)
            continue;
        std::printf("  without %-58s %7.1f KB a document: the index adds %6.1f KB (%4.1f%%)\n", qPrintable(v.name),
                    v.bytes / 1024, (all.bytes - v.bytes) / 1024, 100 * (all.bytes - v.bytes) / all.bytes);
    }
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.arguments = [](int& argc, char** argv) {
        takeDaysArgument(argc, argv);
        // Made before the arguments were read.
        g_shape.days = syntheticDays();
        g_shape.scale = takeIntArgument(argc, argv, "--size=", 1);
        g_docs = takeIntArgument(argc, argv, "--docs=", g_docs);
        g_pageSize = takeIntArgument(argc, argv, "--page-size=", 0);
        g_autoCheckpoint = takeIntArgument(argc, argv, "--autocheckpoint=", 0);
    };
    p.run = [](const std::vector<Engine>&) {
        prepare();
        for (size_t i = 0; i < g_variants.size(); ++i)
            addMeasure("PostOneByOne", 2, BM_PostOneByOne)->Arg(static_cast<int>(i));
        runRegisteredBenchmarks();
        db::closeShared();
        printSummary();
        printPlans();
    };
    return p;
}

} // namespace lv::bench
