// Saving and posting a goods receipt of 1,000 lines through the document
// record, beside posting the same receipt alone: what the save adds to the
// posting (its header, the lines moved from the working copy, the working
// copy rebuilt, the batch, the planned prices, the event log).
//
//   build/bench/lv_document_bench [--lines=1000] [--once] [Google Benchmark flags]
#include "bench/BenchMain.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/ReceiptRecord.h"
#include "datakit/Builders.h"

#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace lv::bench {
namespace {

int g_lines = 1000;
int g_sklad = 0, g_supplier = 0, g_project = 0, g_purchase = 0, g_retail = 0;
std::vector<int> g_goods;

double g_bestSavePost = 0; // save and post, seconds
double g_bestSave = 0;     // the save alone within it
double g_bestPost = 0;     // posting the stored receipt alone

double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

void prepareDatabase() {
    const QString path = workFile(QStringLiteral("bench.db"));
    content::createDeliveredDatabase(path);
    db::openShared(path);
    db::Transaction tr;
    test::Builder b;
    g_sklad = b.warehouse(QStringLiteral("Склад"));
    g_supplier = b.counterparty(QStringLiteral("Поставщик"));
    g_project = b.project(QStringLiteral("Основной"));
    g_purchase = b.priceType(QStringLiteral("Закупочная"));
    g_retail = b.priceType(QStringLiteral("Розничная"));
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    for (int i = 0; i < g_lines; ++i) {
        const int g = b.goods(QStringLiteral("Товар %1").arg(i + 1), {{"ndsStavka", 20.0}});
        b.price(g, g_purchase, since, 10.0 + i % 97);
        b.price(g, g_retail, since, 15.0 + i % 97);
        g_goods.push_back(g);
    }
    tr.commit();
    gRightsPost = TRights{true, true, true, true, true, true};
}

// Both measures start without a checkpoint of the write-ahead log pending,
// so that neither pays for the other's writes.
void checkpoint() {
    db::copyLogIntoFile(db::current());
}

// A new receipt with a line for every goods item, entered through the
// record as a window enters them (not timed).
std::unique_ptr<ReceiptRecord> enteredReceipt() {
    auto r = std::make_unique<ReceiptRecord>();
    r->startNew();
    r->setRef(QStringLiteral("id_kontra"), g_supplier, QString());
    r->setRef(QStringLiteral("id_sklad"), g_sklad, QString());
    r->setRef(QStringLiteral("id_proect"), g_project, QString());
    r->setRef(QStringLiteral("id_typeCena"), g_purchase, QString());
    r->setVatMode(1);
    r->planning().saleType = {g_retail, QString()};
    // Dated now: each receipt comes after the previous one, so the posting
    // entry has nothing to ask.
    r->setDate(QDateTime::currentDateTime());
    db::Transaction tr;
    for (int g : g_goods)
        r->addGoods(g);
    tr.commit();
    return r;
}

void BM_SaveAndPost(benchmark::State& state) {
    for (auto _ : state) {
        // A receipt saved beforehand, then posted alone.
        auto stored = enteredReceipt();
        const SaveOutcome first = stored->save();
        checkpoint();
        QElapsedTimer p;
        p.start();
        const PostOutcome alone = stored->post();
        const double post = p.nsecsElapsed() / 1e9;
        stored->close();

        // The same receipt entered again, saved and posted.
        auto r = enteredReceipt();
        checkpoint();
        QElapsedTimer t;
        t.start();
        const SaveOutcome saved = r->save();
        const double save = t.nsecsElapsed() / 1e9;
        const PostOutcome posted = r->post();
        const double total = t.nsecsElapsed() / 1e9;
        r->close();
        if (!first.ok() || !alone.ok || !saved.ok() || !posted.ok) {
            state.SkipWithError(qPrintable(first.message + alone.message + saved.message + posted.message));
            return;
        }
        state.SetIterationTime(total);
        g_bestSavePost = best(g_bestSavePost, total);
        g_bestSave = best(g_bestSave, save);
        g_bestPost = best(g_bestPost, post);
    }
    state.counters["lines"] = g_lines;
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.arguments = [](int& argc, char** argv) { g_lines = takeIntArgument(argc, argv, "--lines=", g_lines); };
    p.run = [](const std::vector<Engine>&) {
        prepareDatabase();
        addMeasure("SaveAndPostReceipt", 10, BM_SaveAndPost);
        runRegisteredBenchmarks();
        db::closeShared();
        std::printf("\nSummary (%d cores), a receipt of %d lines, best of the runs\n", QThread::idealThreadCount(),
                    g_lines);
        std::printf("  save                %8.1f ms\n", 1e3 * g_bestSave);
        std::printf("  save and post       %8.1f ms\n", 1e3 * g_bestSavePost);
        std::printf("  posting alone       %8.1f ms\n", 1e3 * g_bestPost);
        if (g_bestPost > 0) {
            std::printf(
                "  save / posting alone          = %.2f (target <= 1: the save adds no more than the posting)\n",
                g_bestSave / g_bestPost);
            std::printf("  save and post / posting alone = %.2f (target <= 2)\n", g_bestSavePost / g_bestPost);
        }
    };
    return p;
}

} // namespace lv::bench
