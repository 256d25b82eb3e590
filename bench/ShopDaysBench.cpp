// A shop's days on one database: three tills (lv_tillseller, each in a process
// of its own, as separate computers with their clocks tens of milliseconds
// apart) selling at a cashier's pace, and this program as the back office,
// writing each day's receipt, payment, transfer, write-off, invoice, cash
// order, returns and production order through their records and posting each
// a few seconds after its date through the guarded entry, every question
// answered Yes and counted. A lone till before and after them, for the F9 a
// till takes without neighbours.
//
// It prints, per engine: the questions put to the cashiers (the order of
// documents, the offer of a group posting) and to the back office, the F9s
// that failed, each till's F9 median and p95 beside the lone till's, how often
// a till marked later documents to be posted again (the event log), and
// whether the registers at the end equal posting every document again in
// date order (after the back office's group posting of what waits for it),
// the kept balances and the two goods registers in step. Targets: no
// question and no failed F9 at the tills, the tills' F9 p95 within 2x the
// lone till's, the registers equal. A run whose sales or registers are not
// sound stops with code 2.
//
// A till's clock is offset through LV_CLOCK_OFFSET_MS; with --before, for a
// till program that reads its computer's clock unaided, through libfaketime
// (Debian's "faketime" package) preloaded into its process instead.
//
//   build/bench/lv_shopdays_bench [--tills=3] [--shop-days=3] [--day-seconds=45] [--post-delay=3]
//                                 [--offset-ms=30] [--lone-seconds=45] [--goods=2000] [--stocked=300]
//                                 [--pace-ms=100] [--before] [--engine=sqlite|pg|both] [--once]
#include "bench/BenchMain.h"
#include "bench/ShopDays.h"
#include "bench/TillDriving.h"
#include "bench/TillSellers.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "datakit/Users.h"
#include "platform/Application.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace lv::bench {
namespace {

using namespace shopdays;

int g_tills = 3;
int g_days = 3;
double g_daySeconds = 45;
double g_postDelay = 3;
int g_offsetMs = 30;
double g_loneSeconds = 45; // a day: its p95 from as many sales as a till sells in one
int g_goods = 2000;
int g_stocked = 300;
int g_pace = 100;
bool g_before = false;

constexpr char kFakeTime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
constexpr char kMarkedText[] = "Отмечены для перепроведения";
// A till's first sales are sold and checked but not timed: a server plans a
// kept statement afresh for its first runs on a connection.
constexpr size_t kUntimedSales = 3;

// Till i of n: its clock's offset, spread evenly around the back office's.
int offsetOf(int i, int n) {
    return (2 * i - (n - 1)) * g_offsetMs / 2;
}

// The environment of a till's process: its computer's clock `offsetMs` off.
QProcessEnvironment tillComputer(int offsetMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!g_before) {
        env.insert(QStringLiteral("LV_CLOCK_OFFSET_MS"), QString::number(offsetMs));
        return env;
    }
    env.insert(QStringLiteral("LD_PRELOAD"), QLatin1String(kFakeTime));
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("%1%2")
                                               .arg(offsetMs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                               .arg(std::abs(offsetMs) / 1000.0, 0, 'f', 3));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    return env;
}

// One till of the run and what it met.
struct Till {
    int offsetMs = 0;
    int user = 0;
    TillRun run;
    Boxes boxes;
    F9Spread f9;
};

// A run's F9s but its first few, which warm the program up.
std::vector<double> timedF9(const TillRun& r) {
    const size_t untimed = r.f9.size() > 2 * kUntimedSales ? kUntimedSales : 0;
    return {r.f9.begin() + std::ptrdiff_t(untimed), r.f9.end()};
}

void readBoxes(Till& t) {
    for (const QString& line : t.run.boxes) {
        if (line.startsWith(QLatin1String("asked ")))
            t.boxes.asked(line.mid(6));
        else
            t.boxes.said(line.mid(5));
    }
    t.f9 = spreadOf(timedF9(t.run));
}

// A cashier of the shop: `login`, level 2, the shop's defaults.
int cashier(const QString& login, const Shop& shop) {
    const int user = test::addUser(login, QString(), 2, QStringLiteral("Кассир ") + login);
    setTillDefaults(user, shop.floor, shop.buyer, shop.project, shop.retail);
    return user;
}

// Event-log lines of the tills that marked later documents to be posted again.
int marksBy(const std::vector<Till>& tills) {
    QStringList users;
    for (const Till& t : tills)
        users << QString::number(t.user);
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=50 AND id_user IN (%1) "
                                     "AND ActionStr LIKE :pText")
                          .arg(users.join(QLatin1Char(','))),
                      {{":pText", QString::fromUtf8(kMarkedText) + QLatin1Char('%')}})
        .toInt();
}

QString loadNow() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 3)
        return QStringLiteral("unknown");
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

QString ms(double seconds) {
    return QString::number(seconds * 1e3, 'f', 1);
}

QString boxesText(const Boxes& b) {
    return QStringLiteral("%1 / %2 / %3").arg(b.sequence).arg(b.batchOffer).arg(b.otherQuestions);
}

