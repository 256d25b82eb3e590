#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/db/RowWriter.h"
#include "core/documents/DocSpec.h"
#include "core/documents/EditRules.h"
#include "core/posting/DocumentOrder.h"
#include "core/services/Numbering.h"
#include "core/services/RecordLock.h"

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lv::db {
class Transaction;
}

namespace lv {

// What a save did. A refused save wrote nothing; a failed one (a database
// error) rolled back everything it wrote.
struct SaveOutcome {
    enum class Status { Saved, Refused, Failed };
    Status status = Status::Saved;
    QString message;      // the refusal or the database's text
    bool created = false; // the document got its row (and its ID) now
    bool offerRepost = false; // it was posted and a save unposted it: ask "Документ изменен. Перепровести?"
    bool ok() const { return status == Status::Saved; }
};

struct PostOutcome {
    bool ok = false;
    bool refused = false; // not tried: not a posting kind, not saved, no right
    QString message;      // the refusal, or the posting entry's text of a failure
};

// Sums of the lines of a priced document.
struct LineTotals {
    double summa = 0;
    double ndsSumma = 0;
    double sumSkd = 0;
    int lines = 0; // of a priced document
};

// ---------------------------------------------------------------------------
// One document being edited, without a screen: its header values, its lines
// (in the shared working copy under its ID, or a temporary negative one
// while it is new; or straight in the line table; or none), the record lock,
// the read-only decision, validation, the save (one transaction) and posting
// through the guarded entry. Every document window, the till, the exchange
// import and the tests work through it; the kind's entry (DocSpec) says what
// differs between kinds, and a kind with rules of its own (the receipt's
// batch) derives and fills the hooks.
class DocumentRecord {
public:
    explicit DocumentRecord(const DocSpec& entry, db::Connection& c = db::current());
    virtual ~DocumentRecord();
    DocumentRecord(const DocumentRecord&) = delete;
    DocumentRecord& operator=(const DocumentRecord&) = delete;

    const DocSpec& entry() const { return m_spec; }
    db::Connection& connection() const { return m_c; }

    // ---- opening ----
    // A new document: the next number as a proposal, the current moment, a
    // temporary ID no working row carries, the user's defaults.
    void startNew();
    // A stored document: its header, the read-only decision and the lock,
    // the working copy rebuilt from its lines, the opening logged. False
    // (and read-only) when the row is gone. `sent`: loadRead(id) sent ahead
    // by the caller, taken when it is the read load makes.
    bool load(int id, db::Read* sent = nullptr);
    // The read load(id) makes of the header, as a handle to send ahead.
    db::Read loadRead(int id) const;

    // ---- state ----
    int id() const { return m_id; }
    bool isNew() const { return m_id <= 0; }
    int number() const { return m_number; }
    void setNumber(int number);
    const QDateTime& date() const { return m_date; }
    void setDate(const QDateTime& date);
    int userId() const { return m_userId; }
    bool isPosted() const { return m_posted; }
    bool isActual() const { return m_actual; }
    bool isReadOnly() const { return m_reason != ReadOnlyReason::None; }
    ReadOnlyReason readOnlyReason() const { return m_reason; }
    // Something was changed since the last load or save.
    bool isChanged() const { return m_changed; }
    void markChanged() { m_changed = true; }

    // ---- header ----
    // A column of the header row (the kind's own columns and the totals;
    // number, date, user and flags have their own accessors).
    QVariant value(const QString& column) const { return m_values.value(column); }
    // Sets a column; a different value marks the document changed.
    void setValue(const QString& column, const QVariant& v);
    const QVariantMap& values() const { return m_values; }
    // A reference of the header: its ID (0 none) and the name shown for it.
    int refId(const QString& column) const { return m_values.value(column).toInt(); }
    QString refName(const QString& column) const { return m_refNames.value(column); }
    void setRef(const QString& column, int id, const QString& name);
    // VAT mode of a priced document: 1 VAT counted, 0 without. Not stored: a
    // stored document counts VAT when its VAT total is above 0.
    int vatMode() const { return m_vatMode; }
    void setVatMode(int mode);
    // The price type of a priced document (0 none) and where its VAT is: 1
    // inside the prices, 0 on top.
    int priceType() const { return refId(QStringLiteral("id_typeCena")); }
    int vatInSum() const { return value(QStringLiteral("ndsInSumma")).toInt(); }
    // The VAT label: "НДС - в сумме", "НДС - сверху" or "без НДС".
    QString vatText() const;
    // The VAT of a line sum at a rate, as this document counts VAT now.
    double vatOf(double summa, double rate) const;

