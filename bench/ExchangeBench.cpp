// Export and import of 10,000 document lines through the exchange file,
// beside the bare inserts of the rows the import ends with (the headers, the
// lines and the goods it creates, prepared once, one transaction). Then a
// till program (lv_tillseller) sells on a shop's database, first alone, then
// while this program imports the file into it again and again: the slowest
// F9 of the till beside the import, against the till's own.
//
//   build/bench/lv_exchange_bench [--lines=10000] [--per-doc=100] [--till-seconds=10]
//                                 [--pace-ms=20] [--once] [Google Benchmark flags]
#include "bench/BenchMain.h"
#include "bench/TillSellers.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ExportDocs.h"
#include "core/exchange/ImportDocs.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "core/services/Barcodes.h"
#include "core/services/Rights.h"
#include "core/util/TimeZone.h"
#include "datakit/Builders.h"
#include "datakit/SyntheticData.h"
#include "datakit/Users.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace lv::bench {
namespace {

// The line count is also the import's check: BM_Import fails a run whose result reports a
// different number of lines.
int g_lines = 10000;
int g_perDoc = 100;
// Lines take the goods in turn, so with 10,000 lines each of the 1000 goods appears ten times, in
// ten different documents at 100 lines each.
int g_goods = 1000;
// Filled once by prepare() and only copied afterwards, so that each target starts from the
// delivered rows.
QString g_empty;  // an empty database every run copies
QString g_source; // the database the documents come from
// prepare() fills the request, ticked transfers included; BM_Export and, when the file is not
// there yet, importBesideTill() export with it.
exchange::ExportRequest g_request;

// 0 leaves the till part out; otherwise the till sells this long twice, once alone and once beside
// the import.
int g_tillSeconds = 10;
int g_pace = 20; // ms between two scans of the till

// LV_BENCH_IMPORT_TRACE=1: the import's statements on the database, each
// with its time in an import (the file's reads count to the import's own).
bool g_traceImport = false;
// One entry per traced iteration of BM_Import, printed together after the summary.
std::vector<StatementTimes> g_importTraces;

// Shortest time in seconds over a measure's iterations; 0 means that no iteration has ended yet,
// which best() and the summary's ratio rely on.
double g_bestExport = 0;
double g_bestImport = 0;
double g_bestBare = 0;

double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

// A fresh copy of the empty database with the importing user's defaults.
std::unique_ptr<db::Connection> freshTarget(const QString& name) {
    // QFile::copy does not overwrite, so the file of the previous iteration has to go first;
    // otherwise the run would start on a database that already holds the imported rows.
    const QString p = workFile(name);
    QFile::remove(p);
    QFile::copy(g_empty, p);
    auto c = db::openSeparate(p);
    test::Builder b(*c);
    const int sklad = b.warehouse(QStringLiteral("Склад"));
    const int kontra = b.counterparty(QStringLiteral("Поставщик"));
    const int proect = b.project(QStringLiteral("Основной"));
    // The defaults belong to user 1, the same ID that prepare() puts into gUser; the two have to
    // stay equal for the import to run under the user who has them.
    for (auto [code, value] :
         {std::pair{defopt::SkladPrichod, sklad}, {defopt::KontraPrichod, kontra}, {defopt::ProectPrichod, proect}})
        b.insert(QStringLiteral("tDefOptions"), {{"Id_user", 1}, {"Kod_Element", code}, {"Id_def_Element", value}});
    return c;
}

// Builds the two databases and the request that the measures share, so it has to run before any of
// them. The source is copied from the empty database before rows are added to it, which keeps the
// empty one free of test data.
void prepare() {
    g_empty = workFile(QStringLiteral("empty.db"));
    content::createDeliveredDatabase(g_empty);
    g_source = workFile(QStringLiteral("source.db"));
    QFile::copy(g_empty, g_source);
    auto c = db::openSeparate(g_source);
    // A single transaction for the goods, prices and transfers; SQLite would otherwise commit each
    // insert on its own and the set-up would take far longer.
    db::Transaction tr(*c);
    test::Builder b(*c);
    const int unit = b.unit(QStringLiteral("шт"), 796);
    const int group = b.goodsGroup(QStringLiteral("Товары"));
    const int type = b.priceType(QStringLiteral("Закупочная"));
    const int from = b.warehouse(QStringLiteral("Центральный"));
    const int to = b.warehouse(QStringLiteral("Магазин"));
    // The prices start a year back, so they are already in force on the day of the documents.
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    std::vector<int> goods;
    for (int i = 0; i < g_goods; ++i) {
        const int g = b.goods(QStringLiteral("Товар %1").arg(i + 1),
                              {{"ParentID", group}, {"id_bas_ei", unit}, {"id_osn_ei", unit}});
        // Prices run from 10 to 106 and then repeat: goods 97 gets 10 + 96 = 106, goods 98 gets 10
        // again.
        b.price(g, type, since, 10.0 + i % 97);
        goods.push_back(g);
    }
    // Documents are dated one second apart from nine o'clock today, and the request below covers
    // today only. The 100 documents of the default run end at 9:01:39; from 54,000 documents on,
    // the later ones would fall on the next day and outside the request.
    const QDateTime at(QDate::currentDate(), QTime(9, 0));
    // Counts documents rounded up: 250 lines at 100 per document give three documents, of 100, 100
    // and 50 lines.
    for (int d = 0; d * g_perDoc < g_lines; ++d) {
        std::vector<std::pair<int, double>> lines;
        for (int k = 0; k < g_perDoc && d * g_perDoc + k < g_lines; ++k)
            lines.emplace_back(goods[static_cast<size_t>((d * g_perDoc + k) % g_goods)], 1 + k % 5);
        // The ID of the new transfer is ticked at once, so the request names exactly the documents
        // made here.
        g_request.ticked.insert(b.transfer(at.addSecs(d), from, to, lines));
    }
    // BM_Export reads the source over a connection of its own, which sees these rows only once
    // they are committed.
    tr.commit();
    g_request.kind = exchange::ExportTransfers;
    g_request.begin = g_request.end = QDate::currentDate();
    g_request.priceType = type;
    g_request.folder = workFolder();
    gUser.ID = 1;
    // The administrator imports: receipts and goods are made.
    gRightsPost.fill(true);
    gRightsReal.fill(true);
}

// Times the export alone; the connection is opened once, outside the timing. The exported file
// stays in the work folder, where BM_Import and BM_BareInserts pick it up, so this measure has to
// come before them.
void BM_Export(benchmark::State& state) {
    auto source = db::openSeparate(g_source);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const exchange::ExportOutcome o = exchange::exportDocuments(g_request, *source);
        const double s = t.nsecsElapsed() / 1e9;
        // A failed export ends the measure before its time is noted, so a quick failure cannot
        // become the best time.
        if (!o.ok) {
            state.SkipWithError(qPrintable(o.message));
            return;
        }
        state.SetIterationTime(s);
        g_bestExport = best(g_bestExport, s);
    }
}

