#pragma once

// The till window driven as a cashier with a keyboard scanner drives it: the
// benchmarks' way to a sale from the first scan to F9 and its posting.

#include "cashdesk/UnitKassa.h"

#include <QString>

#include <functional>
#include <memory>

namespace lv::bench {

// The till as a cashier finds it after logging in: keyboard scanner, barcode
// search, no fiscal printing and no change calculator.
std::unique_ptr<cashdesk::TfrmKassa> openTill();
// A barcode typed by the scanner: the code and Enter.
void scan(cashdesk::TfrmKassa& till, const QString& code);
// F9 on the sale entered, to the sale posted and shown read-only (the till
// posts at its timer's first tick, run here at once).
void pressF9(cashdesk::TfrmKassa& till);
// The seconds F9 took, pressed by pressF9 on the sale entered.
double timedF9(cashdesk::TfrmKassa& till);

// One round of a till sale: the lines entered by `enter`, the sale saved and
// posted by the engine alone (the F9's posting, timed), then the same lines
// entered again and paid by `pay` (which gives the seconds it timed). False
// with the reason in `error` when a sale was left unposted.
struct SaleRound {
    double alone = 0, f9 = 0;
};
bool sellRound(cashdesk::TfrmKassa& till, const std::function<void()>& enter, const std::function<double()>& pay,
               SaleRound& out, QString& error);

// The user's defaults the till sells with: warehouse, buyer, project and
// price type (receipts into the same warehouse).
void setTillDefaults(int user, int sklad, int buyer, int project, int priceType);
// The log of the file copied into it and emptied, and the file system's
// pending writes made durable, so that a measure does not pay for the writes
// of the one before nor for the shops and copies the benchmark made (nothing
// on the server, whose checkpoints are its own affair).
void settleLog();

} // namespace lv::bench
