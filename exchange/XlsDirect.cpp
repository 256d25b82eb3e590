/*
 * Reads .xls workbooks through the FreeXL library, giving either the sheet names or one sheet as a
 * table of texts. Both functions build a Workbook, which checks the file and closes the FreeXL
 * handle on every way out. A sheet's cells pass through cellText, and an empty text counts as an
 * unused cell. Detected failures are thrown as SheetError with a text for the user, so no partial
 * result is returned.
 */
#include "exchange/XlsDirect.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace lv::exchange {

namespace {

QString readFailedText(const QString& path) {
    return QStringLiteral("Файл не является книгой Excel (.xls) или поврежден:\r%1")
        .arg(QDir::toNativeSeparators(path));
}

// One open workbook, closed when it goes out of scope.
class Workbook {
public:
    Workbook(const QString& path, const SheetLimits& limits) : m_holder{&m_handle} {
        const QFileInfo fi(path);
        if (!fi.isFile() || !fi.isReadable())
            throw SheetError(QStringLiteral("Не удалось открыть файл:\r%1").arg(QDir::toNativeSeparators(path)));
        // Checked before FreeXL reads the file; a size equal to the limit still passes.
        if (fi.size() > limits.maxFileBytes)
            throw SheetError(tooLargeText(limits));
        // A failed open may still hand back what it built so far, for
        // closing (the destructor does).
        if (freexl_open(QFile::encodeName(path).constData(), &m_handle) != FREEXL_OK)
            throw SheetError(readFailedText(path));
        unsigned int password = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED)
            throw SheetError(QStringLiteral("Книга защищена паролем:\r%1").arg(QDir::toNativeSeparators(path)));
        unsigned int sheets = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
            throw SheetError(readFailedText(path));
        // FreeXL takes sheet indexes as unsigned short; with at most 65535 sheets the last index
        // is 65534 and fits.
        m_sheets = static_cast<int>(std::min(sheets, 65535u));
        m_path = path;
    }
    // A copied holder would close the same handle a second time.
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const void* handle() const { return m_handle; }
    int sheetCount() const { return m_sheets; }
    const QString& path() const { return m_path; }

private:
    // Closes the handle also when the constructor throws after the open.
    struct Holder {
        // Points to the member, not to its value, because the handle is still null when the holder
        // is built. It stays null if a file check throws before the open.
        const void** handle;
        ~Holder() {
            if (*handle)
                freexl_close(*handle);
        }
    };
    const void* m_handle = nullptr;
    Holder m_holder;
    int m_sheets = 0;
    QString m_path;
};

QString cellText(const FreeXL_CellValue& v) {
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cellNumberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    case FREEXL_CELL_DATE: {
        // FreeXL delivers dates as text: "1999-12-31" becomes "31.12.1999", and text that does not
        // parse is kept as it is.
        const QDate d = QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString::fromLatin1(v.value.text_value);
    }
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt =
            QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"))
                            : QString::fromLatin1(v.value.text_value);
    }
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromLatin1(v.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

QStringList readXlsSheetNamesHere(const QString& path, const SheetLimits& limits) {
    Workbook wb(path, limits);
    QStringList names;
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(wb.handle(), static_cast<unsigned short>(i), &name) != FREEXL_OK)
            throw SheetError(readFailedText(path));
        // A sheet without a name still adds an entry, so list positions equal sheet indexes.
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return names;
}

SheetTable readXlsSheetHere(const QString& path, int index, const SheetLimits& limits) {
    Workbook wb(path, limits);
    // Must precede the cast below, which would turn -1 into 65535. The message counts from 1.
    if (index < 0 || index >= wb.sheetCount())
        throw SheetError(QStringLiteral("В книге нет листа номер %1!").arg(index + 1));
    // The size and cell calls below work on the active sheet, so it is selected first.
    if (freexl_select_active_worksheet(wb.handle(), static_cast<unsigned short>(index)) != FREEXL_OK)
        throw SheetError(readFailedText(path));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(wb.handle(), &rows, &columns) != FREEXL_OK)
        throw SheetError(readFailedText(path));

    // The sheet's stated size may reach past its last used cell; the grid ends
    // at that cell.
    SheetTable t;
    // -1 means no used cell yet; a blank sheet ends with 0 rows and 0 columns.
    int lastRow = -1;
    int lastColumn = -1;
    std::vector<std::vector<QString>> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        std::vector<QString> row;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(wb.handle(), r, c, &v) != FREEXL_OK)
                throw SheetError(readFailedText(path));
            QString text = cellText(v);
            if (text.isEmpty())
                continue;
            // Limits the rectangle up to this cell, empty cells included: row index 9 and column
            // index 4 with lastColumn 7 count as 10 * 8 = 80.
            if (static_cast<qint64>(r + 1) * std::max<int>(lastColumn + 1, c + 1) > limits.maxCells)
                throw SheetError(tooManyCellsText(limits));
            // A row ends at its own last used cell, so rows may be shorter than t.columns.
            row.resize(static_cast<size_t>(c) + 1);
            row[c] = std::move(text);
            lastColumn = std::max<int>(lastColumn, c);
            lastRow = static_cast<int>(r);
        }
        // Empty rows are kept too, so positions match the sheet's rows; those after the last used
        // one are cut below.
        cells.push_back(std::move(row));
    }
    cells.resize(static_cast<size_t>(lastRow + 1));
    t.rows = std::move(cells);
    t.columns = lastColumn + 1;
    return t;
}

} // namespace lv::exchange