// Times importDocuments() alone: copying the target, opening the exchange file and computing its
// checksum come before the clock starts. Each iteration gets a fresh target, so the goods have to
// be created anew every time.
void BM_Import(benchmark::State& state) {
    for (auto _ : state) {
        auto target = freshTarget(QStringLiteral("import.db"));
        const QString exported = exchange::exportFilePath(workFolder());
        auto file = exchange::openForImport(exported);
        const QString checksum = exchange::fileChecksum(exported);
        exchange::ImportResult r;
        double s = 0;
        // With tracing on, the time comes from the trace's total and includes what the tracing
        // itself costs; such figures should not be set against those of an untraced run.
        if (g_traceImport) {
            g_importTraces.push_back(
                timeStatements(*target, [&] { r = exchange::importDocuments(*file, checksum, *target); }));
            s = g_importTraces.back().total;
        } else {
            QElapsedTimer t;
            t.start();
            r = exchange::importDocuments(*file, checksum, *target);
            s = t.nsecsElapsed() / 1e9;
        }
        // An import that reports no errors but took fewer or more lines than were generated is
        // refused too, since its time would stand for a different amount of work.
        if (r.errors != 0 || r.lines != g_lines) {
            state.SkipWithError(qPrintable(r.firstError));
            return;
        }
        state.SetIterationTime(s);
        g_bestImport = best(g_bestImport, s);
    }
}