    // ---- payment from a cash desk (documents with SumOplata and id_kassa) ----
    int cashDesk() const { return refId(QStringLiteral("id_kassa")); }
    double payment() const { return value(QStringLiteral("SumOplata")).toDouble(); }
    // The desk of the payment: `id`, or the workstation's when it is below 1.
    // Its name stays empty when no such desk exists.
    void setCashDesk(int id);

    // ---- lines ----
    // The table the lines are read from now: the working copy while the
    // document is edited there, else the line table.
    QString linesTable() const;
    int lineCount() const;
    // Adds a line and returns its key (the working row's ID, or the line's
    // ID for documents without a working copy, which must be stored first).
    // Before the first line of a new document the temporary ID is tested
    // again: another window may have taken it meanwhile.
    int addLine(const db::ColumnValues& values);
    void updateLine(int key, const db::ColumnValues& values);
    void removeLine(int key);
    // What the window's Delete asks: the line removed, or the kind's refusal
    // to show ("" when done).
    virtual QString deleteLine(int key) {
        removeLine(key);
        return {};
    }
    // Removes every line (a fill from a base document replaces them all).
    void removeAllLines();
    // Replaces every line in one transaction: the lines go (stored ones to
    // deletedLines() once the change is in), then `fill` writes the new ones
    // under the ID it is given (through addLine, or its own statements into
    // the working copy with Modific 1). A fill that throws leaves the lines,
    // and the lines to delete at the save, as they were.
    void replaceAllLines(const std::function<void(int targetId)>& fill);
    // The ID lines are written under now. Before the first line of a new
    // document the temporary ID is tested again (another window may have
    // taken it meanwhile): call it before writing lines by other means (a
    // multiple choice taken over), then markChanged().
    int lineTargetId();
    // What the window's picker, quick search and in-grid editor ask, priced
    // and checked by the kind's rules; "" when done, else the refusal to
    // show. Plain documents take goods with a quantity of 1, put other goods
    // on a line keeping the rest, and write a typed number as it is.
    virtual QString addGoods(int goods);
    virtual QString replaceGoods(int key, int goods);
    virtual QString editLine(int key, const QString& field, double value);
    // Lines were written under lineTargetId() by other means (a multiple
    // choice taken over): the working copy counts as changed, and a posted
    // document with direct lines as changed and no longer current. A kind
    // may price them by its own rules (the sale's discount covers them).
    virtual void linesTakenOver();
    // The rows of a multiple choice's selection `code` become lines in one
    // transaction: each row's columns from `expressions` over the selection
    // row (alias T1, e.g. "T1.id_element"), besides the document's ID and the
    // working copy's marks, which the record adds. The selection is emptied
    // with it; the lines taken over as by linesTakenOver(). The count taken.
    int takeSelection(int code, const QStringList& columns, const QStringList& expressions);
    // Lines written straight into the tables are about to change (or what
    // hangs on them: a production order's materials): a posted document is
    // unposted first through the guarded entry, so that its register rows
    // never stop matching its lines, and counts as changed (its save offers
    // to post it again). False when the unposting was refused: `message`
    // says why (empty when the user declined a question), nothing changed.
    bool unpostForLineChange(QString& message);
    // A made product (a production-order line) as a new line, where the kind
    // takes made products; "" when done, else the refusal.
    virtual QString addProduct(int orderLine) { return {}; }
    // The values of one line; nullopt when the key is not one of its lines.
    std::optional<QSqlRecord> line(int key) const;
    LineTotals totals() const { return totals(nullptr); }
    // Their read as the record would make it now, as a handle to send ahead
    // (none for a document without priced lines); the totals taken from it
    // when `sent` is that read, else read now.
    db::Read totalsRead() const;
    LineTotals totals(db::Read* sent) const;
    // What the document asks to be paid: the lines' sum, and their VAT where
    // it is counted on top of the prices (the total under the grid, the
    // payment proposed, the debt its posting writes).
    double payable() const;
    // Stored lines removed from the working copy, deleted at the next save.
    const QList<int>& deletedLines() const { return m_deleted; }

