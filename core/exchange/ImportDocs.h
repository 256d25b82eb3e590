#pragma once

#include "core/db/Database.h"
#include "core/work/WorkJob.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lv::exchange {

// What an import run did: errors counted one per document that was not
// stored (a header, a line or a reference it needs refused, no lines at all),
// per reference that could not be stored, per group that could not be made;
// every exchange line met counts as a line, stored or not.
struct ImportResult {
    int errors = 0;
    int lines = 0;
    int receipts = 0; // documents stored
    int sales = 0;
    int already = 0;      // documents of the file an earlier import stored: not stored again
    bool stopped = false; // a reference could not be stored: the run ended there
    bool refused = false; // the file was not loaded at all (not an exchange file, damaged)
    QString firstError;   // the reason of the first error, as the user reads it
    QStringList problems; // each document not stored, with its reason, in the file's order
    QStringList cleaned;  // rows and documents stored with a text cut to its column or cleaned
};

// Where the import shows how far it is: a stage caption with its number of
// documents, then the documents stored so far in the stage.
struct ImportProgress {
    std::function<void(const QString& caption, int size)> stage;
    std::function<void(int position)> position;
    // Documents that share one transaction at the most (each one whole or
    // not at all within it); a group also ends after half a second.
    int groupDocuments = 200;
};

// Turns every receipt of an exchange file, then every sale, into a new
// unposted document of the database on `base`, written by the document
// record: a new number, now, the current user, the user's price types, a
// new batch for a receipt (dated at the day the file's document has), the
// references mapped by name. The file's values pass the checks the windows
// make: a document with a number no window takes, a reference row without a
// name, or no lines is not stored and is named with its reason; texts are
// cut to their columns and cleaned of control characters. Each document is
// one savepoint with the references made for it and the record of where it
// came from (the file's `checksum` and its place in the file), and documents
// share transactions (ImportProgress::groupDocuments): a document an
// earlier import of the same file stored is not stored again, so that a file
// imported twice, or again after an import that was killed, never doubles a
// document. Nothing is written to the file. The user's rights to create
// receipts, sales and goods are asked for each.
ImportResult importDocuments(db::Connection& file, const QString& checksum, db::Connection& base,
                             const ImportProgress& progress = {});

// When documents of the file with this checksum were last stored by an
// import, as far as any of them is still there; nullopt when none is.
std::optional<QDateTime> loadedBefore(const QString& checksum, db::Connection& base = db::current());
// "Этот файл уже загружен <дата>. Загрузить еще раз?"
QString loadedBeforeQuestion(const QDateTime& when);

// "Загрузка завершена!\rОшибок: N\rВыгружено строк: M", then what else the
// run has to say: documents loaded before, texts cut or cleaned, the
// documents not stored with their reasons. A file refused whole: "Файл не
// загружен!" and why.
QString importSummary(const ImportResult& r);

// The import on a worker thread: opens the exchange file read-only (a file
// that is no exchange file, damaged or incomplete is refused with one error
// and its message, and imports nothing) and imports it through the thread's
// own connection to the database.
class ImportDocsJob final : public WorkJob {
public:
    explicit ImportDocsJob(QString path) : m_path(std::move(path)) {}
    void execute(WorkReporter& reporter) override;
    const ImportResult& result() const { return m_result; }

private:
    QString m_path;
    ImportResult m_result;
};

} // namespace lv::exchange
