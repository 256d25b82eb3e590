#pragma once

// A program reading the file beside the tills without a pause (the till
// benchmark started again as "read-log"), and what it says of the log.
#include <QProcess>
#include <QString>

#include <memory>

namespace lv::bench {

// The reading program itself: read transactions of `ms` each, `pauseMs`
// apart, for `seconds`, through the programs' own connection. Says the log's
// size every 15 s ("log <s> <bytes>"), then its reads and the longest a read
// took to begin ("reads <n> <ms>").
int readLog(const QString& path, int ms, int pauseMs, double seconds);
// Starts this program again as the reader of the file at `path`; null when
// no reader is asked for (`ms` 0).
std::unique_ptr<QProcess> startLogReader(const QString& path, int ms, int pauseMs, double seconds);
// Waits for the reader and prints what it said, on one line.
void printLogReader(QProcess& p, int ms, int pauseMs);

} // namespace lv::bench
