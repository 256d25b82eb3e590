#pragma once

// Shared machinery of the posting branches (internal to core/posting).

#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/posting/PostDocument.h"
#include "core/posting/Registers.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lv::posting {

// Whether a posting or unposting may leave a later movement short: lower a
// batch at its document's date so that it holds less than zero at a later
// movement of its item in its warehouse. PostDocument refuses that. Allowed
// for the group posting, which re-posts a period in date order ahead of the
// documents it has yet to reach, and for the guarded entry, which asks the
// user about the later documents and marks them to be posted again.
enum class LaterMoves { Refused, Allowed };

// The header row of a document, read whole. A column the row lacks or holds
// empty reads as 0, an empty text or an invalid date.
class DocHeader {
public:
    // The read of the row with that ID (PostingReads::header).
    static db::Read readOf(const QString& table, int id, db::Connection& c);
    // The row from that read; false when the table has no such row.
    bool read(db::Read& read);

    int i(const char* col) const { return value(col).toInt(); }
    double f(const char* col) const { return value(col).toDouble(); }
    bool flag(const char* col) const { return value(col).toInt() != 0; }
    QString s(const char* col) const { return value(col).toString(); }
    QDateTime dt(const char* col) const { return db::fromDbDateTime(value(col)); }
    // A column's value as read (invalid when the row has no such column).
    QVariant field(const QString& col) const { return value(col.toLatin1().constData()); }

private:
    QVariant value(const char* col) const;
    std::vector<std::string> m_names;
    std::vector<QVariant> m_values;
};

// What a posting of a document reads first, each read stated once: its
// header, the checks of its lines' numbers, a sale's or a return's lines,
// whether a receipt has a line, and the batches a document's own lines take
// out of its header's warehouse. Sent ahead together (send), they cost one
// round trip to a server with whatever waits next; the posting takes each
// where it needs it. A caller that knows of the posting before it begins
// (the till's payment) sends them with its own reads and hands them on.
class PostingReads {
public:
    // `inRun`: within a run that keeps the batches (none read) and writes a
    // receipt's goods rows itself (read with the header).
    PostingReads(int kind, int id, db::Connection& c, bool inRun = false);
    // Sends ahead what is not on its way already, or was sent before a write
    // of the connection. The batches read what other programs write: they go
    // only inside a transaction, which holds the write lock.
    void send();
    // The batches went ahead: the posting takes them from `parts`.
    bool partsAhead() const { return m_partsAhead; }
    // The header's row (none when the table has none), taken from `header`
    // once, whoever asks first; it lives as long as these reads.
    const DocHeader* takeHeader();
    // Whether the document stands posted as its header reads now.
    bool standsPosted();

    db::Read header;
    std::vector<std::pair<QString, db::Read>> lineNumbers; // by line table
    db::Read saleLines;
    db::Read receiptLine;
    db::Read receiptGoods;
    db::Read parts;

private:
    db::Connection& m_c;
    bool m_partsAhead = false;
    std::optional<std::optional<DocHeader>> m_header; // taken: the row, or none
};

class RunMemory;

// `sent`: the posting's reads as its caller sent them (else its own).
// `run`: a run of many postings in date order (a group posting) that keeps
// the batches and holds the register rows for the postings (RunMemory).
bool postDocument(int kind, int id, bool mode, LaterMoves later, db::Connection& c, PostingReads* sent = nullptr,
                  RunMemory* run = nullptr);
// UnpostDocument; `joined`: inside a unit of the caller's that fails whole
// with it (a re-posting), its end does not await its writes.
bool unpostRows(int kind, int id, db::Connection& c, bool joined);

// A warehouse as a message names it; one that is gone, by its number.
QString warehouseName(int sklad, db::Connection& c);

// The batches of one goods item on a date, through one statement prepared
// once per connection.
class PartsReader {
public:
    explicit PartsReader(db::Connection& c) : m_c(c) {}
    std::vector<PartRow> open(int sklad, int tovar, int order, const QDateTime& date);

private:
    db::Connection& m_c;
    db::Statement* m_q = nullptr; // from the connection's cache
};

// The batches of every goods item a document takes out of one warehouse,
// read for all its lines in one statement and kept in step with the rows
// the posting writes, so that a second line of the same goods sees what the
// first one took. Its rows carry no sum at purchase prices (summa is 0): the
// batch walk never reads it.
class PartsCache {
public:
    // `lineTable` lists the goods by id_doc (a document's lines or materials).
    void load(db::Connection& c, int sklad, const QDateTime& date, const QString& lineTable, int docId,
              const std::vector<int>& goods);
    // The same from `read` (ownRead), taken where it went ahead.
    void load(db::Read& read, int sklad, const std::vector<int>& goods);
    // The batches of the goods of a document of `kind` that takes its own
    // lines out of the warehouse its header names, up to its date, as a
    // handle (PostingReads::parts; none for other kinds): it takes the
    // warehouse and the date from the header, so that it can go before the
    // header is read, and leaves out the document's own rows, which a
    // re-posting removes first.
    static db::Read ownRead(int kind, int docId, db::Connection& c);
    // The header's column naming the warehouse a kind takes its own lines out
    // of; null for a kind that takes none that way.
    static const char* ownWarehouseColumn(int kind);
    bool has(int sklad, int tovar) const { return sklad == m_sklad && m_rows.count(tovar) != 0; }
    // Lowest batch first, or highest first for order 1.
    std::vector<PartRow> rows(int tovar, int order) const;
    // Applies a goods-movement row just written.
    void moved(const RegDvigTMCRow& r);

private:
    void keep(db::Statement& q, int sklad, const std::vector<int>& goods);

