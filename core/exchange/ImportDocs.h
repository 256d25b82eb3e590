#pragma once

#include "core/db/Database.h"
#include "core/work/WorkJob.h"

#include <QString>

#include <functional>

namespace lv::exchange {

// What an import run did: errors counted one per failed document header or
// line, per reference that could not be stored, per group that could not be
// made; every exchange line met counts as a line, stored or not.
struct ImportResult {
    int errors = 0;
    int lines = 0;
    int receipts = 0; // documents stored
    int sales = 0;
    bool stopped = false; // a reference could not be stored: the run ended there
    QString firstError;   // the reason of the first error, as the user reads it
};

// Where the import shows how far it is: a stage caption with its number of
// documents, then the documents stored so far in the stage.
struct ImportProgress {
    std::function<void(const QString& caption, int size)> stage;
    std::function<void(int position)> position;
};

// Turns every receipt of an exchange file, then every sale, into a new
// unposted document of the database on `base`, written by the document
// record: a new number, now, the current user, the user's price types, a
// new batch for a receipt (dated at the day the file's document has), the
// references mapped by name. Each document is one transaction with the
// references made for it: a document whose header or any line cannot be
// stored is not stored at all, its failures are counted, and the run goes
// on with the next one. Nothing is written to the file.
ImportResult importDocuments(db::Connection& file, db::Connection& base, const ImportProgress& progress = {});

// "Загрузка завершена!\rОшибок: N\rВыгружено строк: M", and the first
// error's reason when there was one.
QString importSummary(const ImportResult& r);

// The import on a worker thread: opens the exchange file read-only (a file
// that is no exchange file, damaged or incomplete counts one error with its
// message and imports nothing) and imports it through the thread's own
// connection to the database.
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
