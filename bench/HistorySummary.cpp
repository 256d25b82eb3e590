// The history benchmark's summary table.
#include "bench/HistoryShop.h"

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace lv::bench {
namespace {

// A figure, its floor and its ratio to the youngest age of the engine.
struct Row {
    QString label;
    // A result of zero or less counts as not measured: printSummary leaves that cell empty.
    std::function<double(const Figures&)> figure;
    std::function<double(const Figures&)> floor; // none: no floor beside it
    // Set, the value is printed with one decimal instead of going through timeText.
    bool count = false;                          // a number, not a time
};

// Two decimals below 10, one from there on: 1.234 gives "1.23×", 12.34 gives "12.3×". The choice
// is made before rounding, so 9.996 comes out as "10.00×".
QString ratioText(double r) {
    return QStringLiteral("%1×").arg(r, 0, 'f', r < 10 ? 2 : 1);
}

} // namespace

// Each engine needs an entry in `years`, or at() throws. Its list must begin with the youngest
// age, since front() is taken as the base of the ratios; an engine with an empty list simply gets
// no column.
void printSummary(const std::vector<Engine>& engines, const std::map<Engine, std::vector<int>>& years) {
    std::printf("\nSummary (%d cores), medians%s\n", QThread::idealThreadCount(),
                g_steady ? ", a shop whose stock stays level (--steady)" : "");
    // The map's order lists the ages from youngest to oldest, whatever order they were built in.
    for (const auto& [y, a] : g_ages) {
        std::printf("%s (%s to %s): %d documents, %d lines, %lld register rows; generated in %.1f s, posted "
                    "in %.1f s",
                    qPrintable(yearsText(y)), qPrintable(a.shape.firstDay.toString(Qt::ISODate)),
                    qPrintable(a.shape.lastDay().toString(Qt::ISODate)), a.stats.receipts + a.stats.sales,
                    a.stats.lines, static_cast<long long>(a.registerRows), a.generateSeconds, a.postSeconds);
        if (a.serverCopySeconds > 0)
            std::printf(", copied onto the server in %.1f s", a.serverCopySeconds);
        std::printf("\n");
    }
    // Turns a pointer to one of the run lists into a function that takes its median when called.
    // The inner lambda copies `v`, as it outlives the call that makes it.
    const auto m = [](std::vector<double> Figures::*v) { return [v](const Figures& f) { return median(f.*v); }; };
    const bool server = std::find(engines.begin(), engines.end(), Engine::Server) != engines.end();
    // Only the functions are stored here; they run later, once for each column. lastYearRegroup
    // fills two rows against two different floors, so its times repeat there and only the floor
    // ratio differs.
    const std::vector<Row> rows = {
        {QStringLiteral("batch read of one goods item in one warehouse (`OpenPartsOnDate`)"),
         m(&Figures::batchRead),
         {}},
        {QStringLiteral("the batches such a read returns, on average"),
         [](const Figures& f) { return f.batchesPerRead; },
         {},
         true},
        {QStringLiteral("a line of 40 sales posted in one transaction / its insert floor"), m(&Figures::fortyLine),
         m(&Figures::fortyFloorLine)},
        {QStringLiteral("its insert floor, a line"), m(&Figures::fortyFloorLine), {}},
        {QStringLiteral("a sale posted one by one (synced) / its synced floor"), m(&Figures::oneByOne),
         m(&Figures::syncedFloor)},
        {QStringLiteral("the synced floor: one insert and one sync"), m(&Figures::syncedFloor), {}},
        {QStringLiteral("a 30-line sale posted alone (the F9's posting)"), m(&Figures::postAlone), {}},
        {QStringLiteral("the whole 30-line F9 in the till window"), m(&Figures::f9), {}},
        {QStringLiteral("stock snapshot (`FillOstTMP`)"), m(&Figures::snapshot), {}},
        {QStringLiteral("the stock report to its first page"), m(&Figures::report), {}},
        {QStringLiteral("the last year posted in batches of 1,000 / its floor"), m(&Figures::lastYearBatched),
         m(&Figures::lastYearFloor)},
        {QStringLiteral("the last year's group posting (`RunGroupPosting`) / its floor"), m(&Figures::lastYearGroup),
         m(&Figures::lastYearFloor)},
        {QStringLiteral("the same, the write-off order turned: nearly every document's rows new / its floor"),
         m(&Figures::lastYearRegroup), m(&Figures::lastYearFloor)},
        {QStringLiteral("the same / its own floor: the year's rows deleted and written again"),
         m(&Figures::lastYearRegroup), m(&Figures::lastYearReFloor)},
        {server ? QStringLiteral("the last year's floor: the file's insert, the server's `COPY`")
                : QStringLiteral("the last year's floor: its rows inserted in one transaction"),
         m(&Figures::lastYearFloor),
         {}},
        {QStringLiteral("the year's rows deleted and written again in one transaction"),
         m(&Figures::lastYearReFloor),
         {}},
    };
    // One column per engine and age, each age's cell with its ratio to the
    // youngest age of its engine.
    QString head = QStringLiteral("| |"), line = QStringLiteral("|---|");
    // The heading and every row follow this one order, which keeps cells under their own engine
    // and age.
    std::vector<std::pair<Engine, int>> columns;
    for (Engine e : engines)
        for (int y : years.at(e)) {
            columns.emplace_back(e, y);
            head += QStringLiteral(" %1, %2 |").arg(QLatin1String(engineName(e)), yearsText(y));
            line += QStringLiteral("---|");
        }
    std::printf("\nEach figure (its ratio to its floor), and its ratio to the youngest age of its engine\n%s\n%s\n",
                qPrintable(head), qPrintable(line));
    // A measure that ran nowhere (left out by --benchmark_filter) has no row.
    for (const Row& r : rows) {
        QString text = QStringLiteral("| ") + r.label + QStringLiteral(" |");
        bool any = false;
        for (const auto& [e, y] : columns) {
            // operator[] adds an empty Figures for a pair that has none. Inserting into a std::map
            // leaves references valid, so `f` survives the lookup of the base below.
            const Figures& f = g_figures[{e, y}];
            const double x = r.figure(f);
            if (x <= 0) {
                // The empty cell still closes its column, so the later ones don't shift left.
                text += QStringLiteral(" |");
                continue;
            }
            QString cell = r.count ? QString::number(x, 'f', 1) : timeText(x);
            // The first test keeps an empty std::function from being called, which would throw;
            // the second avoids dividing by zero. A figure of 0.006 s over a floor of 0.002 s adds
            // "(3.00× floor)".
            if (r.floor && r.floor(f) > 0)
                cell += QStringLiteral(" (%1 floor)").arg(ratioText(x / r.floor(f)));
            // With 0.005 s at the first age and 0.006 s at a later one, the later cell ends in
            // "1.20×". The first age gets no ratio to itself, and no age gets one when the first
            // has no figure.
            const double base = r.figure(g_figures[{e, years.at(e).front()}]);
            if (y != years.at(e).front() && base > 0)
                cell += QStringLiteral(", %1").arg(ratioText(x / base));
            text += QLatin1Char(' ') + cell + QStringLiteral(" |");
            any = true;
        }
        if (any)
            std::printf("%s\n", qPrintable(text));
    }
    std::fflush(stdout);
}

} // namespace lv::bench
