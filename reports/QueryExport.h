#pragma once

#include "core/work/WorkJob.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace lv::reports {

// Kinds of export of the query result, by their place in the "Экспорт" menu.
enum ExportType : int { ExportExcel = 0, ExportWord = 1, ExportHtml = 2, ExportText = 3 };

// ".xlsx", ".odt", ".htm", ".txt".
QString exportExtension(int type);

// Rows read one at a time for an export, on the export's own thread (a
// statement run again there, whatever the size of its result).
class ExportRowSource {
public:
    virtual ~ExportRowSource() = default;
    virtual QStringList captions() const = 0;
    // The next row; false after the last. Throws on a failure.
    virtual bool next(std::vector<QVariant>& row) = 0;
};

// The rows to export with their column captions: rows at hand (they stay
// with their owner, which must not change them while the export runs), or,
// when there are none, a source opened on the export's thread.
struct ExportTable {
    QString title;
    QStringList captions;
    const std::vector<std::vector<QVariant>>* rows = nullptr;
    std::function<std::unique_ptr<ExportRowSource>()> open;
};

// Writes a table into a file of one of the four kinds: a spreadsheet with
// numbers as numbers and dates as dates, a text document with a table, a web
// page, or text with tab separators (UTF-8). The file appears only once it is
// written whole: a failed or stopped export leaves an existing file as it was.
// Runs on a worker thread under the progress window; a failure ends the run
// as an error with its text as the last error.
class QueryExportJob final : public WorkJob {
public:
    QueryExportJob(int type, QString path, ExportTable table);
    void execute(WorkReporter& reporter) override;

    // "Exporting (%d%% finished)", as the progress window shows it.
    static QString progressText(int done, int total);

private:
    void writeExcel(WorkReporter& r, const QString& target);
    void writeWord(WorkReporter& r, QIODevice& out);
    void writeHtml(WorkReporter& r, QIODevice& out);
    void writeText(WorkReporter& r, QIODevice& out);
    // Reports every few hundred rows; false when the user asked to stop.
    bool step(WorkReporter& r, int row);
    // The next row to write, from the rows at hand or the source; false
    // after the last.
    bool nextRow(std::vector<QVariant>& row);
    // The number of rows when known in advance; -1 for a source.
    int total() const;

    int m_type;
    QString m_path;
    ExportTable m_table;
    std::unique_ptr<ExportRowSource> m_source;
    size_t m_next = 0;
};

} // namespace lv::reports
