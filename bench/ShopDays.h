#pragma once

// A shop's days (lv_shopdays_bench): tills in processes of their own, each on
// a clock of its own, and a back office writing and posting each day's
// documents on the one database. What is shared between the program
// (ShopDaysBench.cpp) and its back office (ShopDaysOffice.cpp).

#include "core/util/Messages.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace lv::bench::shopdays {

// The texts of the two questions about the order of documents.
inline const QString kSequenceQuestion = QStringLiteral("Возможно нарушение последовательности");
inline const QString kBatchOffer = QStringLiteral("Провести пакетную обработку");

// What was asked and said, by kind: the order of documents, the offer of a
// group posting, any other question, and the messages shown (by text).
struct Boxes {
    int sequence = 0;
    int batchOffer = 0;
    int otherQuestions = 0;
    std::map<QString, int> messages;
    void asked(const QString& text);
    void said(const QString& text) { ++messages[text]; }
    int questions() const { return sequence + batchOffer + otherQuestions; }
    int messageCount() const;
};

// The shop: a shop floor the tills sell from and the back office receives
// into, a store room, the counterparties and the goods on the shelf.
struct Shop {
    int floor = 0, store = 0;
    int supplier = 0, buyer = 0, project = 0, retail = 0, cashDesk = 0;
    int product = 0; // what the production orders make
    std::vector<int> onShelf;
    QDateTime opened; // the opening receipt's date
};

// Builds the shop on the shared connection: `goods` goods with barcodes, the
// first `stocked` of them received and posted a year back.
Shop buildShop(int goods, int stocked);

// The back office on the shared connection, answering every question Yes
// and counting what it was asked.
struct OfficeFigures {
    int written = 0; // documents saved through their records
    int posted = 0;  // postings that went through
    int refused = 0; // postings the guarded entry refused
    QStringList refusals;
    Boxes boxes;
};

// `days` days of `daySeconds` each: every day a receipt, its payment, a
// transfer, a write-off, an invoice, a cash order, a return from the buyer, a
// return to the supplier and a production order, each written through its
// record dated when it is written, and posted through the guarded entry
// `postDelay` seconds later. While it waits the program's events run (the
// tills' output is read).
OfficeFigures runOffice(const Shop& shop, int days, double daySeconds, double postDelay);

// Waits `seconds`, running the program's events.
void pause(double seconds);

// The registers at the end against a re-posting of the documents.
struct RegistersChecked {
    int waiting = 0;         // posted documents not current (to be posted again)
    bool groupPosted = true; // the back office's group posting of them went through
    int rows = 0;            // register rows compared
    int differing = 0;       // rows in one and not in the other
    QStringList differingTables;
    int keptApart = 0;      // kept balances apart from their register
    int registersApart = 0; // moments where the two goods registers disagree
    bool equal() const { return groupPosted && differing == 0 && keptApart == 0 && registersApart == 0; }
};

// What the registers hold against what posting every posted document again
// one by one in date order leaves (in a transaction rolled back). Documents
// that wait to be posted again are first posted as the back office's group
// posting from `from` posts them (the day's close); the kept balances and
// the two goods registers are checked too.
RegistersChecked checkRegisters(const QDateTime& from, Boxes& office);

} // namespace lv::bench::shopdays
