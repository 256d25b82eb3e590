// Export and import of 10,000 document lines through the exchange file,
// beside the bare inserts of the rows the import ends with (the headers, the
// lines and the goods it creates, prepared once, one transaction).
//
//   build/bench/lv_exchange_bench [--lines=10000] [--per-doc=100] [Google Benchmark flags]
#include "bench/SyntheticData.h"
#include "core/app/Globals.h"
#include "core/db/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ExportDocs.h"
#include "core/exchange/ImportDocs.h"
#include "core/services/Rights.h"
#include "tests/fixtures/Builders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace lv::bench {
namespace {

std::unique_ptr<QTemporaryDir> g_dir;
int g_lines = 10000;
int g_perDoc = 100;
int g_goods = 1000;
QString g_empty;  // an empty database every run copies
QString g_source; // the database the documents come from
exchange::ExportRequest g_request;

double g_bestExport = 0;
double g_bestImport = 0;
double g_bestBare = 0;

double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

QString path(const QString& name) {
    return g_dir->path() + QLatin1Char('/') + name;
}

// A fresh copy of the empty database with the importing user's defaults.
std::unique_ptr<db::Connection> freshTarget(const QString& name) {
    const QString p = path(name);
    QFile::remove(p);
    QFile::copy(g_empty, p);
    auto c = db::openSeparate(p);
    test::Builder b(*c);
    const int sklad = b.warehouse(QStringLiteral("Склад"));
    const int kontra = b.counterparty(QStringLiteral("Поставщик"));
    const int proect = b.project(QStringLiteral("Основной"));
    for (auto [code, value] :
         {std::pair{defopt::SkladPrichod, sklad}, {defopt::KontraPrichod, kontra}, {defopt::ProectPrichod, proect}})
        b.insert(QStringLiteral("tDefOptions"), {{"Id_user", 1}, {"Kod_Element", code}, {"Id_def_Element", value}});
    return c;
}

void prepare() {
    g_empty = path(QStringLiteral("empty.db"));
    db::createDeliveredDatabase(g_empty);
    g_source = path(QStringLiteral("source.db"));
    QFile::copy(g_empty, g_source);
    auto c = db::openSeparate(g_source);
    db::Transaction tr(*c);
    test::Builder b(*c);
    const int unit = b.unit(QStringLiteral("шт"), 796);
    const int group = b.goodsGroup(QStringLiteral("Товары"));
    const int type = b.priceType(QStringLiteral("Закупочная"));
    const int from = b.warehouse(QStringLiteral("Центральный"));
    const int to = b.warehouse(QStringLiteral("Магазин"));
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    std::vector<int> goods;
    for (int i = 0; i < g_goods; ++i) {
        const int g = b.goods(QStringLiteral("Товар %1").arg(i + 1),
                              {{"ParentID", group}, {"id_bas_ei", unit}, {"id_osn_ei", unit}});
        b.price(g, type, since, 10.0 + i % 97);
        goods.push_back(g);
    }
    const QDateTime at(QDate::currentDate(), QTime(9, 0));
    for (int d = 0; d * g_perDoc < g_lines; ++d) {
        std::vector<std::pair<int, double>> lines;
        for (int k = 0; k < g_perDoc && d * g_perDoc + k < g_lines; ++k)
            lines.emplace_back(goods[static_cast<size_t>((d * g_perDoc + k) % g_goods)], 1 + k % 5);
        g_request.ticked.insert(b.transfer(at.addSecs(d), from, to, lines));
    }
    tr.commit();
    g_request.kind = exchange::ExportTransfers;
    g_request.begin = g_request.end = QDate::currentDate();
    g_request.priceType = type;
    g_request.folder = g_dir->path();
    gUser.ID = 1;
}

void BM_Export(benchmark::State& state) {
    auto source = db::openSeparate(g_source);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const exchange::ExportOutcome o = exchange::exportDocuments(g_request, *source);
        const double s = t.nsecsElapsed() / 1e9;
        if (!o.ok) {
            state.SkipWithError(qPrintable(o.message));
            return;
        }
        state.SetIterationTime(s);
        g_bestExport = best(g_bestExport, s);
    }
}