    // ---- actions ----
    // Why a save would be refused ("" when it would not): the ban date by
    // day, the number and the required references, the kind's own checks.
    QString checkSave() const;
    // Saves header and lines in one transaction. A posted document is
    // unposted first (after every check), and then offers re-posting. A user
    // without the kind's right to create (a new document) or to edit (a
    // stored one) is refused with the right named, and nothing is written.
    SaveOutcome save();
    // Saves this new document with `lines` given all at once, where no window
    // edits it (the import of documents), after any lines entered one by one.
    // Each line's numbers are checked as addLine checks them, and every line,
    // once stored, as a save checks lines (goods or made products that exist,
    // quantities, numbers the engine takes). The header, the lines (straight
    // into the line table, one statement prepared once) and the totals summed
    // from the stored lines are one transaction: a refusal or a failure writes
    // nothing. No working copy is built: the record then reads the stored
    // lines, and load() opens the document for editing.
    SaveOutcome saveWithLines(const std::vector<db::ColumnValues>& lines);
    // Posts a stored document through the guarded entry, its questions met
    // as `policy` says (asked, by default); the posted flag follows the
    // result.
    PostOutcome post(const OrderPolicy& policy = {});
    // Dates the unposted document at this moment, then saves and posts it as
    // one unit under the write lock: no other program posts between the save
    // and the posting, so the guarded entry's questions come only when a
    // document is really dated later (or waits to be posted again). What the
    // policy answers unasked is met in the same unit; a question it leaves to
    // the user is asked as post() asks it, the save being in already. `saved`
    // is the save's outcome; a refused or failed save posts nothing.
    PostOutcome saveAndPostNow(SaveOutcome& saved, const OrderPolicy& policy = {});
    // Stores a copy of the stored document `sourceId` of the kind as a new
    // document, as the journal copies one: the next number, dated now,
    // created by and belonging to the current user, every other header value
    // as the source holds it, its posted and current flags included (the
    // values are the source's, not an edit: neither checked nor derived
    // again); no lines. One unit with its event-log line. The record then
    // holds the copy. Returns its ID; 0 when the source is gone. A user
    // without the right to create documents of the kind gets a db::DbError
    // naming the right, and nothing is written.
    int saveCopyOf(int sourceId);
    // The window closes: the closing is logged and the lock released.
    void close();
    // Whether the document may be printed now (the kind's print gate);
    // "" when it may, else the message.
    QString printRefusal() const;

    // The temporary IDs are drawn from this source (0 <= r < 1); tests make
    // it predictable. Returns the previous source.
    using RandomSource = std::function<double()>;
    static RandomSource setRandomSource(RandomSource source);

    // The text of the event log's lines: "<text>" + number + " от " + date + word.
    QString logText(const QString& text, const QString& word) const;

protected:
    // ---- what a kind adds ----
    // After the table's defaults of a new document.
    virtual void newDefaults() {}
    // After the header row of a stored document was read.
    virtual void loaded(const QSqlRecord& row) {}
    // The kind's own reason to open a stored document read-only (asked after
    // the common rules, before the lock); None: no reason.
    virtual ReadOnlyReason kindBlock() const { return ReadOnlyReason::None; }
    // The kind's own reason to refuse a save; "" none.
    virtual QString validateKind() const { return {}; }
    // Why existing goods can be no line of this kind ("" when they can),
    // asked by the kind's line entry (picker, quick search, import).
    virtual QString goodsRefusal(int goods) const { return {}; }
    // Inside the save's transaction, before the header is written: the
    // header's values may still be changed (the receipt's batch number).
    virtual void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) {}
    // Columns of the working copy that are not stored (the receipt's planned
    // price) and the expressions that fill them when the working copy is
    // built from the stored lines (alias L), with their parameters.
    virtual void workingCopyColumns(QStringList& columns, QStringList& values, db::ParamList& params) const {}
    // After the working copy was built from the stored lines (at loading,
    // and inside the save's transaction).
    virtual void workingCopyFilled() {}
    // The text of the save's event-log line.
    virtual QString saveLogText(bool created) const;
    // Lines stored straight in the line table changed, inside the change's
    // own transaction: what the header keeps of its lines (a production
    // order's total) is written with them, not at a later save.
    virtual void directLinesChanged() {}