// The same rows written bare, with the columns the import writes: the goods
// it creates (every column copied from the file), then per document its
// batch, its header, its lines and its event-log line, every statement
// prepared once, in one transaction.
void BM_BareInserts(benchmark::State& state) {
    // The same list of 15 columns goes into the insert and into the select from the file, so the
    // two orders cannot drift apart. In the select, ID is column 0 and these are columns 1 to 15;
    // changing the list means changing the placeholders and the bound values with it.
    const QString goodsColumns = QStringLiteral(
        "artikul, shtrich, name, vid_nom, koef_ei, ndsStavka, koment, prorisv, note_work, psNum, kasOtdel, sklMesto, "
        "name_sv1, name_sv2, name_sv3");
    for (auto _ : state) {
        auto target = freshTarget(QStringLiteral("bare.db"));
        auto file = exchange::openForImport(exchange::exportFilePath(workFolder()));
        // The clock covers preparing the statements, reading the exchange file and the commit;
        // copying the target and opening the file stay outside.
        QElapsedTimer t;
        t.start();
        db::Transaction tr(*target);
        db::Query goods(QStringLiteral("INSERT INTO tTovar (typefields, ParentID, kod, id_bas_ei, id_osn_ei, id_sv1, "
                                       "id_sv2, id_sv3, %1) VALUES (1, 1, ?, 1, 1, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?) RETURNING ID")
                            .arg(goodsColumns),
                        *target);
        db::Query part(QStringLiteral("INSERT INTO tPart (NumPart, DatePart, id_ka) VALUES (?, ?, 1)"), *target);
        db::Query head(QStringLiteral("INSERT INTO tDocPrichod (numdoc, dt_doc, kod_vid_doc, id_kontra, id_sklad, "
                                      "id_proect, koment, id_user_creater, id_user, fl_proved, fl_actual, id_kassa, "
                                      "id_typeCena, ndsInSumma, NumPart, summadoc, ndsSummaDoc) VALUES (?, ?, 1, 1, 1, "
                                      "1, ?, 1, 1, 0, 1, 1, 0, 0, ?, ?, ?) RETURNING ID"),
                       *target);
        db::Query line(QStringLiteral("INSERT INTO tTabPrichod (id_doc, id_tovar, kolvo, cena, summa, ndsStavka, "
                                      "ndsSumma) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       *target);
        db::Query log(
            QStringLiteral("INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, kod_INT, "
                           "kod_STR) VALUES (?, 1, 1, ?, ?, '')"),
            *target);
        db::Query fileGoods(QStringLiteral("SELECT ID, %1 FROM tTovar").arg(goodsColumns), *file);
        fileGoods.exec();
        // Maps a goods ID in the file to the ID the target gave it, since the lines refer to the
        // file's IDs. Its size also numbers the goods: the first gets kod 1, the second 2.
        std::map<int, int> goodsId;
        while (fileGoods.next()) {
            goods.execValues({static_cast<int>(goodsId.size()) + 1, fileGoods.value(1), fileGoods.value(2),
                              fileGoods.value(3), fileGoods.value(4), fileGoods.value(5), fileGoods.value(6),
                              fileGoods.value(7), fileGoods.value(8), fileGoods.value(9), fileGoods.value(10),
                              fileGoods.value(11), fileGoods.value(12), fileGoods.value(13), fileGoods.value(14),
                              fileGoods.value(15)});
            goods.next();
            goodsId[fileGoods.value(0).toInt()] = goods.value(0).toInt();
            // An insert whose returned row is read but not run to its end
            // is a write still in progress: the commit would refuse it.
            goods.finish();
        }
        db::Query docs(QStringLiteral("SELECT ID, koment, dt_doc FROM tDocPrichod ORDER BY ID"), *file);
        docs.exec();
        int n = 0;
        while (docs.next()) {
            ++n;
            const QDateTime now = QDateTime::currentDateTime();
            // The running number n serves as batch number, document number and the number in the
            // event log, which ties the rows of one document together.
            part.execValues({n, db::dayStart(db::fromDbDateTime(docs.value(2)).date())});
            db::Query lines(
                QStringLiteral("SELECT id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma FROM tTabPrichod WHERE "
                               "id_doc=%1 ORDER BY ID")
                    .arg(docs.value(0).toInt()),
                *file);
            lines.exec();
            // The lines are held in memory first because the header carries their totals and has
            // to be inserted before them: each line needs the ID the header's insert returns.
            std::vector<std::array<QVariant, 6>> rows;
            double summa = 0, nds = 0;
            while (lines.next()) {
                // Translates the goods to the target's ID; an ID that was not among the file's
                // goods would come out as 0 here.
                rows.push_back({goodsId[lines.value(0).toInt()], lines.value(1), lines.value(2), lines.value(3),
                                lines.value(4), lines.value(5)});
                summa += lines.value(3).toDouble();
                nds += lines.value(5).toDouble();
            }
            head.execValues({n, now, docs.value(1), n, summa, nds});
            head.next();
            // The ID is taken out before finish() ends the statement whose row it comes from.
            const QVariant id = head.value(0);
            head.finish();
            for (const auto& r : rows)
                line.execValues({id, r[0], r[1], r[2], r[3], r[4], r[5]});
            log.execValues({now, QStringLiteral("Документ ПОСТУПЛЕНИЕ №%1 СОЗДАН").arg(n), n});
        }
        // The commit is inside the timing, so the write to disk counts as it does for an import.
        tr.commit();
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        g_bestBare = best(g_bestBare, s);
    }
}

// ---------------------------------------------------------------------------
// The import beside a till

// A shop beside the import: 300 goods with barcodes on the shelf, a cashier
// with the defaults the till needs, the administrator with those the import
// needs. The import runs on this program's connection.
void prepareShop(const QString& shop) {
    // An old shop file is removed first because QFile::copy would leave it in place, with the
    // stock and sales of an earlier run.
    QFile::remove(shop);
    QFile::copy(g_empty, shop);
    db::openShared(shop);
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    test::Builder b;
    std::vector<test::Line> shelf;
    int sklad = 0, buyer = 0, supplier = 0, project = 0, retail = 0;
    {
        // The block closes this transaction before the opening receipt is made and posted, so
        // posting starts from committed goods, users and defaults.
        db::Transaction tr;
        sklad = b.warehouse(QStringLiteral("Магазин"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        project = b.project(QStringLiteral("Розница"));
        retail = b.priceType(QStringLiteral("Розничная"));
        // Gathers the shelf's lines for the opening receipt along with the goods, each with a
        // barcode built from its number and a retail price from 10 to 309.
        for (int i = 0; i < 300; ++i) {
            const int g = b.goods(QStringLiteral("Полка %1").arg(i + 1), {{"shtrich", MakeEAN13Prefix2(i + 1, 1)}});
            b.price(g, retail, since, 10.0 + i);
            shelf.push_back({g, 100000, 5.0});
        }
        const int cashier = test::addUser(QStringLiteral("kassir1"), QString(), 2, QStringLiteral("Кассир"));
        for (const auto& [user, code, value] :
             std::initializer_list<std::tuple<int, int, int>>{{cashier, defopt::SkladRaschod, sklad},
                                                              {cashier, defopt::SkladPrichod, sklad},
                                                              {cashier, defopt::KontraRaschod, buyer},
                                                              {cashier, defopt::ProectRaschod, project},
                                                              {cashier, defopt::TypeCenaRaschod, retail},
                                                              {1, defopt::SkladPrichod, sklad},
                                                              {1, defopt::KontraPrichod, supplier},
                                                              {1, defopt::ProectPrichod, project}})
            test::setUserDefault(user, code, value);
        tr.commit();
    }
    // The receipt is dated a year back, so the stock lies before the till's sales of today.
    // Without a posted receipt there would be nothing sensible to measure, hence the stop.
    if (!PostDocument(kind::Prichod, b.receipt(since, sklad, supplier, shelf), true))
        stop(QStringLiteral("the shop's opening receipt did not post: %1").arg(lastError()));
}

// Runs the till twice on the same shop, alone and beside repeated imports, then sorts the second
// run's sales by whether they overlapped an import. The shared connection opened by prepareShop()
// does the importing and is closed once the till has ended.
void importBesideTill() {
    const QString shop = workFile(QStringLiteral("shop.db"));
    prepareShop(shop);
    const QString file = exchange::exportFilePath(workFolder());
    // The file is missing when a benchmark filter left the export out; it is then written here.
    if (!QFile::exists(file)) {
        auto source = db::openSeparate(g_source);
        exchange::exportDocuments(g_request, *source);
    }
    const QString checksum = exchange::fileChecksum(file);
    const QString login = QStringLiteral("kassir1");

    // The till alone first: the F9 it takes without the import.
    TillRun lone{login, startSeller(shop, login, g_tillSeconds, 3, g_pace, 1), {}, {}, {}, {}};
    collect(lone);

    // Then the file imported every half second while the till sells, each
    // time whole (the record of the last load is dropped). A sale whose F9
    // overlapped an import waited for it, if at all.
    TillRun beside{login, startSeller(shop, login, g_tillSeconds, 3, g_pace, 2), {}, {}, {}, {}};
    // Wall-clock times, because they are compared with the times another process reports; an
    // elapsed timer's readings would mean nothing there.
    std::vector<std::pair<qint64, qint64>> spans; // each import, milliseconds since the epoch
    std::vector<double> imports;
    int lines = 0;
    // The wait is both pause and end test: it returns false after 500 ms while the till still
    // sells, and true once it has ended. The half second therefore runs from the end of one import
    // to the start of the next, and a till that ends within the first wait sees no import.
    while (!beside.process->waitForFinished(500)) {
        auto f = exchange::openForImport(file);
        QElapsedTimer t;
        t.start();
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        const exchange::ImportResult r = exchange::importDocuments(*f, checksum, db::current());
        spans.emplace_back(from, QDateTime::currentMSecsSinceEpoch());
        imports.push_back(t.nsecsElapsed() / 1e9);
        lines = r.lines;
        if (r.errors != 0)
            stop(QStringLiteral("the import beside the till failed: %1").arg(r.firstError));
        db::exec(QStringLiteral("DELETE FROM tImportDoc"));
    }
    collect(beside);
    db::closeShared();
    std::vector<double> during, between;
    for (size_t i = 0; i < beside.f9.size(); ++i) {
        // A sale is known by its end in milliseconds and its length in seconds, so the start is
        // worked back. With an end at 10,000 and an F9 of 0.25 s it starts at 9,750; an import
        // from 9,900 to 10,400 overlaps it, and one that ended at 9,700 does not. Touching ends
        // count as overlap.
        const qint64 end = beside.posted[i];
        const qint64 start = end - qint64(beside.f9[i] * 1e3);
        const bool overlapped =
            std::any_of(spans.begin(), spans.end(), [&](const auto& s) { return start <= s.second && end >= s.first; });
        (overlapped ? during : between).push_back(beside.f9[i]);
    }

    std::printf("\nA till beside the import (%d ms between scans, 3 lines a sale; %zu imports of %d lines, one every "
                "half second, median %.1f ms, slowest %.1f ms)\n",
                g_pace, imports.size(), lines, quantile(imports, 0.5) * 1e3, quantile(imports, 1.0) * 1e3);
    std::printf("%-26s %6s %9s %12s %12s %12s\n", "till's F9", "sales", "unposted", "median", "p95", "max");
    // The width of 26 matches the first column of the heading printed above.
    const auto row = [](const char* name, const std::vector<double>& f9, size_t unposted) {
        printSpread(QString::fromUtf8(name), 26, f9.size(), unposted, spreadOf(f9));
    };
    row("alone", lone.f9, lone.unposted.size());
    // Sales left unposted are not split by time: those of the whole second run are shown in this
    // row, and the next row shows 0.
    row("during an import", during, beside.unposted.size());
    row("between the imports", between, 0);
    std::printf("slowest F9 beside a %d-line import: %.1f ms (the till alone: %.1f ms); questions asked: %d\n", lines,
                quantile(during, 1.0) * 1e3, quantile(lone.f9, 1.0) * 1e3, lone.questions + beside.questions);
}

} // namespace

// Hands the program its two steps: the arguments, which set the sizes the rest is built from, and
// the run, which prepares the data, measures, prints the summary and then lets the till sell. The
// engine list is ignored, since these measures work on the SQLite file only.
BenchProgram benchProgram() {
    BenchProgram p;
    p.arguments = [](int& argc, char** argv) {
        g_lines = takeIntArgument(argc, argv, "--lines=", g_lines);
        g_perDoc = takeIntArgument(argc, argv, "--per-doc=", g_perDoc);
        g_tillSeconds = takeIntArgument(argc, argv, "--till-seconds=", g_tillSeconds, 0);
        g_pace = takeIntArgument(argc, argv, "--pace-ms=", g_pace);
    };
    p.run = [](const std::vector<Engine>&) {
        PathApl = workFolder() + QLatin1Char('/');
        g_traceImport = qEnvironmentVariableIsSet("LV_BENCH_IMPORT_TRACE");
        prepare();
        // The order matters: the import and the bare inserts read the file that the export writes.
        for (auto [name, fn] :
             {std::pair{"Export", &BM_Export}, {"Import", &BM_Import}, {"BareInserts", &BM_BareInserts}})
            addMeasure(name, 3, fn);
        runRegisteredBenchmarks();
        std::printf("\nSummary (%d cores), %d lines in documents of %d, best of the runs\n",
                    QThread::idealThreadCount(), g_lines, g_perDoc);
        // A measure that was filtered out or failed in its first iteration shows 0.0 ms here.
        std::printf("  export              %8.1f ms\n", 1e3 * g_bestExport);
        std::printf("  import              %8.1f ms\n", 1e3 * g_bestImport);
        std::printf("  bare inserts        %8.1f ms\n", 1e3 * g_bestBare);
        // Without a bare time there is nothing to divide by. As an example, an import of 300 ms
        // against bare inserts of 120 ms prints 2.50, within the target.
        if (g_bestBare > 0)
            std::printf("  import / bare inserts = %.2f (target <= 3)\n", g_bestImport / g_bestBare);
        if (!g_importTraces.empty())
            printStatementTimes(QStringLiteral("The import of %1 lines").arg(g_lines), g_importTraces);
        if (g_tillSeconds > 0)
            importBesideTill();
    };
    return p;
}

} // namespace lv::bench
