#pragma once

#include "cashdesk/fiscal/FiscalDesk.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace lv::fiscal {

// A posted sale whose fiscal receipt the till owes.
struct OwedReceipt {
    int saleId = 0;
    int number = 0; // the sale's number
    QDateTime date;
    double total = 0;
    // Printing began: the register may have closed the receipt after all.
    bool started = false;
    // The register's last closed receipt before printing began; -1 when it
    // could not tell.
    int baseline = -1;
    // The till offered it by itself once; it does not again. An offer the
    // cashier took and the register could not print is not spent.
    bool offered = false;
};

// The receipts a till owes, remembered on its workstation in a small file
// beside the program ("OwedReceipts.ini"), written anew (atomically) at every
// change, so that a program killed between a posting and its receipt leaves
// the debt behind.
class OwedReceipts {
public:
    explicit OwedReceipts(const QString& file);

    const QString& file() const { return m_file; }
    // Oldest sale first.
    std::vector<OwedReceipt> all() const;
    std::optional<OwedReceipt> find(int saleId) const;
    bool contains(int saleId) const { return find(saleId).has_value(); }
    // Adds or replaces the sale's entry; false when the file could not be
    // written.
    bool put(const OwedReceipt& r);
    void remove(int saleId);

    // A posting of this till under way since `since` (invalid: none): a
    // program killed in it leaves a sale posted before its mark was written.
    QDateTime postingSince() const;
    bool setPosting(const QDateTime& since);

private:
    QString m_file;
};

// What the register says of an owed receipt.
enum class ReceiptVerdict {
    NotClosed, // never begun, or the register's last receipt is still the one before it
    Closed,    // the register closed it: its last receipt is the next one, of the sale's total
    Unknown,   // the register cannot tell, or another receipt was closed since
};
ReceiptVerdict receiptVerdict(const OwedReceipt& r, const std::optional<ClosedReceipt>& last);

// The till's fiscal receipts, each printed once and never zero times. A sale
// posted at a till that prints receipts is owed from its posting on; the
// debt goes when the register closes its receipt. An owed receipt is printed
// only when the register confirms the one begun was not closed; when it
// cannot tell, the till says to look at the register's tape and offers
// nothing by itself. Widget-free: questions and messages go through the
// message service.
class ReceiptKeeper {
public:
    ReceiptKeeper(FiscalDesk& desk, const QString& file);

    OwedReceipts& owed() { return m_owed; }
    const OwedReceipts& owed() const { return m_owed; }

    // A posting begins: a sale it posts owes its receipt even when the program
    // is killed before posted() could say which.
    void postingStarts();
    // The posting ended: the sale posted (an ID of 0: none) owes its receipt
    // from now on. Written from what the till knows of it, without reading
    // the database: a connection lost right after the commit loses nothing.
    void posted(const OwedReceipt& sale);
    // Prints the posted sale's receipt with `cash` tendered; true when the
    // register closed it. A failure is told and leaves the receipt owed.
    bool print(int saleId, double cash, bool openDrawer);
    // At start (`atStart`: the owed receipts are told first, the register
    // connected when it is not) and when the register is ready again: each
    // owed receipt the register confirms not closed is offered once (an
    // offer accepted whose printing failed is made again the next time), one
    // it closed is no longer owed, one it cannot tell about is told.
    void settle(bool atStart);
    // The cashier asks for an owed receipt (F9 on its sale): printed when the
    // register confirms it was not closed, or, when the register cannot
    // tell, when the cashier finds it missing from the tape. True when the
    // sale owes nothing any more.
    bool printOwed(int saleId);

private:
    // The sales a posting killed midway left posted without their mark.
    void recoverPosting();
    // A posted sale as the database has it; nullopt when it is not.
    static std::optional<OwedReceipt> postedSale(int saleId);
    // Its entry added when it has none; false when the file could not be
    // written (told to the user).
    bool remember(const OwedReceipt& sale);
    std::optional<ClosedReceipt> lastClosed();
    // A receipt the register closed is owed no more; others begun after the
    // same last receipt now follow this one.
    void closed(int saleId, const std::optional<ClosedReceipt>& before);
    bool printAtTotal(const OwedReceipt& r);
    // An offer the register could not print is not spent.
    void offerAgain(int saleId);

    FiscalDesk& m_desk;
    OwedReceipts m_owed;
    QSet<int> m_told; // receipts told about in this run
};

// "Реализация № 15 от 10.03.2026 на сумму 1 250,00"
QString owedText(const OwedReceipt& r);

} // namespace lv::fiscal
