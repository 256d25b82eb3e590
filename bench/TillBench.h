#pragma once

// What the till benchmark's two halves share (TillBench.cpp: the scan and
// the F9; TillsAtOnce.cpp: several programs on one database): the shop
// measured and the figures kept of each engine.

#include "bench/BenchMain.h"
#include "bench/TillSellers.h"
#include "core/db/Location.h"

#include <QString>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lv::bench::till {

extern int g_goods;
extern int g_stocked; // goods on the shelf: the ones the tills sell
extern std::vector<int> g_tillCounts;
extern double g_tillSeconds;
extern int g_pace;
extern int g_readerMs;      // a program reading beside the tills: its read transactions' length
extern int g_readerPauseMs; // and the pause between two
extern Engine g_engine;
extern db::Location g_loc; // the shop's database on the engine measured
extern int g_sklad, g_buyer, g_supplier, g_project, g_retail;
extern std::vector<QString> g_codes; // barcodes of the goods on the shelf
extern std::vector<int> g_onShelf;

struct Best {
    double scan = 0, bareLookup = 0, bareScan = 0, f9 = 0, postAlone = 0;
    double record = 0, bareRecord = 0;   // the lookup and the line's insert: the till's record, bare
    double scanCpu = 0, bareScanCpu = 0; // processor time: what a busy machine does not blur
    double scanPaint = 0;                // of the scan: the window painted after the line was in
};

// Several programs at once on one engine.
struct TillsFigures {
    int tills = 0;
    int sales = 0;         // posted by the tills
    int officeSales = 0;   // posted by the back office
    int officeRefused = 0; // back-office postings refused
    int unposted = 0;      // sales F9 left unposted (offered again)
    SalesChecked checked;
    int questions = 0;
    F9Spread slowest; // each the largest over the tills
    qint64 largestLog = -1;
};

struct EngineFigures {
    Best best;
    F9Spread lone;
    std::vector<TillsFigures> tills;
    long long f9Syncs = -1; // the log's syncs of one F9 (SQLite)
    int f9Statements = 0;   // the statements one F9 runs on the till's connection
};
extern std::map<Engine, EngineFigures> g_figures;
// The measures that ran on some engine (a measure's name; "Tills" for the
// tills at once): the table leaves out the rows of the others.
extern std::set<std::string> g_ran;
bool ran(const char* measure);

// A cashier's defaults in the shop measured.
void setDefaults(int user);

// A lone till, then each count of tills with the back office, for
// g_tillSeconds (none when 0).
void tillsAtOnce();
// Their rows of the engines' table: `row` adds a line of every engine's
// cells, `logRow` one of the file's log (the server's own on a server).
using FigureCell = std::function<QString(const EngineFigures&)>;
using FigureRow = std::function<void(const QString&, const FigureCell&)>;
void tillsRows(const FigureRow& row, const FigureRow& logRow);

} // namespace lv::bench::till