void BM_Import(benchmark::State& state) {
    for (auto _ : state) {
        auto target = freshTarget(QStringLiteral("import.db"));
        auto file = exchange::openForImport(exchange::exportFilePath(g_dir->path()));
        QElapsedTimer t;
        t.start();
        const exchange::ImportResult r = exchange::importDocuments(*file, *target);
        const double s = t.nsecsElapsed() / 1e9;
        if (r.errors != 0 || r.lines != g_lines) {
            state.SkipWithError(qPrintable(r.firstError));
            return;
        }
        state.SetIterationTime(s);
        g_bestImport = best(g_bestImport, s);
    }
}

// The same rows written bare: the goods the import creates, then per
// document its header and its lines, every statement prepared once.
void BM_BareInserts(benchmark::State& state) {
    for (auto _ : state) {
        auto target = freshTarget(QStringLiteral("bare.db"));
        auto file = exchange::openForImport(exchange::exportFilePath(g_dir->path()));
        QElapsedTimer t;
        t.start();
        db::Transaction tr(*target);
        db::Query goods(QStringLiteral("INSERT INTO tTovar (typefields, ParentID, kod, name, id_bas_ei, id_osn_ei) "
                                       "VALUES (1, 0, ?, ?, 0, 0)"),
                        *target);
        db::Query head(QStringLiteral("INSERT INTO tDocPrichod (numdoc, dt_doc, kod_vid_doc, id_kontra, id_sklad, "
                                      "id_proect, koment, id_user_creater, id_user, summadoc) VALUES (?, ?, 1, 1, 1, "
                                      "1, ?, 1, 1, ?)"),
                       *target);
        db::Query line(QStringLiteral("INSERT INTO tTabPrichod (id_doc, id_tovar, kolvo, cena, summa, ndsStavka, "
                                      "ndsSumma) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       *target);
        db::Query fileGoods(QStringLiteral("SELECT ID, name FROM tTovar"), *file);
        fileGoods.exec();
        while (fileGoods.next())
            goods.execValues({fileGoods.value(0), fileGoods.value(1)});
        db::Query docs(QStringLiteral("SELECT ID, koment FROM tDocPrichod ORDER BY ID"), *file);
        docs.exec();
        int n = 0;
        while (docs.next()) {
            head.execValues({++n, QDateTime::currentDateTime(), docs.value(1), 0.0});
            const QVariant id = head.raw().lastInsertId();
            db::Query lines(
                QStringLiteral("SELECT id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma FROM tTabPrichod WHERE "
                               "id_doc=%1 ORDER BY ID")
                    .arg(docs.value(0).toInt()),
                *file);
            lines.exec();
            while (lines.next())
                line.execValues({id, lines.value(0), lines.value(1), lines.value(2), lines.value(3), lines.value(4),
                                 lines.value(5)});
        }
        tr.commit();
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        g_bestBare = best(g_bestBare, s);
    }
}

} // namespace
} // namespace lv::bench

int main(int argc, char** argv) {
    using namespace lv::bench;
    QCoreApplication app(argc, argv);
    g_lines = takeIntArgument(argc, argv, "--lines=", g_lines);
    g_perDoc = takeIntArgument(argc, argv, "--per-doc=", g_perDoc);
    g_dir = std::make_unique<QTemporaryDir>();
    lv::PathApl = g_dir->path() + QLatin1Char('/');
    prepare();
    for (auto [name, fn] : {std::pair{"Export", &BM_Export}, {"Import", &BM_Import}, {"BareInserts", &BM_BareInserts}})
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSummary (%d cores), %d lines in documents of %d, best of the runs\n", QThread::idealThreadCount(),
                g_lines, g_perDoc);
    std::printf("  export              %8.1f ms\n", 1e3 * g_bestExport);
    std::printf("  import              %8.1f ms\n", 1e3 * g_bestImport);
    std::printf("  bare inserts        %8.1f ms\n", 1e3 * g_bestBare);
    if (g_bestBare > 0)
        std::printf("  import / bare inserts = %.2f (target <= 3)\n", g_bestImport / g_bestBare);
    g_dir.reset();
    return 0;
}
