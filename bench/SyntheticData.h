#pragma once

#include <QDate>
#include <QString>

namespace lv::bench {

// Shape of a synthetic year of trading. Every count grows with `scale`, so two
// scales differ in the size of the registers while each goods item in each
// warehouse sees about the same number of movements.
struct SyntheticShape {
    int scale = 1;
    int days = 365;
    QDate firstDay = QDate(2023, 1, 1);
    int minLines = 5;
    int maxLines = 20; // 0: documents without lines (the journal's benchmark needs headers only)
    quint32 seed = 20230101;

    int goods() const { return 400 * scale; }
    int services() const { return 5; }
    int warehouses() const { return 3; }
    int suppliers() const { return 10 * scale; }
    int buyers() const { return 50 * scale; }
    int receiptsPerDay() const { return 2 * scale; }
    int salesPerDay() const { return 8 * scale; }
    QDate lastDay() const { return firstDay.addDays(days - 1); }
};

struct SyntheticStats {
    int receipts = 0;
    int sales = 0;
    int lines = 0; // document lines of both kinds
};

// Writes a new database at `path` (which must not exist): the delivered rows,
// reference books, and a year of receipts (each into a batch of its own,
// prices drifting over time) and sales with 5 to 20 lines, none posted. Sales
// only ask for what the warehouse holds at their moment, so posting every
// document in date order never runs short.
SyntheticStats generateSyntheticDatabase(const QString& path, const SyntheticShape& shape);

// A settlement register alone: `rows` money movements of `counterparties`
// counterparties spread evenly over a year in date order, most of them
// documents' debts, the rest bank and cash-desk payments.
struct SettlementShape {
    int counterparties = 1000;
    int rows = 1000000;
    int days = 365;
    QDate firstDay = QDate(2023, 1, 1);
    quint32 seed = 20230102;
    QDate lastDay() const { return firstDay.addDays(days - 1); }
};

// Writes a new database at `path` (which must not exist): the delivered rows,
// the counterparties and their settlement register.
void generateSettlementDatabase(const QString& path, const SettlementShape& shape);

} // namespace lv::bench
