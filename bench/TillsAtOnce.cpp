// Several programs at once on one database: till programs (lv_tillseller,
// each a cashier of its own) and this program as the back office, a lone
// till first for the F9 a till takes without neighbours; every sale checked
// afterwards.
#include "bench/TillBench.h"

#include "bench/LogReader.h"
#include "bench/TillDriving.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostChecked.h"
#include "core/services/Numbering.h"
#include "datakit/Builders.h"
#include "datakit/Users.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace lv::bench::till {
namespace {

// The back office meanwhile: a receipt bringing a new batch of ten goods and
// a sale of three lines, each posted through the guarded entry, every second.
int backOffice(double seconds, std::vector<int>& sales) {
    test::Builder b;
    QRandomGenerator random(5);
    QElapsedTimer clock;
    clock.start();
    int refused = 0;
    while (clock.elapsed() < seconds * 1000) {
        std::vector<test::Line> in, out;
        for (int i = 0; i < 10; ++i)
            in.push_back({g_onShelf[random.bounded(int(g_onShelf.size()))], 20, 6});
        for (int i = 0; i < 3; ++i)
            out.push_back({g_onShelf[random.bounded(int(g_onShelf.size()))], 2, 15});
        const QDateTime now = QDateTime::currentDateTime();
        QString message;
        // Numbered as the program numbers a document: the next number taken
        // in the transaction that stores it, which holds the write lock (the
        // builder's own counter knows nothing of the tills' numbers).
        const auto numbered = [](int kind, const auto& write) {
            db::Transaction tr;
            const int id = write(db::ColumnValues{{"numdoc", GetNewDocNumber(kind)}});
            tr.commit();
            return id;
        };
        const int receipt = numbered(kind::Prichod, [&](const db::ColumnValues& number) {
            return b.receipt(now, g_sklad, g_supplier, in, number);
        });
        if (!PostDocumentChecked(kind::Prichod, receipt, true, message, now))
            ++refused;
        const int sale = numbered(kind::Raschod, [&](const db::ColumnValues& number) {
            return b.sale(QDateTime::currentDateTime(), g_sklad, g_buyer, out, number);
        });
        if (PostDocumentChecked(kind::Raschod, sale, true, message, QDateTime::currentDateTime()))
            sales.push_back(sale);
        else
            ++refused;
        QThread::msleep(1000);
    }
    return refused;
}

// A till sells all day on one program. A server plans a kept statement
// afresh for its first five runs on a connection, and a program reads the
// columns of a table the first time it writes one. As in the F9 benchmark,
// a seller's first sales are sold and checked but not timed (a short run
// times its last sale at least).
constexpr size_t kUntimedSales = 6;

F9Spread spread(const TillRun& r) {
    const size_t untimed = std::min(kUntimedSales, r.f9.empty() ? 0 : r.f9.size() - 1);
    return spreadOf(std::vector<double>(r.f9.begin() + std::ptrdiff_t(untimed), r.f9.end()));
}

void printTill(const TillRun& r) {
    printSpread(r.login, 10, r.sold.size(), r.unposted.size(), spread(r));
}

// Every box a till showed, and how many asked the cashier something.
int printBoxes(const TillRun& r, const char* note) {
    for (const QString& box : r.boxes)
        std::printf("  %s%s: %s\n", qPrintable(r.login), note, qPrintable(box));
    return r.questions;
}

// A cashier of its own for every till program, with the defaults of the
// shop: kassir<first> to kassir<first + n - 1>.
std::vector<QString> cashiers(int first, int n) {
    std::vector<QString> logins;
    for (int i = first; i < first + n; ++i) {
        const QString login = QStringLiteral("kassir%1").arg(i);
        setDefaults(test::addUser(login, QString(), 2, QStringLiteral("Кассир %1").arg(i)));
        logins.push_back(login);
    }
    return logins;
}

// `n` tills and the back office at once, each till a cashier not seen
// before (from kassir<first> on), the log of the file watched meanwhile.
TillsFigures tillsWithOffice(int n, int first) {
    TillsFigures out;
    out.tills = n;
    const std::vector<QString> logins = cashiers(first, n);
    settleLog();
    std::unique_ptr<FileSizeWatch> log;
    if (!g_loc.isServer())
        log = std::make_unique<FileSizeWatch>(g_loc.path + QStringLiteral("-wal"));
    std::vector<TillRun> runs;
    for (int i = 0; i < n; ++i)
        runs.push_back({logins[size_t(i)],
                        startSeller(g_loc.toText(), logins[size_t(i)], g_tillSeconds, 5, g_pace, 100 + first + i),
                        {},
                        {},
                        {},
                        {}});
    const std::unique_ptr<QProcess> reader =
        g_loc.isServer() ? nullptr : startLogReader(g_loc.path, g_readerMs, g_readerPauseMs, g_tillSeconds);
    std::vector<int> officeSales;
    out.officeRefused = backOffice(g_tillSeconds, officeSales);
    out.officeSales = int(officeSales.size());
    for (TillRun& r : runs)
        collect(r);
    if (log)
        out.largestLog = log->largest();

    std::printf("\n%s: %d tills and the back office on one database (%d goods, %d on the shelf, %d ms between "
                "scans, 5 lines a sale, %.0f s)\n",
                engineName(g_engine), n, g_goods, g_stocked, g_pace, g_tillSeconds);
    std::printf("%-10s %6s %9s %12s %12s %12s\n", "till", "sales", "unposted", "F9 median", "F9 p95", "F9 max");
    std::vector<const TillRun*> checked;
    for (const TillRun& r : runs) {
        printTill(r);
        const F9Spread f = spread(r);
        out.slowest.median = std::max(out.slowest.median, f.median);
        out.slowest.p95 = std::max(out.slowest.p95, f.p95);
        out.slowest.max = std::max(out.slowest.max, f.max);
        out.sales += int(r.sold.size());
        out.unposted += int(r.unposted.size());
        out.questions += printBoxes(r, "");
        checked.push_back(&r);
    }
    std::printf("back office: %d sales posted, %d postings refused\n", out.officeSales, out.officeRefused);
    // Every sale a till saved is there once, by its cashier, posted once.
    out.checked = checkSales(checked);
    std::printf("sales lost: %d, posted twice: %d, F9 reported posted but not: %d, batches below zero: %d, numbers "
                "given twice: %d\n",
                out.checked.lost, out.checked.twice, out.checked.unposted, out.checked.negative,
                out.checked.duplicateNumbers);
    std::printf("questions asked of the cashiers: %d (target: none)\n", out.questions);
    if (out.largestLog >= 0)
        std::printf("the largest write-ahead log seen: %.1f MB\n", out.largestLog / 1048576.0);
    if (reader)
        printLogReader(*reader, g_readerMs, g_readerPauseMs);
    return out;
}

} // namespace

