#pragma once

#include "core/app/UserRights.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace lv {

// ---------------------------------------------------------------------------
// What one kind of document is, told once as data: its working-copy table
// (its header and line tables are the kind's own, core/kinds), the columns
// its save moves, its header references with their defaults, its rules
// (time of day, rights, read-only, posting, printing) and its texts. The
// document record (DocumentRecord) and the window base run every kind from
// its entry; a kind's own window or record adds only what no entry can say.

// Where a document's lines live while it is edited.
enum class LineStore {
    WorkingCopy, // in the working-copy table under the document's ID (or a temporary one), moved on save
    Direct,      // straight in the line table; a new document is saved before its first line
    None,        // no lines: the header is the document
};

// What "Провести" does with a document that holds unsaved changes or was
// never saved.
enum class UnsavedPosting {
    SaveFirst, // saves it, then posts
    Refuse,    // "Сохраните документ перед проведением!"
};

// What a save that had to unpost a posted document does afterwards.
enum class RepostAfterSave {
    Ask,    // "Документ изменен. Перепровести?"
    Always, // posts it again at once
};

// When the document may be printed.
enum class PrintGate {
    Always,
    PostedOrAllowed, // posted, or the user may print unposted documents (user default 17)
    PostedOnly,
    SavedOnly, // "Сохраните документ перед печатью!" while changed
};

// A header field chosen from a reference book: the column, the window's
// control and its caption, the picker's reference-book kind, the user default
// a new document takes, and whether a save needs it.
struct RefField {
    QString column;      // "id_kontra"
    QString control;     // "leKA"
    QString caption;     // "Контрагент:"
    int refKind = 0;     // reference-book kind of the picker
    int defaultCode = 0; // tDefOptions code of a new document's value; 0 none
    bool required = false;
};

struct DocSpec {
    int kind = 0;
    QString name; // the window's caption: "Поступление ТМЦ"

    QString workTable; // "tTabPrichodTMP"; empty unless LineStore::WorkingCopy
    LineStore lines = LineStore::WorkingCopy;
    // Line columns moved between the working copy and the line table (id_doc
    // besides). Columns of the working copy not listed (the receipt's planned
    // price) stay in the working copy.
    QStringList lineColumns;
    // The lines name made products (production-order lines, id_prod), not
    // goods: they are added from the list of made products only.
    bool madeProductLines = false;

    std::vector<RefField> refs;
    // Priced documents: summadoc and ndsSummaDoc are the sums of the lines at
    // every save, and the header has a price type and a VAT-inside flag.
    bool priced = false;
    int priceTypeDefault = 0; // user default code of a new document's price type

    // Time of day of a new document dated other than today; an invalid time
    // keeps the time entered.
    QTime backDatedTime = QTime(0, 0, 5);

    // Event log: "<text>" + number + " от " + date + " открыт" / " СОЗДАН" /
    // " сохранен" / " закрыт" under 100 / 300 / 300 / 200 + kind.
    QString logOpenText;
    QString logSaveText;
    QString logCloseText;
    bool logOpenClose = true;

    // Rights of the kind (create, read, edit, delete, post, unpost), tested
    // at opening (edit), saving (create or edit), posting and the unposting
    // before a save; nullptr: none.
    const TRights* rights = nullptr;
    // Program-wide edit permission of the kind (cleared for users above
    // level 1); nullptr: none.
    const bool* editPermission = nullptr;
    // Read-only for users above level 1 while application parameter 19 is 1
    // and the document lies before the day of the last movement.
    bool movementRule = true;

    bool unpostBeforeSave = true; // a posted document is unposted before its save
    RepostAfterSave repostAfterSave = RepostAfterSave::Ask;
    UnsavedPosting unsavedPosting = UnsavedPosting::SaveFirst;
    // On saving a stored document id_user becomes the current user (else it
    // keeps the user read with the document).
    bool saverBecomesUser = false;
    // The document lock is held while the document is open (else only while
    // a save runs: the till).
    bool lockWhileOpen = true;
    // A posted document opens read-only (the till edits only unposted sales).
    bool postedReadOnly = false;

    // A new document's caption says " (новый)".
    bool newMark = true;

    PrintGate printGate = PrintGate::Always;
    QString iniSection; // the window's section of "AplConf.ini"

    // The kind's tables ("tDocPrichod", "tTabPrichod"; no line table without
    // lines) and whether it is posted through the guarded entry: what the
    // posting engine knows of the kind too, so read from one place for both.
    QString headerTable() const { return GetDocTableName(kind); }
    QString lineTable() const { return GetDocTabTableName(kind); }
    bool posting() const { return isPostingKind(kind); }

    int logOpenCode() const { return action::opened(kind); }
    int logCloseCode() const { return action::closed(kind); }
    int logSaveCode() const { return action::saved(kind); }
    bool hasLines() const { return lines != LineStore::None; }
    const RefField* ref(const QString& column) const;
};

// The entry of a document kind (1..14) as the back office edits it; throws
// std::out_of_range for any other kind.
const DocSpec& docSpec(int kind);

// The till's sale: the sale's tables under the cash desk's rules (no time of
// day, no unposting, no rights, the lock only while saving, only the save
// logged).
const DocSpec& tillSaleSpec();

// The table a reference-book kind's names are read from ("tKontra" for
// counterparties); empty for kinds without one.
QString refTable(int refKind);

} // namespace lv