    // The typed quantity of the line `key`: below 0 refused
    // (doctext::kNegativeQuantity), else written; "" when written or when the
    // key is not one of its lines.
    QString setQuantity(int key, double kolvo);

    // The working rows of this document, for a kind's own statements.
    QString workWhere() const;

    // A working-copy line of goods the caller has just read inside the
    // transaction it holds open (a till's scan is one transaction from the
    // code looked up to the line written): checked as addLine() checks it,
    // except that its goods are not asked for again, and written without a
    // transaction of its own. Its key.
    int addFoundLine(const db::ColumnValues& values);

private:
    // Why posting is not tried now (a kind that does not post, a read-only
    // document, no right; `stored`: a new one too), nullopt when it may be.
    std::optional<PostOutcome> postRefusal(bool stored) const;
    // The posted flag follows the engine's result.
    PostOutcome posted(bool ok, const QString& message);
    int drawTempId() const;
    int freeTempId(int candidate) const;
    bool workRowsExist(int id) const;
    void rebuildWorkingCopy();
    void dropWorkingCopy();
    bool takeLock();
    void releaseLock();
    void checkLineValues(const db::ColumnValues& values) const;
    void checkLineNumbers(const db::ColumnValues& values) const;
    // A new line into the working copy, inside the caller's transaction.
    int writeWorkLine(const db::ColumnValues& values);
    void changeDirectLines(const std::function<void()>& write);
    // What a save reads before it writes, each read stated once: a new
    // document's number and its header's ID, and the totals of its working
    // copy.
    struct SaveReads {
        std::optional<NewDocNumber> number;
        std::optional<db::NewRow> header;
        db::Read totals;
    };
    SaveReads saveReads() const;
    // The save; `callersUnit`: the unit of work of a caller's that fails
    // whole with the save (a payment's save and posting, under the write
    // lock): the save's reads go ahead with its checks, its end is joined to
    // that unit, a database failure is thrown to the caller, and the working
    // copy is left for the caller to build again.
    SaveOutcome save(const db::Transaction* callersUnit);
    SaveOutcome write(bool unposted, SaveReads& reads, const db::Transaction* callersUnit = nullptr);
    QString totalsSql() const;
    // The statement load() reads the header with; `nameColumns` gets the
    // columns whose names follow the header's own.
    QString loadSql(QStringList& nameColumns) const;
    db::Read loadRead(int id, QStringList& nameColumns) const;
    // `totals`: their read sent ahead, when it was.
    void completeHeader(QVariantMap& header, const QDateTime& date, bool created, db::Read* totals = nullptr);
    // `rebuild`: the working copy built again from the stored lines.
    void writeLines(int fromId, int id, bool created, bool rebuild);
    QString storeLinesAtOnce(int id);

    const DocSpec& m_spec;
    db::Connection& m_c;
    int m_id = 0;
    int m_number = 0;
    QDateTime m_date;
    int m_userId = 0;
    bool m_posted = false;
    bool m_actual = false;
    bool m_needsRepost = false;
    bool m_changed = false;
    bool m_ownLines = false;       // this new document wrote lines under its temporary ID
    bool m_copying = false;        // saveCopyOf is writing the source's values as they stand
    bool m_datedAtPayment = false; // saveAndPostNow dated it under the write lock: its first save keeps that
    // The lines saveWithLines is storing; afterwards the record reads the
    // stored lines (it keeps no working copy).
    const std::vector<db::ColumnValues>* m_linesAtOnce = nullptr;
    bool m_storedLinesOnly = false;
    int m_vatMode = 0;
    ReadOnlyReason m_reason = ReadOnlyReason::None;
    QVariantMap m_values;
    QMap<QString, QString> m_refNames;
    // While a load hands the row to the kind: the till the header names and
    // its name, read with it.
    std::optional<std::pair<int, QString>> m_cashDeskRead;
    // While the header is completed for a write: the totals it was given.
    std::optional<LineTotals> m_writingTotals;
    QList<int> m_deleted;
    RecordLock m_lock;
};

} // namespace lv
