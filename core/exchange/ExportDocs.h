#pragma once

#include "core/db/Database.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace lv::exchange {

// What the export writes, by the index of the window's kind list.
enum ExportKind : int {
    ExportTransfers = 0,   // "Перемещение ТМЦ": the ticked transfers, as receipts
    ExportSummarySale = 1, // one sale of the period's goods lines by goods and price
    ExportSales = 2,       // the ticked sales, one by one
    ExportBalances = 3,    // one receipt of the stock at the period's end
};

struct ExportRequest {
    int kind = ExportTransfers;
    QDate begin;
    QDate end;
    QSet<int> ticked;  // IDs of the ticked transfers or sales
    int priceType = 0; // receipts' price type; below 1: the user's receipt price type
    QString folder;    // the export folder as the window shows it
};

// Writes the chosen documents with every reference row they need into the
// exchange file open on `file`, emptied first: one transaction, so that a
// failure leaves the file as it was. Reads the database on `base` only.
// Returns the sales' lines of made items it left out (made items are order
// lines of this database: they do not travel), one text per sale:
// "Реализация № 5 от 10.03.2026: Табурет, Стол".
QStringList fillExchangeFile(const ExportRequest& r, db::Connection& file, db::Connection& base);

// The whole export: the template (made when missing) emptied and filled,
// compacted, copied out as "ExportDOC.db" into the folder. Returns the text
// to show: "Данные успешно выгружены!" on success, followed by the lines of
// made items left out when there were any; else what failed.
struct ExportOutcome {
    bool ok = false;
    QString message;
    QStringList leftOut; // see fillExchangeFile
};
ExportOutcome exportDocuments(const ExportRequest& r, db::Connection& base = db::current());

// The file an export to `folder` writes.
QString exportFilePath(const QString& folder);

} // namespace lv::exchange
