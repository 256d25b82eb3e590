/*
 * Writes a table of rows to a file in one of four formats, pulling rows through nextRow and
 * reporting through step. execute opens the row source when no rows are at hand, then leaves the
 * spreadsheet to writeExcel with its own temporary file, or gives another writer a QSaveFile that
 * it commits itself. A writer that is stopped simply returns, while a failure is thrown. m_next is
 * not reset, so rows at hand are read through once per job.
 */
#include "reports/QueryExport.h"

#include "reports/QueryResult.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lv::reports {

namespace {

constexpr int kStep = 200;
// The sheet's limit with the caption row counted in, which leaves 1048575 rows for data.
constexpr int kExcelRows = 1048576;
// The longest text a cell takes, in characters; writeExcel cuts longer ones.
constexpr int kExcelText = 32767;

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

QString cannotWrite(const QString& path, const QString& why) {
    return QStringLiteral("Не удалось записать файл:\r%1\r%2").arg(QDir::toNativeSeparators(path), why);
}

// Goes by the stored type, so digits held as text are not a number. Infinity and NaN are refused
// too, as a sheet's number cell cannot hold them; they are written as text.
bool isNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

// A text of one line: tab separators and line breaks inside a cell would
// make new columns and rows.
QString oneLine(QString s) {
    // Replaced one for one, so a "\r\n" pair becomes two spaces.
    for (QChar& c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

} // namespace

QString exportExtension(int type) {
    switch (type) {
    case ExportExcel:
        return QStringLiteral(".xlsx");
    case ExportWord:
        return QStringLiteral(".odt");
    case ExportHtml:
        return QStringLiteral(".htm");
    // An unknown type counts as text both here and in execute, so the extension matches the
    // contents.
    default:
        return QStringLiteral(".txt");
    }
}

QueryExportJob::QueryExportJob(int type, QString path, ExportTable table)
    : m_type(type), m_path(std::move(path)), m_table(std::move(table)) {}

QString QueryExportJob::progressText(int done, int total) {
    // 2 of 3 rows give 66.7, shown as 67. A total of 0 counts as finished, which also avoids a
    // division by zero.
    const int percent = total > 0 ? static_cast<int>(std::lround(100.0 * done / total)) : 100;
    return QStringLiteral("Exporting (%1% finished)").arg(percent);
}

bool QueryExportJob::step(WorkReporter& r, int row) {
    // Rows 1 to 199 pass without a report, so a request to stop takes effect at the next multiple
    // of 200.
    if (row % kStep != 0)
        return true;
    const int all = total();
    return reportOrStop(r, row, all >= 0 ? progressText(row, all) : QStringLiteral("Exporting (%1 rows)").arg(row),
                        QString());
}

int QueryExportJob::total() const {
    return m_table.rows ? static_cast<int>(m_table.rows->size()) : -1;
}

bool QueryExportJob::nextRow(std::vector<QVariant>& row) {
    if (m_table.rows) {
        if (m_next >= m_table.rows->size())
            return false;
        // Copied, not moved: the rows belong to their owner, who goes on using them.
        row = (*m_table.rows)[m_next++];
        return true;
    }
    if (!m_source)
        return false;
    ++m_next;
    return m_source->next(row);
}

void QueryExportJob::execute(WorkReporter& reporter) {
    // Rows at hand take precedence over a source. The source is opened here and not in the
    // constructor, so that its statement runs on the export's thread; its captions replace those
    // passed in.
    if (!m_table.rows && m_table.open) {
        m_source = m_table.open();
        m_table.captions = m_source->captions();
    }
    // The -1 of a source becomes 0, as its number of rows is not known.
    reporter.setRange(std::max(total(), 0));
    if (m_type == ExportExcel) {
        writeExcel(reporter, m_path);
        return;
    }
    // QSaveFile collects the output in a temporary file; unless commit is reached, the target
    // stays as it was, also when a writer throws.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        fail(cannotWrite(m_path, out.errorString()));
    // The writers return nothing, so a changed error count is what tells an export broken off from
    // a whole one.
    const int errorsBefore = errors();
    if (m_type == ExportWord)
        writeWord(reporter, out);
    else if (m_type == ExportHtml)
        writeHtml(reporter, out);
    else
        writeText(reporter, out);
    if (errors() != errorsBefore) {
        out.cancelWriting();
        return;
    }
    // QSaveFile remembers a failed write and makes commit fail, which is how errors from the
    // unchecked writes of writeHtml and writeText come out.
    if (!out.commit())
        fail(cannotWrite(m_path, out.errorString()));
    reporter.report(static_cast<int>(m_next), progressText(1, 1), QString());
}

void QueryExportJob::writeExcel(WorkReporter& r, const QString& target) {
    const QString tooMany = QStringLiteral("В файл Excel помещается не более %1 строк!").arg(kExcelRows - 1);
    // A source gives -1 and passes here; its rows are checked against the limit as they arrive.
    if (static_cast<qint64>(total()) + 1 > kExcelRows)
        fail(tooMany);
    // Written beside the target under a name of its own, then put in its
    // place in one step.
    QTemporaryFile tmp(QFileInfo(target).absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    if (!tmp.open())
        fail(cannotWrite(target, tmp.errorString()));
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    // Closing keeps the file on disk, so its unique name stays taken while the library writes to
    // it by path. The destructor of tmp removes it if a stop or failure comes before the rename.
    tmp.close();

    lxw_workbook_options opt = {};
    // In this mode the library keeps only the current row in memory, so cells must be written row
    // by row downwards; an earlier row cannot be returned to.
    opt.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &opt);
    if (!wb)
        fail(cannotWrite(target, QString()));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");

    for (int c = 0; c < m_table.captions.size(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), m_table.captions.at(c).toUtf8().constData(), bold);
    bool stopped = false;
    std::vector<QVariant> values;
    size_t i = 0;
    for (; !stopped && nextRow(values); ++i) {
        // i counts from 0 and the captions take the first row: i = 1048574 fills the sheet's last
        // row, and the next one is refused.
        if (static_cast<qint64>(i) + 2 > kExcelRows) {
            // Closing also frees the workbook, so it has to come before the throw.
            workbook_close(wb);
            fail(tooMany);
        }
        const auto row = static_cast<lxw_row_t>(i + 1);
        for (size_t c = 0; c < values.size(); ++c) {
            const QVariant& v = values[c];
            const auto col = static_cast<lxw_col_t>(c);
            if (v.isNull())
                continue;
            if (isNumber(v)) {
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                continue;
            }
            // Dates arrive as text in the stored form. One at midnight gets the format without a
            // time, and fractions of a second are dropped.
            const QDateTime dt = storedDateTime(v);
            if (dt.isValid()) {
                lxw_datetime x = {dt.date().year(), dt.date().month(),  dt.date().day(),
                                  dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                worksheet_write_datetime(ws, row, col, &x, dt.time() == QTime(0, 0) ? date : dateTime);
                continue;
            }
            worksheet_write_string(ws, row, col, v.toString().left(kExcelText).toUtf8().constData(), nullptr);
        }
        stopped = !step(r, static_cast<int>(i + 1));
    }
    // Closed after a stop as well, since this frees the workbook; its error matters only for a
    // finished export.
    const lxw_error err = workbook_close(wb);
    if (stopped)
        return;
    if (err != LXW_NO_ERROR)
        fail(cannotWrite(target, QString::fromUtf8(lxw_strerror(err))));
    // Both names are in the same folder and so on one file system, which a rename needs.
    if (std::rename(tmpName.constData(), QFile::encodeName(target).constData()) != 0)
        fail(cannotWrite(target, QString::fromLocal8Bit(std::strerror(errno))));
    r.report(static_cast<int>(i), progressText(1, 1), QString());
}

void QueryExportJob::writeWord(WorkReporter& r, QIODevice& out) {
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat titleFormat;
    titleFormat.setFontWeight(QFont::Bold);
    cur.insertText(m_table.title, titleFormat);

    QTextTableFormat tf;
    tf.setBorder(0.5);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setHeaderRowCount(1);
    const int cols = static_cast<int>(m_table.captions.size());
    // A table needs at least one column, even when there are no captions.
    QTextTable* table = cur.insertTable(1, std::max(cols, 1), tf);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int c = 0; c < cols; ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(m_table.captions.at(c), bold);
    // A text document is made whole in memory before it is written: it
    // takes as many rows as the query window holds.
    std::vector<QVariant> values;
    for (int i = 0; nextRow(values); ++i) {
        if (i >= kMaxResultRows)
            fail(QStringLiteral("В документ помещается не более %1 строк: выгрузите результат в файл Excel, HTML "
                                "или текстовый.")
                     .arg(kMaxResultRows));
        table->appendRows(1);
        // Row 0 holds the captions, hence i + 1. Values beyond the captions are left out, and a
        // short row leaves its last cells empty.
        for (int c = 0; c < cols && c < static_cast<int>(values.size()); ++c)
            table->cellAt(i + 1, c).firstCursorPosition().insertText(resultCellText(values[size_t(c)]));
        if (!step(r, i + 1))
            return;
    }
    // The document's zip writer closes the device it writes to, which a
    // file that is put in place only when whole does not allow.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QTextDocumentWriter w(&buf, "odf");
    if (!w.write(&doc))
        fail(cannotWrite(m_path, QString()));
    if (out.write(buf.data()) != buf.data().size())
        fail(cannotWrite(m_path, out.errorString()));
}

void QueryExportJob::writeHtml(WorkReporter& r, QIODevice& out) {
    QString head = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                  "<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>")
                       .arg(m_table.title.toHtmlEscaped());
    for (const QString& c : m_table.captions)
        head += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    head += QStringLiteral("</tr>\n");
    out.write(head.toUtf8());
    std::vector<QVariant> values;
    for (int i = 0; nextRow(values); ++i) {
        QString line = QStringLiteral("<tr>");
        for (const QVariant& v : values) {
            line += isNumber(v) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            // Escaped after formatting, so markup inside a value shows as text and cannot break
            // the table.
            line += resultCellText(v).toHtmlEscaped() + QStringLiteral("</td>");
        }
        line += QStringLiteral("</tr>\n");
        out.write(line.toUtf8());
        if (!step(r, i + 1))
            return;
    }
    out.write("</table>\n</body></html>\n");
}

void QueryExportJob::writeText(WorkReporter& r, QIODevice& out) {
    QStringList head;
    for (const QString& c : m_table.captions)
        head << oneLine(c);
    out.write((head.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    std::vector<QVariant> values;
    for (int i = 0; nextRow(values); ++i) {
        QStringList cells;
        // A null becomes an empty text but still takes its place between the tabs, so later
        // columns do not shift.
        for (const QVariant& v : values)
            cells << oneLine(resultCellText(v));
        out.write((cells.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        if (!step(r, i + 1))
            return;
    }
}

} // namespace lv::reports
