#pragma once

// The synthetic shop of the history benchmark at each age, and the figures
// its measures keep: shared by the measures and the summary table.

#include "bench/Engines.h"
#include "bench/RegisterFloors.h"
#include "datakit/SyntheticData.h"

#include "core/db/Location.h"
#include "core/util/TimeZone.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace lv::bench {

// A shop with `years` years behind its last day, built once on the file:
// the history posted but its last year, and everything posted.
struct Age {
    int years = 0;
    SyntheticShape shape;
    SyntheticStats stats;
    QString lastYearFile, postedFile;
    db::Location lastYearServer, postedServer; // the same, copied onto the server
    RegisterIds beforeLastYear;                // the registers' largest IDs before the last year
    qint64 registerRows = 0;
    double generateSeconds = 0, postSeconds = 0, serverCopySeconds = 0;

    QDateTime lastYearStart() const { return db::dayStart(shape.lastYearStart()); }
    // After every movement of the history: the sales the measures make.
    QDateTime afterHistory(int second) const { return QDateTime(shape.lastDay(), QTime(21, 0)).addSecs(second); }
    db::Location lastYear(Engine e) const {
        return e == Engine::Server ? lastYearServer : db::Location::file(lastYearFile);
    }
    db::Location posted(Engine e) const { return e == Engine::Server ? postedServer : db::Location::file(postedFile); }
};

// The figures of one engine at one age: each measure's runs, in seconds.
struct Figures {
    std::vector<double> batchRead; // a read's share of each run
    double batchesPerRead = 0;     // the batches a read returns, on average
    std::vector<double> fortyLine, fortyFloorLine;
    std::vector<double> oneByOne, syncedFloor;
    std::vector<double> postAlone, f9;
    std::vector<double> snapshot, report;
    std::vector<double> lastYearBatched, lastYearGroup, lastYearRegroup, lastYearFloor, lastYearReFloor;
    int fortyLines = 0;                       // the lines of the last run's 40 sales
    std::optional<RegisterRows> fortyRows;    // the register rows one run's 40 sales wrote
    int fortyRowsLines = 0;                   // and the lines they were written for
    std::optional<RegisterRows> lastYearRows; // the file: the last year's register rows
    std::optional<CopyRows> lastYearCopy;     // the server: the same in COPY's form
    qint64 lastYearRowCount = 0;
    int salesMade = 0; // sales made after the history on the selling copy
};

extern bool g_steady; // --steady: the shop's stock stays level (SyntheticShape::steady)
extern std::map<int, Age> g_ages;
extern std::map<std::pair<Engine, int>, Figures> g_figures;

// "1 year", "4 years".
QString yearsText(int years);

// The summary table: each figure with its floor, each age's figure as a
// ratio to the youngest age of its engine; a measure that ran nowhere has
// no row.
void printSummary(const std::vector<Engine>& engines, const std::map<Engine, std::vector<int>>& years);

} // namespace lv::bench