// What one engine's run found.
struct DaysFigures {
    F9Spread lone;
    size_t loneSales = 0;
    std::vector<Till> tills;
    OfficeFigures office;
    SalesChecked sales;
    RegistersChecked registers;
    int marks = 0;
    QString loadBefore, loadAfter;
    Boxes cashiers; // every till's boxes together
    int failedF9 = 0;
    double slowestP95 = 0;
};

void printBoxList(const char* who, const Boxes& b) {
    for (const auto& [text, times] : b.messages)
        std::printf("  %s was told %d× \"%s\"\n", who, times,
                    qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char('|'))));
}

void printFigures(Engine e, const DaysFigures& f) {
    EngineTable t{QStringLiteral("%1: a shop's days, %2 tills (clocks %3 ms apart%4) and the back office, %5 days of "
                                 "%6 s, postings %7 s after their date")
                      .arg(QLatin1String(engineName(e)))
                      .arg(g_tills)
                      .arg(g_offsetMs)
                      .arg(g_before ? QStringLiteral(", through libfaketime") : QString())
                      .arg(g_days)
                      .arg(g_daySeconds)
                      .arg(g_postDelay),
                  {e}};
    t.add(QStringLiteral("load (1, 5, 15 min) before / after"), {f.loadBefore + QStringLiteral(" / ") + f.loadAfter});
    t.add(QStringLiteral("lone till: sales, F9 median / p95 (ms)"),
          {QStringLiteral("%1, %2 / %3").arg(f.loneSales).arg(ms(f.lone.median), ms(f.lone.p95))});
    for (const Till& till : f.tills)
        t.add(QStringLiteral("%1 (clock %2%3 ms): sales, failed F9s, F9 median / p95 / max (ms)")
                  .arg(till.run.login)
                  .arg(till.offsetMs >= 0 ? QStringLiteral("+") : QString())
                  .arg(till.offsetMs),
              {QStringLiteral("%1, %2, %3 / %4 / %5")
                   .arg(till.run.sold.size())
                   .arg(till.run.unposted.size())
                   .arg(ms(till.f9.median), ms(till.f9.p95), ms(till.f9.max))});
    t.add(QStringLiteral("slowest till's F9 p95 / lone till's (target: at most 2×)"),
          {QStringLiteral("%1×").arg(f.lone.p95 > 0 ? f.slowestP95 / f.lone.p95 : 0, 0, 'f', 2)});
    t.add(QStringLiteral("questions to the cashiers: order / group posting / other (target: 0)"),
          {boxesText(f.cashiers)});
    t.add(QStringLiteral("failed F9s (target: 0)"), {QString::number(f.failedF9)});
    t.add(QStringLiteral("messages shown to the cashiers"), {QString::number(f.cashiers.messageCount())});
    t.add(QStringLiteral("later documents marked by a till to be posted again"), {QString::number(f.marks)});
    t.add(QStringLiteral("back office: documents written / posted / refused"),
          {QStringLiteral("%1 / %2 / %3").arg(f.office.written).arg(f.office.posted).arg(f.office.refused)});
    t.add(QStringLiteral("questions to the back office: order / group posting / other"), {boxesText(f.office.boxes)});
    t.add(QStringLiteral("messages shown to the back office"), {QString::number(f.office.boxes.messageCount())});
    t.add(QStringLiteral("sales lost, posted twice, reported posted but not, batches below zero"),
          {QStringLiteral("%1, %2, %3, %4")
               .arg(f.sales.lost)
               .arg(f.sales.twice)
               .arg(f.sales.unposted)
               .arg(f.sales.negative)});
    t.add(QStringLiteral("documents waiting to be posted again at the end"), {QString::number(f.registers.waiting)});
    t.add(QStringLiteral("registers = the documents posted again (rows apart / rows)"),
          {QStringLiteral("%1 (%2 / %3)")
               .arg(f.registers.equal() ? QStringLiteral("yes") : QStringLiteral("no"))
               .arg(f.registers.differing)
               .arg(f.registers.rows)});
    t.add(QStringLiteral("kept balances apart, goods registers apart"),
          {QStringLiteral("%1, %2").arg(f.registers.keptApart).arg(f.registers.registersApart)});
    t.print();
    for (const Till& till : f.tills)
        printBoxList(qPrintable(till.run.login), till.boxes);
    printBoxList("the back office", f.office.boxes);
    for (const QString& r : f.office.refusals)
        std::printf("  the back office's posting refused: %s\n", qPrintable(r));
    if (!f.registers.differingTables.isEmpty())
        std::printf("  registers apart: %s\n", qPrintable(f.registers.differingTables.join(QStringLiteral(", "))));
    if (!f.registers.groupPosted)
        std::printf("  the back office's group posting at the end failed\n");
}

