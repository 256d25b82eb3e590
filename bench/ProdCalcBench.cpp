// The production calculation of an order of 200 lines of one product with
// 20 materials (quantities by formulas over a variable and the rows before
// them, priced at the line's price type), beside the bare statements it runs
// for the same lines: the calculation's own work is what it adds to them.
//
//   build/bench/lv_prodcalc_bench [--lines=200] [--materials=20] [--once] [Google Benchmark flags]
#include "bench/BenchMain.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/production/ProdCalc.h"
#include "core/production/ProdOrderWriter.h"
#include "core/services/Prices.h"
#include "datakit/Builders.h"

#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace lv::bench {
namespace {

// Sizes of the order. The flags may replace both before run() starts, and prepareDatabase() reads
// them once to build the data, so a later change would not match what is stored.
int g_lines = 200;
int g_materials = 20;
// Filled by prepareDatabase() and read by both timed halves: the product, the price type, the IDs
// of the order's lines and the materials in row order.
int g_product = 0, g_type = 0;
QList<int> g_ids;
std::vector<int> g_goods;

// Shortest times so far, in seconds. Zero stands for "not measured yet", which best() and the
// summary rely on.
double g_bestCalc = 0;
double g_bestBare = 0;

// The smaller of two times, with a zero `sofar` taken as no time at all: best(0, 0.5) is 0.5, then
// best(0.5, 0.7) stays 0.5.
double best(double sofar, double now) {
    return sofar > 0 && sofar < now ? sofar : now;
}

// Builds the data both halves work on and fills the globals. It must run before BM_Calculation,
// which finds its lines through g_ids. The inserts share one transaction, committed at the end.
void prepareDatabase() {
    const QString path = workFile(QStringLiteral("bench.db"));
    content::createDeliveredDatabase(path);
    db::openShared(path);
    db::Transaction tr;
    test::Builder b;
    const int sklad = b.warehouse(QStringLiteral("Цех"));
    g_type = b.priceType(QStringLiteral("Закупочная"));
    const QDateTime since(QDate::currentDate().addYears(-1), QTime(0, 0));
    const int group = b.insert(QStringLiteral("tPRMGroupA"), {{"name", QStringLiteral("Размеры")}});
    const int varA = b.insert(QStringLiteral("tPRMperemA"), {{"id_group", group}, {"name", "Длина"}, {"bukva", "a"}});
    g_product = b.goods(QStringLiteral("Шкаф"), {{"vid_nom", 2}, {"groupIDpA", group}});
    for (int i = 0; i < g_materials; ++i) {
        const int g = b.goods(QStringLiteral("Материал %1").arg(i + 1));
        b.price(g, g_type, since, 10.0 + i);
        g_goods.push_back(g);
        // Each row's quantity from the length and the row before it.
        const QString formula = i == 0 ? QStringLiteral("a*2") : QStringLiteral("m%1/2+a*0,5").arg(i - 1);
        // Each row's letter is m0, m1 and so on, and its formula names the letter of the row
        // before, so numPP has to follow the loop. With a = 1 the formulas give 2, then 2/2+0.5 =
        // 1.5, then 1.5/2+0.5 = 1.25.
        b.insert(QStringLiteral("tPRMProdTab"), {{"id_product_bas", g_product},
                                                 {"numPP", i + 1},
                                                 {"id_tovar", g},
                                                 {"kolvoSTR", formula},
                                                 {"bukva", QStringLiteral("m%1").arg(i)},
                                                 {"tochnost", -3}});
    }
    const int order = b.productionOrder(QDateTime::currentDateTime(), sklad, sklad);
    for (int l = 0; l < g_lines; ++l) {
        const int id = b.orderItem(order, g_product, QStringLiteral("Шкаф"), 1 + l % 3, {{"id_type_cena", g_type}});
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", id}, {"id_perem", varA}, {"znach", 1.0 + l % 7}});
        g_ids << id;
    }
    tr.commit();
}

// Called before each timed half, so that neither starts with the log the other half left behind.
void checkpoint() {
    db::copyLogIntoFile(db::current());
}

// The statements of the calculation for one line, with the numbers it would
// compute given, not computed: the floor any calculation of the line pays.
void bareLine(int line, const QDateTime& date) {
    db::Connection& c = db::current();
    // One transaction for the line: the replaced materials and the price with its sum are
    // committed together.
    db::Transaction tr(c);
    const QString id = QString::number(line);
    db::Query l(QStringLiteral("SELECT T1.id_product_bas, T1.name_prod, T1.fl_auto, T1.id_doc, T1.id_type_cena, "
                               "T1.kolvo, T1.cena, H.skidka, H.dt_doc FROM tPRMDocSakTab T1 LEFT JOIN tPRMDocSakaz H "
                               "ON T1.id_doc=H.ID WHERE T1.ID=") +
                    id,
                c);
    l.exec();
    l.next();
    const int doc = l.value(3).toInt();
    const double kolvo = l.value(5).toDouble();
    // One row is wanted, so the query is finished as soon as its values are copied out, before the
    // statements that write.
    l.finish();
    db::Query a(
        QStringLiteral("SELECT T2.bukva, (SELECT znach FROM tZnPerAADoc TZD WHERE ((TZD.id_produkt=") + id +
            QStringLiteral(") AND (TZD.id_perem=T2.ID)) LIMIT 1) FROM tTovar T1, tPRMperemA T2 WHERE ((T1.ID=") +
            QString::number(g_product) + QStringLiteral(") AND (T1.groupIDpA=T2.id_group)) ORDER BY T2.ID"),
        c);
    a.exec();
    // The rows are stepped through and dropped: fetching them belongs to the floor, using them
    // does not.
    while (a.next()) {
    }
    db::Query bom(QStringLiteral("SELECT kolvoSTR, tochnost, bukva, id_tovar FROM tPRMProdTab WHERE id_product_bas=") +
                      QString::number(g_product) + QStringLiteral(" ORDER BY numPP, ID"),
                  c);
    bom.exec();
    while (bom.next()) {
    }
    // A fixed 1.5 stands in for every computed quantity, so no formula is evaluated here.
    std::vector<ProdOrderWriter::Material> materials;
    for (int g : g_goods)
        materials.push_back({g, 1.5});
    ProdOrderWriter writer(c);
    writer.replaceComputedMaterials(doc, line, materials);
    db::Query tz(QStringLiteral("SELECT id_mat_old, id_mat_new FROM tPRMDocSakTZ WHERE id_product=") + id, c);
    tz.exec();
    db::Query p(
        QStringLiteral("SELECT fCena, roundCena, CenaDopUSL FROM tTovar WHERE ID=") + QString::number(g_product), c);
    p.exec();
    p.next();
    p.finish();
    // Read after replaceComputedMaterials(), so that the sum covers the line's materials as they
    // stand after the replacement.
    db::Query m(
        QStringLiteral("SELECT T1.id_tovar, T1.kolvo, tTovar.no_skidka FROM tPRMDocSakMat T1 LEFT JOIN tTovar ON "
                       "T1.id_tovar=tTovar.ID WHERE T1.id_product=") +
            id,
        c);
    m.exec();
    double sum = 0;
    // Quantity times price, with one GetPrice call per material as part of the cost. With 20
    // materials of 1.5 at the prices 10 to 29 set up above, the sum is 1.5 * 390 = 585, and a line
    // of quantity 2 gets 1170.
    while (m.next())
        sum += m.value(1).toDouble() * GetPrice(m.value(0).toInt(), g_type, date, c);
    writer.setPriceAndSum(line, sum, sum * kolvo);
    tr.commit();
}

// Runs the calculation and then the bare statements on the same lines in every iteration, so both
// are timed under like conditions. Google Benchmark is given the calculation's time; the bare time
// goes to the summary through g_bestBare.
void BM_Calculation(benchmark::State& state) {
    for (auto _ : state) {
        checkpoint();
        QElapsedTimer t;
        t.start();
        const production::CalcOutcome o = production::calculateLines(g_ids, db::current());
        const double calc = t.nsecsElapsed() / 1e9;
        // A run that failed or calculated fewer lines would look faster than a full one, so it
        // ends the measure before any time is recorded.
        if (!o.ok() || o.calculated != g_lines) {
            state.SkipWithError(qPrintable(o.dbError));
            return;
        }
        checkpoint();
        // Taken once, before the clock restarts, so all lines are priced at the same moment.
        const QDateTime date = QDateTime::currentDateTime();
        t.restart();
        for (int id : g_ids)
            bareLine(id, date);
        const double bare = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(calc);
        g_bestCalc = best(g_bestCalc, calc);
        g_bestBare = best(g_bestBare, bare);
    }
    state.counters["lines"] = g_lines;
    state.counters["materials"] = g_materials;
}

} // namespace

