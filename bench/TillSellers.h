#pragma once

// Till programs (tests/tools/tillseller) selling on a database beside what a
// benchmark measures, and what each of them reported. The benchmark's target
// defines LV_TILLSELLER, the seller program's path.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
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
// sales of `lines` scanned codes `paceMs` apart for `seconds`.
inline std::unique_ptr<QProcess> startSeller(const QString& db, const QString& login, double seconds, int lines,
                                             int paceMs, int seed) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(LV_TILLSELLER), {QStringLiteral("sell"), db, login, QString(), QString::number(seconds),
                                             QString::number(lines), QString::number(paceMs), QString::number(seed)});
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

inline double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * v.size()))];
}

} // namespace lv::bench
