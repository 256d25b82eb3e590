#pragma once

#include "core/db/Database.h"
#include "core/work/WorkJob.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lv::production {

// The production calculation of production-order lines (tPRMDocSakTab): the
// line's materials from its product's bill of materials and its variable
// values, its substitutions, its price and sum.
//
// Entry for every caller (the order window, the line parameters, the cost
// window's temporary order): calculateLines() on a connection, with progress
// and cancel through the callbacks; runProductionCalc() runs it under the
// progress window on a worker thread with a connection of its own.
//
// Each line is calculated in one transaction of its own: a cancel or a
// database error leaves the line in work exactly as it was, the lines before
// it calculated and those after it untouched.

struct CalcProgress {
    // The gauge's range, 0..max (position 0).
    std::function<void(int max)> range;
    // Position, status text and the product name; false: the user asked to
    // stop (checked at the start of a line and every third row).
    std::function<bool(int position, const QString& status, const QString& name)> report;
};

struct CalcOutcome {
    int calculated = 0; // lines calculated (mode 2 lines, left alone, count too)
    int missing = 0;    // queued IDs without a line
    bool cancelled = false;
    QString dbError; // a database error ended the run: its text
    bool ok() const { return !cancelled && dbError.isEmpty(); }
};

// Calculates the lines in the order given, on `c`. Never throws a database
// error: it ends the run and comes back in dbError.
CalcOutcome calculateLines(const QList<int>& lineIds, db::Connection& c, const CalcProgress& progress = {});

// The material cost of the goods of the codes `codes` (application parameter
// 64: codes separated by ","; blanks trimmed, what is no whole number
// ignored) among the line's materials, priced at `priceType` on `date`, less
// `discount` per cent (rounded to kopecks) on goods that take a discount.
double CalcMaterialsPrice(int lineId, int priceType, const QString& codes, const QDateTime& date, double discount,
                          db::Connection& c = db::current());

// The calculation as the progress window's job: on its worker thread's
// connection, reporting to the window. A database error is shown as a
// message and counts as an error; a cancel counts as one, silently.
class TThreadCalcProd final : public WorkJob {
public:
    explicit TThreadCalcProd(QList<int> lineIds) : m_ids(std::move(lineIds)) {}
    void execute(WorkReporter& reporter) override;
    const CalcOutcome& outcome() const { return m_outcome; }

private:
    QList<int> m_ids;
    CalcOutcome m_outcome;
};

// Runs the calculation of the lines under the progress window ("Расчет
// комплектации и цены", only "Прервать" left to the user) and waits for it.
// Without a window (tests, benchmarks) it runs on a worker thread all the same.
CalcOutcome runProductionCalc(const QList<int>& lineIds);

// The IDs of the progress window's queue (texts); what is no number is
// dropped.
QList<int> lineIdsOf(const QStringList& texts);

} // namespace lv::production