DaysFigures shopDays(Engine e) {
    DaysFigures f;
    const db::Location where = databases().create(
        e, e == Engine::Server ? QStringLiteral("shopdays")
                               : QStringLiteral("Base-%1/basesklad").arg(QLatin1String(engineKey(e))));
    openShared(e, where);
    const Shop shop = buildShop(g_goods, g_stocked);
    f.loadBefore = loadNow();

    // The lone till sells half its time before the shop's days and half
    // after them: its F9 and the tills' are measured under the same load of
    // the machine, whatever else runs on it meanwhile.
    const QString lone = QStringLiteral("kassir0");
    cashier(lone, shop);
    const auto loneSells = [&](int seed) {
        settleLog();
        TillRun r{lone, startSeller(where.toText(), lone, g_loneSeconds / 2, 5, g_pace, seed, tillComputer(0))};
        collect(r);
        return r;
    };
    const TillRun loneBefore = loneSells(100);

    settleLog();
    const QDateTime from = QDateTime::currentDateTime().addSecs(-60);
    for (int i = 0; i < g_tills; ++i) {
        Till t;
        t.offsetMs = offsetOf(i, g_tills);
        const QString login = QStringLiteral("kassir%1").arg(i + 1);
        t.user = cashier(login, shop);
        t.run = {login, startSeller(where.toText(), login, g_days * g_daySeconds, 5, g_pace, 101 + i,
                                    tillComputer(t.offsetMs))};
        f.tills.push_back(std::move(t));
    }
    f.office = runOffice(shop, g_days, g_daySeconds, g_postDelay);
    std::vector<const TillRun*> runs;
    for (Till& t : f.tills) {
        collect(t.run);
        readBoxes(t);
        runs.push_back(&t.run);
        f.failedF9 += int(t.run.unposted.size());
        f.slowestP95 = std::max(f.slowestP95, t.f9.p95);
        f.cashiers.sequence += t.boxes.sequence;
        f.cashiers.batchOffer += t.boxes.batchOffer;
        f.cashiers.otherQuestions += t.boxes.otherQuestions;
        for (const auto& [text, times] : t.boxes.messages)
            f.cashiers.messages[text] += times;
    }
    const TillRun loneAfter = loneSells(99);
    std::vector<double> loneF9 = timedF9(loneBefore);
    const std::vector<double> after = timedF9(loneAfter);
    loneF9.insert(loneF9.end(), after.begin(), after.end());
    f.lone = spreadOf(loneF9);
    f.loneSales = loneBefore.sold.size() + loneAfter.sold.size();
    f.loadAfter = loadNow();
    f.sales = checkSales(runs);
    f.marks = marksBy(f.tills);
    f.registers = checkRegisters(from, f.office.boxes);
    db::closeShared();
    return f;
}

bool sound(const DaysFigures& f) {
    return f.sales.lost == 0 && f.sales.twice == 0 && f.sales.unposted == 0 && f.sales.negative == 0 &&
           f.registers.equal();
}

} // namespace

BenchProgram benchProgram() {
    BenchProgram p;
    p.application = makeProgramsApplication<ui::Application>;
    p.engines = BenchProgram::Engines::Asked;
    p.arguments = [](int& argc, char** argv) {
        g_tills = takeIntArgument(argc, argv, "--tills=", g_tills);
        g_days = takeIntArgument(argc, argv, "--shop-days=", g_days);
        g_daySeconds = takeNumberArgument(argc, argv, "--day-seconds=", g_daySeconds);
        g_postDelay = takeNumberArgument(argc, argv, "--post-delay=", g_postDelay);
        g_offsetMs = takeIntArgument(argc, argv, "--offset-ms=", g_offsetMs, 0);
        g_loneSeconds = takeNumberArgument(argc, argv, "--lone-seconds=", g_loneSeconds);
        g_goods = takeIntArgument(argc, argv, "--goods=", g_goods);
        g_stocked = std::min(g_goods, takeIntArgument(argc, argv, "--stocked=", g_stocked));
        g_pace = takeIntArgument(argc, argv, "--pace-ms=", g_pace, 0);
        g_before = takeFlagArgument(argc, argv, "--before");
        if (g_before && !QFileInfo::exists(QLatin1String(kFakeTime)))
            stop(QStringLiteral("--before offsets the tills' clocks through %1: install the package \"faketime\"")
                     .arg(QLatin1String(kFakeTime)));
    };
    p.run = [](const std::vector<Engine>& engines) {
        PathApl = workFolder() + QLatin1Char('/');
        bool allSound = true;
        for (Engine e : engines) {
            benchmark::ClearRegisteredBenchmarks();
            // The measure is the slowest till's F9 p95 among the others.
            addMeasure(std::string("ShopDays/") + engineKey(e), 1, [e, &allSound](benchmark::State& state) {
                for (auto _ : state) {
                    const DaysFigures f = shopDays(e);
                    state.SetIterationTime(f.slowestP95);
                    state.counters["cashier_questions"] = f.cashiers.questions();
                    state.counters["failed_f9"] = f.failedF9;
                    state.counters["office_questions"] = f.office.boxes.questions();
                    printFigures(e, f);
                    allSound = allSound && sound(f);
                }
            });
            runRegisteredBenchmarks();
        }
        // A run whose sales or registers are not sound measured no shop.
        if (!allSound)
            stop(QStringLiteral("the sales or the registers are not sound (the tables above)"));
    };
    return p;
}

} // namespace lv::bench
