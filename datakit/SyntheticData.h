#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace lv::bench {

// The days of every synthetic year made from now on: 365, or fewer for a
// smoke run that walks a benchmark's code in seconds (a benchmark's --days=).
int& syntheticDays();

// Shape of a synthetic year of trading. Every count grows with `scale`, so two
// scales differ in the size of the registers while each goods item in each
// warehouse sees about the same number of movements. `years` such years one
// after another make a shop with that much history: the same flows every
// year (prices drift within each year and start again the next), so that
// two ages differ only in how much history lies behind the last day.
struct SyntheticShape {
    int scale = 1;
    int days = syntheticDays(); // of one year
    int years = 1;
    QDate firstDay = QDate(2023, 1, 1);
    int minLines = 5;
    int maxLines = 20; // 0: documents without lines (the journal's benchmark needs headers only)
    quint32 seed = 20230101;
    // Every kind of document the period reports read, beside receipts and
    // sales: goods and counterparty groups, projects, users, cash desks and
    // price types; sales with discount cards, returns from buyers, write-offs,
    // returns to suppliers, transfers, production orders with a service,
    // cash orders and bank statement lines. Off, the year is the same as it
    // always was (its own random numbers are not touched).
    bool everyKind = false;
    // Receipts bring in what was sold: a goods item is ordered for a
    // warehouse only when its stock there fell below kReorderBelow, so the
    // stock stays level year after year, as a shop's does. Off, receipts
    // bring in about twice what is sold and the stock grows every year.
    bool steady = false;
    static constexpr double kReorderBelow = 10;

    int goods() const { return 400 * scale; }
    int services() const { return 5; }
    int warehouses() const { return 3; }
    int suppliers() const { return 10 * scale; }
    int buyers() const { return 50 * scale; }
    int receiptsPerDay() const { return 2 * scale; }
    int salesPerDay() const { return 8 * scale; }
    int totalDays() const { return days * years; }
    QDate lastDay() const { return firstDay.addDays(totalDays() - 1); }
    // The first day of the last year.
    QDate lastYearStart() const { return firstDay.addDays(days * (years - 1)); }
};

struct SyntheticStats {
    int receipts = 0;
    int sales = 0;
    int lines = 0;  // document lines of both kinds
    int others = 0; // documents of the other kinds (everyKind)
};

// Writes a new database at `path` (which must not exist): the delivered rows,
// reference books, and a year of receipts (each into a batch of its own,
// prices drifting over time) and sales with 5 to 20 lines, none posted. Sales
// only ask for what the warehouse holds at their moment, so posting every
// document in date order never runs short.
SyntheticStats generateSyntheticDatabase(const QString& path, const SyntheticShape& shape);
// The same into an open database that holds the delivered rows only.
SyntheticStats generateSyntheticData(db::Connection& c, const SyntheticShape& shape);

// Every stored document of a posting kind as (kind, ID), in date order (then
// kind, then ID), as a batch posting takes them; with `from` or `before`
// valid, only those dated on or after `from` and before `before`.
std::vector<std::pair<int, int>> documentsInDateOrder(db::Connection& c, const QDateTime& from = {},
                                                      const QDateTime& before = {});

// How many postings an untimed set-up commits at once: each posting is a
// savepoint, and an engine may slow down past so many of them in one
// transaction (a server's cache of a transaction's subtransactions).
inline size_t setupBatch(db::Connection& c) {
    return size_t(db::savepointsPerTransaction(c));
}

// The date of a stored document.
QDateTime documentDate(int kind, int id, db::Connection& c);

// Posts `docs` in their order (of dates), in transactions of `batch`
// postings, each a PostingBatch; false
// (with the engine's message in `error`) at the first that fails.
bool postDocuments(const std::vector<std::pair<int, int>>& docs, size_t batch, db::Connection& c,
                   QString* error = nullptr);

// Posts every stored document of a posting kind in date order (those dated
// in [from, before) when either is valid), in transactions of setupBatch()
// postings; false (with the engine's message in `error`) at the first that
// fails.
bool postSyntheticData(db::Connection& c, QString* error = nullptr, const QDateTime& from = {},
                       const QDateTime& before = {});

// A settlement register alone: `rows` money movements of `counterparties`
// counterparties spread evenly over a year in date order, most of them
// documents' debts, the rest bank and cash-desk payments.
struct SettlementShape {
    int counterparties = 1000;
    int rows = 1000000;
    int days = syntheticDays();
    QDate firstDay = QDate(2023, 1, 1);
    quint32 seed = 20230102;
    QDate lastDay() const { return firstDay.addDays(days - 1); }
};

// Writes a new database at `path` (which must not exist): the delivered rows,
// the counterparties and their settlement register.
void generateSettlementDatabase(const QString& path, const SettlementShape& shape);

} // namespace lv::bench