void tillsAtOnce() {
    if (g_tillSeconds <= 0)
        return;
    g_ran.insert("Tills");
    EngineFigures& figures = g_figures[g_engine];
    // A lone till first: the F9 a till takes without neighbours, over 20 s
    // at least for its percentiles (a run --once sells as long as asked).
    const std::vector<QString> lonely = cashiers(1, 1);
    settleLog();
    const double loneSeconds = onceOnly() ? g_tillSeconds : std::max(20.0, g_tillSeconds / 2);
    TillRun lone{lonely[0], startSeller(g_loc.toText(), lonely[0], loneSeconds, 5, g_pace, 100), {}, {}, {}, {}};
    collect(lone);
    std::printf("\n%s: a lone till\n", engineName(g_engine));
    printTill(lone);
    printBoxes(lone, " (alone)");
    figures.lone = spread(lone);
    int first = 2;
    for (int n : g_tillCounts) {
        figures.tills.push_back(tillsWithOffice(n, first));
        const TillsFigures& t = figures.tills.back();
        std::printf("slowest till's F9: p95 %.1f ms = %.2fx the lone till's, max %.1f ms = %.2fx (target: at most "
                    "2x with four tills)\n",
                    t.slowest.p95 * 1e3, figures.lone.p95 > 0 ? t.slowest.p95 / figures.lone.p95 : 0,
                    t.slowest.max * 1e3, figures.lone.max > 0 ? t.slowest.max / figures.lone.max : 0);
        first += n;
    }
}

// The lone till and the tills at once.
void tillsRows(const FigureRow& row, const FigureRow& logRow) {
    const auto spreadText = [](const F9Spread& s) {
        return s.max > 0 ? QStringLiteral("%1 / %2 / %3").arg(timeText(s.median), timeText(s.p95), timeText(s.max))
                         : QString();
    };
    row(QStringLiteral("lone till's F9: median / p95 / max"),
        [&](const EngineFigures& f) { return spreadText(f.lone); });
    for (size_t k = 0; k < g_tillCounts.size(); ++k) {
        const int n = g_tillCounts[k];
        const auto at = [k](const EngineFigures& f) -> const TillsFigures* {
            return k < f.tills.size() ? &f.tills[k] : nullptr;
        };
        row(QStringLiteral("%1 tills + back office: sales by the tills / by the office").arg(n),
            [&](const EngineFigures& f) {
                const TillsFigures* x = at(f);
                return x ? QStringLiteral("%1 / %2").arg(x->sales).arg(x->officeSales) : QString();
            });
        row(QStringLiteral("%1 tills: lost, twice, unposted, below zero, numbers twice").arg(n),
            [&](const EngineFigures& f) {
                const TillsFigures* x = at(f);
                return x ? QStringLiteral("%1, %2, %3, %4, %5")
                               .arg(x->checked.lost)
                               .arg(x->checked.twice)
                               .arg(x->checked.unposted)
                               .arg(x->checked.negative)
                               .arg(x->checked.duplicateNumbers)
                         : QString();
            });
        row(QStringLiteral("%1 tills: slowest till's F9 median / p95 / max").arg(n), [&](const EngineFigures& f) {
            const TillsFigures* x = at(f);
            return x ? spreadText(x->slowest) : QString();
        });
        row(QStringLiteral("%1 tills: slowest p95 / lone p95, max / lone max").arg(n), [&](const EngineFigures& f) {
            const TillsFigures* x = at(f);
            if (!x || f.lone.p95 <= 0)
                return QString();
            return QStringLiteral("%1× / %2×")
                .arg(x->slowest.p95 / f.lone.p95, 0, 'f', 2)
                .arg(x->slowest.max / f.lone.max, 0, 'f', 2);
        });
        logRow(QStringLiteral("%1 tills: largest write-ahead log").arg(n), [&](const EngineFigures& f) {
            const TillsFigures* x = at(f);
            return x && x->largestLog >= 0 ? QStringLiteral("%1 MB").arg(x->largestLog / 1048576.0, 0, 'f', 1)
                                           : QString();
        });
    }
}

} // namespace lv::bench::till
