#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

namespace lv::exchange {

// The cells read from an import file, row by row as the file holds them.
// Rows may be shorter than `columns` (the widest row); a missing cell reads as
// an empty text.
struct SheetTable {
    std::vector<std::vector<QString>> rows;
    int columns = 0;

    int rowCount() const { return static_cast<int>(rows.size()); }
    QString cell(int row, int column) const;
};

// Bounds that keep a hostile or broken file from taking the workstation's
// memory: a supplier's price list is far below each of them.
struct SheetLimits {
    qint64 maxFileBytes = 256LL * 1024 * 1024; // the file as stored
    qint64 maxPartBytes = 512LL * 1024 * 1024; // one unpacked part of a workbook
    qint64 maxCells = 4'000'000;               // rows × columns of the grid
    int maxColumns = 16384;                    // as wide as a spreadsheet program goes
};

// A file that cannot be read as asked: the text tells the user why, in the
// program's own words.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Texts of the refusals the readers share.
QString tooLargeText(const SheetLimits& limits);
QString tooManyCellsText(const SheetLimits& limits);

// Cell texts as the grid shows them: numbers with the decimal comma and
// without an exponent, dates in the short date form.
QString cellNumberText(double v);

} // namespace lv::exchange
