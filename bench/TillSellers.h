#pragma once

// Till programs (tests/tools/tillseller) selling on a database beside what a
// benchmark measures, and what each of them reported. The benchmark's target
// defines LV_TILLSELLER, the seller program's path (LV_BENCH_TILLSELLER in
// the environment names another).

#include "core/db/Query.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace lv::bench {

struct TillRun {
    QString login;
    std::unique_ptr<QProcess> process;
    std::vector<int> sold;
    std::vector<int> unposted;
    std::vector<double> f9;     // seconds
    std::vector<qint64> posted; // when each F9 ended, milliseconds since the epoch
    QStringList boxes;
    int questions = 0; // boxes that asked the cashier something
};

// A cashier logged in as `login` (empty password) on the database, selling
// sales of `lines` scanned codes `paceMs` apart for `seconds`, in a process
// with the environment `env` (a computer of its own: its clock).
inline std::unique_ptr<QProcess>
startSeller(const QString& db, const QString& login, double seconds, int lines, int paceMs, int seed,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setProcessEnvironment(env);
    // LV_BENCH_TILLSELLER: another build's seller, for a copy of the
    // benchmark kept aside to measure before a change beside after it.
    p->start(qEnvironmentVariable("LV_BENCH_TILLSELLER", QStringLiteral(LV_TILLSELLER)),
             {QStringLiteral("sell"), db, login, QString(), QString::number(seconds), QString::number(lines),
              QString::number(paceMs), QString::number(seed)});
    return p;
}

// Waits for the seller to end and reads what it said.
inline void collect(TillRun& r) {
    r.process->waitForFinished(-1);
    for (const QByteArray& raw : r.process->readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.value(0) == QLatin1String("sold")) {
            r.sold.push_back(w.value(1).toInt());
            r.f9.push_back(w.value(2).toDouble() / 1e6);
            r.posted.push_back(w.value(3).toLongLong());
        } else if (w.value(0) == QLatin1String("unposted")) {
            r.unposted.push_back(w.value(1).toInt());
        } else if (w.value(0) == QLatin1String("said") || w.value(0) == QLatin1String("asked")) {
            r.boxes << line;
            if (w.value(0) == QLatin1String("asked"))
                ++r.questions;
        }
    }
}

// What the database holds after tills (and the back office) sold at once:
// every sale a till reported is there once, by its cashier, posted once, and
// no batch went below zero.
struct SalesChecked {
    int lost = 0;             // sales a till reported that are not there, or more that are
    int twice = 0;            // posted sales whose register rows or payment are there twice
    int unposted = 0;         // reported posted but not posted
    int negative = 0;         // batches below zero
    int duplicateNumbers = 0; // document numbers of a kind given twice
    bool clean() const { return lost == 0 && twice == 0 && unposted == 0 && negative == 0 && duplicateNumbers == 0; }
};

inline SalesChecked checkSales(const std::vector<const TillRun*>& runs, db::Connection& c = db::current()) {
    const auto count = [&](const QString& sql) { return db::scalar(sql, {}, c).toInt(); };
    SalesChecked out;
    for (const TillRun* r : runs) {
        const int user =
            db::scalar(QStringLiteral("SELECT ID FROM tUser WHERE name=:pName"), {{":pName", r->login}}, c).toInt();
        // A sale F9 left unposted stays open at the till and is offered again:
        // one sale, however many times it was tried.
        std::set<int> sales(r->sold.begin(), r->sold.end());
        sales.insert(r->unposted.begin(), r->unposted.end());
        out.lost +=
            int(sales.size()) - count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod WHERE id_user=%1").arg(user));
        for (int id : r->sold)
            if (count(QStringLiteral("SELECT fl_proved FROM tDocRaschod WHERE ID=%1").arg(id)) != 1)
                ++out.unposted;
    }
    // Posted twice: register rows beyond the sale's lines, or a payment twice.
    out.twice =
        count(QStringLiteral("SELECT COUNT(*) FROM tDocRaschod D WHERE D.fl_proved=1 AND (%1<>0 OR (D.SumOplata>0 "
                             "AND (SELECT COUNT(*) FROM tRegDvigBabos M WHERE M.kod_vid_doc=4 AND M.id_doc=D.ID "
                             "AND M.type_mhd>0)<>1))")
                  .arg(db::roundSql(QStringLiteral("(SELECT COALESCE(-SUM(kolvo),0) FROM tRegDvigTMC R WHERE "
                                                   "R.kod_vid_doc=4 AND R.id_doc=D.ID) - (SELECT SUM(kolvo) FROM "
                                                   "tTabRaschod L WHERE L.id_doc=D.ID)"),
                                    4)));
    out.negative = count(QStringLiteral("SELECT COUNT(*) FROM (SELECT num_part FROM tRegDvigToROL GROUP BY "
                                        "num_part, id_sklad, id_tovar HAVING %1<0) B")
                             .arg(db::roundSql(QStringLiteral("SUM(kolvo)"), 4)));
    for (const char* table : {"tDocRaschod", "tDocPrichod"})
        out.duplicateNumbers += count(QStringLiteral("SELECT COUNT(*) FROM (SELECT numdoc FROM %1 GROUP BY numdoc "
                                                     "HAVING COUNT(*)>1) N")
                                          .arg(QLatin1String(table)));
    return out;
}

inline double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * v.size()))];
}

// A till's F9 times, in seconds: the median, the 95th percentile and the slowest.
struct F9Spread {
    double median = 0, p95 = 0, max = 0;
};
inline F9Spread spreadOf(const std::vector<double>& f9) {
    return {quantile(f9, 0.5), quantile(f9, 0.95), quantile(f9, 1.0)};
}

// A line of a table of tills: its name in `width` characters, its sales,
// those left unposted, and its F9 times in milliseconds.
inline void printSpread(const QString& name, int width, size_t sales, size_t unposted, const F9Spread& f) {
    std::printf("%-*s %6zu %9zu %9.1f ms %9.1f ms %9.1f ms\n", width, qPrintable(name), sales, unposted, f.median * 1e3,
                f.p95 * 1e3, f.max * 1e3);
}

} // namespace lv::bench
