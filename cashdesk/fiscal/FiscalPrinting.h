#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace lv::cashdesk {

// A sale the till has just posted, as the till itself knows it: enough to
// owe its receipt without asking the database, whose connection may be gone
// the moment after the commit.
struct PostedSale {
    int id = 0; // 0: nothing was posted
    int number = 0;
    QDateTime date;
    double total = 0;
};

// What the till asks of fiscal printing after a sale is posted. The till
// window calls it; the fiscal-register layer implements it and installs
// itself at start. Until one is installed, a stand-in answers that fiscal
// printing is off, so the till offers the change calculator instead.
class FiscalPrinting {
public:
    virtual ~FiscalPrinting() = default;

    // Fiscal printing is in use at this workstation for this run (the
    // setting is on and the driver loaded).
    virtual bool enabled() const = 0;
    // Why fiscal printing is off for this run although the setting asks for
    // it (a driver that failed to load); empty otherwise. The till shows it.
    virtual QString disabledReason() const = 0;
    // Connects the register when it is not connected yet (asking for its
    // password where the driver needs one); true when it is ready to take a
    // receipt. A failure is reported to the user here.
    virtual bool connect() = 0;
    // Prints the receipt of the posted sale `saleId` with `cash` tendered,
    // opening the drawer when asked. A failure midway cancels the receipt on
    // the register and is reported to the user here; returns success.
    virtual bool printReceipt(int saleId, double cash, bool openDrawer) = 0;

    // A receipt is printed once, never zero times. A sale posted at a till
    // whose settings ask for fiscal printing owes its receipt from the
    // posting until the register closes it; the workstation remembers it.
    // A posting begins at this till: should the program be killed before
    // salePosted(), the sale it posted is found at the next start.
    virtual void postingStarts() = 0;
    // The posting ended: `sale` was posted (an ID of 0: nothing was). Its
    // receipt is owed from here on; nothing is read from the database.
    virtual void salePosted(const PostedSale& sale) = 0;
    // The posted sales whose receipts are owed.
    virtual QList<int> owedSales() const = 0;
    // At start (`atStart`) and when the register is ready again: tells what
    // is owed and offers, once, each receipt the register confirms it did
    // not close.
    virtual void settleOwed(bool atStart) = 0;
    // The cashier asks to print an owed receipt; true when the sale owes
    // nothing any more.
    virtual bool printOwed(int saleId) = 0;

    // The register's state as the status bar shows it ("" while fiscal
    // printing is off).
    virtual QString stateText() = 0;

    // The till closes: the register's driver is disconnected and freed (the
    // port it holds given back), before the database is closed.
    virtual void release() = 0;
};

// The installed fiscal printing (the stand-in until one is installed).
FiscalPrinting& fiscalPrinting();
// Installs `printing` for the rest of the run; nullptr puts the stand-in back.
void installFiscalPrinting(std::unique_ptr<FiscalPrinting> printing);

} // namespace lv::cashdesk