    int m_sklad = -1;
    std::map<int, std::vector<PartRow>> m_rows;
};

// A portion of a line taken out of one batch.
struct Portion {
    double kolvo = 0; // quantity taken (positive for a normal take)
    double nds = 0;   // its share of the batch's VAT
    int num_part = 0;
    double cena = 0;
    int NDSinSumma = 0;
};

// One posting of one document: the header, the register writers, the batch
// walk and the texts every branch shares.
class PostingRun {
public:
    PostingRun(db::Connection& c, int kind, int id, const DocHeader& h, PostingReads& reads, RunMemory* run = nullptr);

    db::Connection& c;
    const int kind;
    const int id;
    const DocHeader& h;
    const QDateTime dtDoc;
    const int numdoc;
    RegisterWriters w;
    // What it reads first, sent ahead with its header.
    PostingReads& reads;
    // The run it is part of, which keeps the batches and holds the rows; none
    // for a posting alone.
    RunMemory* const run;
    // The event-log text of a successful posting, set by the branch.
    QString logText;

    // Application parameter 16, read once per posting: 1 highest batch first.
    int batchOrder();

    // Reads at once the batches of the goods a document's lines (or
    // materials) take out of one warehouse; takeOut then needs no statement
    // of its own for them.
    void prefetchParts(int sklad, const QString& lineTable, const std::vector<int>& goods);

    // Takes a quantity of goods out of a warehouse batch by batch: for each
    // portion writes the outgoing goods-movement rows and then calls `extra`
    // (when given) for the kind's own rows. Quantities are compared rounded
    // to 4 places; a zero quantity takes nothing. False on a shortage (codes
    // 001, 002, 003), with its text in lastError().
    bool takeOut(int sklad, int tovar, const QString& tovarName, double qty,
                 const std::function<void(const Portion&)>& extra = {});

    // A row into both goods-movement registers.
    void writeGoodsMove(const RegDvigTMCRow& r);

    // A settlement row of this document; on failure lastError() is `failText`
    // followed by the database's text and the result is false.
    bool settle(int typeMhd, int idKa, double summa, const QString& okText, const QString& failText);

    // The document's debt, sign × summadoc, and when SumOplata is above 0 the
    // payment at the cash desk with the opposite sign; each failure fails the
    // posting with its text.
    struct SettleTexts {
        QString debtOk, debtFail, payOk, payFail;
    };
    bool settleDebtAndPayment(int sign, const SettleTexts& t);

    // The cash desk of a payment: the document's id_kassa, else the
    // workstation's.
    int cashDesk() const;

    // "<title><numdoc> от <date> не проведен!"
    QString notPosted(const QString& title) const;
    // "Документ <what> № <numdoc> от <date> проведен" and, when given, " (<sum>)".
    QString postedText(const QString& what, const double* sum = nullptr) const;

    // Runs a write of the connection's cache (prepared once) whose answer
    // is not looked at (db::Statement::send).
    void exec(const QString& sql, db::Params params);

    // Sets lastError() and returns false, for `return p.fail(...)`.
    bool fail(const QString& text);

private:
    std::optional<int> m_order;
    PartsReader m_parts;
    PartsCache m_cache;
};

// Summed quantities compared and written to 4 places.
double qty4(double v);
// "1234,50": fixed notation with 2 decimals.
QString fixed2(double v);

// The service lines (goods of vid_nom 1) of a document into tRegUslug with one
// insert-select; `lineFilter` narrows the lines (" AND (...)"), `sign` -1
// books them negative (a return from buyer).
void insertServiceLines(PostingRun& p, const QString& lineTable, const QString& lineFilter, int sign);

// Every number of the document (header and lines) finite and within what its
// column keeps; false with the offending line named in lastError().
bool checkNumbers(PostingRun& p);
// The line tables checkNumbers reads for a document of `kind`.
QStringList numberedLineTables(int kind);

// The lines of a sale or a return (tTabRaschod, tTabVozwrat) as their posting
// reads them (PostingReads::saleLines).
db::Read saleLinesRead(const QString& lineTable, int id, db::Connection& c);
// Whether a receipt has any line, as its posting asks (PostingReads::receiptLine).
db::Read receiptLineRead(int id, db::Connection& c);
// A receipt's goods lines as a run writes their rows (PostingReads::receiptGoods).
db::Read receiptGoodsRead(int id, db::Connection& c);

// The branches by kind; each returns false with its reason in lastError().
bool postReceipt(PostingRun& p);          // 1
bool postTransfer(PostingRun& p);         // 2
bool postWriteOff(PostingRun& p);         // 3
bool postReturnToSupplier(PostingRun& p); // 8
bool postSale(PostingRun& p);             // 4
bool postReserve(PostingRun& p);          // 5
bool postReturnFromBuyer(PostingRun& p);  // 10
bool postMoney(PostingRun& p);            // 6, 7
bool postProductionOrder(PostingRun& p);  // 12
bool postDisassembly(PostingRun& p);      // 14

} // namespace lv::posting
