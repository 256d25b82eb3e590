#pragma once

#include "cashdesk/fiscal/FiscalDriver.h"
#include "core/db/Database.h"

#include <QString>

#include <array>
#include <vector>

namespace lv::fiscal {

// One line of a receipt, read from the saved lines of a sale.
struct ReceiptLine {
    int lineId = 0;
    QString goodsCode;
    QString name;
    double price = 0; // the line's price after its discount
    double quantity = 0;
    double sum = 0;      // the line's sum
    double discount = 0; // the line's discount sum
    QString unit;
    int department = 0; // the goods' till department (0 when not set)
    double vatRate = 0;
};

struct SaleForReceipt {
    int saleId = 0;
    double total = 0;
    double discountPercent = 0;
    std::vector<ReceiptLine> lines;
};

// The goods and produced-item lines of a saved sale, in line order.
SaleForReceipt loadSaleForReceipt(int saleId, db::Connection& c = db::current());

// What receipt printing takes from the till's settings.
struct ReceiptSettings {
    int otdelIndex = 0;             // a department forced on every line (0: by goods)
    std::array<int, 4> nalGroups{}; // department of tax groups 1..4 (0: none)
    bool printTaxTotals = false;    // tax totals on receipts of the throwing surface
};

// A quantity as the throwing surface takes it: a whole number and its
// decimals (at most three, the rest rounded away).
struct ScaledQuantity {
    qint64 value = 0;
    int decimals = 0;
};
ScaledQuantity ScaleQuantity(double quantity);

// The tax group of goods of a department: the first group 1..4 mapped to it,
// 0 when none is.
int GetNalGroupIndex(int department, const ReceiptSettings& s);
// The department a line is printed under.
int receiptDepartment(const ReceiptLine& line, const ReceiptSettings& s);

// How a line goes to the register: its price, and the discount printed under
// it. A price before the discount is sent only together with that discount,
// and the discount is what brings the line to its sum, so that the receipt
// adds up to the sale.
struct LinePricing {
    double price = 0;
    double discount = 0; // 0: no discount line
};
LinePricing receiptPricing(const ReceiptLine& line, double salePercent);

// How printing a receipt ended.
struct ReceiptOutcome {
    bool printed = false;
    // The register's refusal ("" when printed or when nothing was tried).
    QString error;
};

// Prints the receipt of `sale` with `cash` tendered on the throwing surface.
// A refusal after the receipt was begun aborts it on the register; the
// drawer opens only after a printed receipt.
ReceiptOutcome PrintChekMercury(MercuryDriver& d, const SaleForReceipt& sale, double cash, const ReceiptSettings& s,
                                bool openDrawer);
// The header of a receipt on the throwing surface from line `line`; returns
// the next line.
int FiscalPrintHeader(MercuryDriver& d, int line);

// Prints the receipt on the property surface; `password` is the register's
// access password. A failed step cancels the receipt.
ReceiptOutcome PrintChekAtol(AtolDriver& d, const SaleForReceipt& sale, double cash, const QString& password,
                             const ReceiptSettings& s, bool openDrawer);

} // namespace lv::fiscal
