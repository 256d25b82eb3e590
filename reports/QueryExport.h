#pragma once

#include "core/work/WorkJob.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace lv::reports {

// Kinds of export of the query result, by their place in the "Экспорт" menu.
enum ExportType : int { ExportExcel = 0, ExportWord = 1, ExportHtml = 2, ExportText = 3 };

// ".xlsx", ".odt", ".htm", ".txt".
QString exportExtension(int type);

// The rows to export with their column captions; the rows stay with their
// owner, which must not change them while the export runs.
struct ExportTable {
    QString title;
    QStringList captions;
    const std::vector<std::vector<QVariant>>* rows = nullptr;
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

    int m_type;
    QString m_path;
    ExportTable m_table;
};

} // namespace lv::reports