// The arguments hook sets the sizes that the run hook then builds the database from.
BenchProgram benchProgram() {
    BenchProgram p;
    p.arguments = [](int& argc, char** argv) {
        g_lines = takeIntArgument(argc, argv, "--lines=", g_lines);
        g_materials = takeIntArgument(argc, argv, "--materials=", g_materials);
    };
    p.run = [](const std::vector<Engine>&) {
        // Preparing the database happens here, outside the measured function, and so stays out of
        // the times.
        prepareDatabase();
        addMeasure("CalculateOrder", 5, BM_Calculation);
        runRegisteredBenchmarks();
        db::closeShared();
        std::printf("\nSummary (%d cores), an order of %d lines of a product with %d materials, best of the runs\n",
                    QThread::idealThreadCount(), g_lines, g_materials);
        std::printf("  calculation         %8.1f ms\n", 1e3 * g_bestCalc);
        std::printf("  its bare statements %8.1f ms\n", 1e3 * g_bestBare);
        // The bare time is still zero when the measure was filtered out or failed, and there is no
        // ratio to print then. As an example, 30 ms over 12 ms prints 2.50.
        if (g_bestBare > 0)
            std::printf("  calculation / bare statements = %.2f (target <= 3)\n", g_bestCalc / g_bestBare);
    };
    return p;
}

} // namespace lv::bench
