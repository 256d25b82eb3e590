/*
 * Runs this program a second time as a reader that holds read transactions on the database file
 * one after another, to show how far the write-ahead log grows meanwhile. The child reports in
 * plain lines on its standard output. The parent collects them at the end and turns them into one
 * sentence, so the words readLog prints and those printLogReader matches must change together.
 */
#include "bench/LogReader.h"

#include "core/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace lv::bench {

int readLog(const QString& path, int ms, int pauseMs, double seconds) {
    auto c = db::openSeparate(db::Location::file(path));
    const QString count = QStringLiteral("SELECT count(*) FROM tRegDvigTMC");
    QElapsedTimer clock;
    clock.start();
    qint64 nextSay = 15000;
    int reads = 0;
    double slowestBegin = 0;
    while (clock.elapsed() < seconds * 1000) {
        QElapsedTimer t;
        t.start();
        // A plain BEGIN takes no snapshot in SQLite, the first SELECT does; so both fall inside
        // the timing.
        db::exec(QStringLiteral("BEGIN"), {}, *c);
        db::scalar(count, {}, *c);
        slowestBegin = std::max(slowestBegin, t.nsecsElapsed() / 1e6);
        while (t.elapsed() < ms)
            db::scalar(count, {}, *c);
        db::exec(QStringLiteral("COMMIT"), {}, *c);
        ++reads;
        // Looked at only between transactions, so a line can come late; it names the planned
        // second (15, 30, ...), not the actual one.
        if (clock.elapsed() >= nextSay) {
            std::printf("log %lld %lld\n", nextSay / 1000, QFileInfo(path + QStringLiteral("-wal")).size());
            std::fflush(stdout);
            nextSay += 15000;
        }
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    std::printf("reads %d %.1f\n", reads, slowestBegin);
    return 0;
}

std::unique_ptr<QProcess> startLogReader(const QString& path, int ms, int pauseMs, double seconds) {
    if (ms <= 0)
        return nullptr;
    auto p = std::make_unique<QProcess>();
    // Errors pass straight through to this program's own stderr; standard output stays piped for
    // printLogReader.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("read-log"), path, QString::number(ms),
                                                       QString::number(pauseMs), QString::number(seconds)});
    return p;
}

void printLogReader(QProcess& p, int ms, int pauseMs) {
    p.waitForFinished(-1);
    std::printf("a program reading beside them, read transactions of %d ms %d ms apart:", ms, pauseMs);
    // "log 30 2097152" becomes "the log at 30 s 2.0 MB"; the empty piece after the last newline
    // matches neither word.
    for (const QByteArray& raw : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = raw.split(' ');
        if (w.value(0) == "log")
            std::printf(" the log at %s s %.1f MB;", w.value(1).constData(), w.value(2).toLongLong() / 1048576.0);
        else if (w.value(0) == "reads")
            std::printf(" %s reads, the slowest to begin %s ms", w.value(1).constData(), w.value(2).constData());
    }
    std::printf("\n");
}

} // namespace lv::bench
