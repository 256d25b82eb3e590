/*
 * Turns an ".xlsx" workbook held in memory into its list of sheet names or the cell texts of one
 * sheet. Archive opens the zip, and a PartReader streams one XML part at a time out of it, so the
 * Archive must outlive its readers. For a sheet, the workbook part gives the sheet's location and
 * date system; the shared strings and date styles are loaded next, since cells refer to both by
 * number. Then the sheet is walked cell by cell, with cellText making the text and the table
 * growing only for cells that have some. Broken input and exceeded limits leave through
 * SheetError.
 */
#include "exchange/XlsxSheet.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <map>
#include <memory>

namespace lv::exchange {

namespace {

// The highest row number accepted, counted from 1; it also keeps row arithmetic well inside int.
constexpr int kMaxRows = 1048576;

QString brokenText() {
    return QStringLiteral("Файл не является книгой Excel (.xlsx) или поврежден!");
}

// The workbook's zip archive over bytes held in memory.
class Archive {
public:
    // Keeps its own QByteArray because libzip reads from the buffer for as long as the archive is
    // open; the 0 passed on tells libzip not to free it.
    explicit Archive(const QByteArray& bytes) : m_bytes(bytes) {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src =
            zip_source_buffer_create(m_bytes.constData(), static_cast<zip_uint64_t>(m_bytes.size()), 0, &err);
        if (!src) {
            zip_error_fini(&err);
            throw SheetError(brokenText());
        }
        // On success the archive takes over the source, and zip_discard releases both. On failure
        // the source still belongs to the caller, hence the zip_source_free below.
        m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
        zip_error_fini(&err);
        if (!m_zip) {
            zip_source_free(src);
            throw SheetError(brokenText());
        }
    }
    // Discarding closes the archive without trying to write anything back.
    ~Archive() {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Lets callers treat a part as optional, while PartReader throws when its part is absent. Both
    // look names up without regard to case, so they agree on what exists.
    bool has(const QString& name) const {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    zip_t* zip() const { return m_zip; }

private:
    QByteArray m_bytes; // the archive reads from it until it is discarded
    zip_t* m_zip = nullptr;
};

// One XML part of the archive, unpacked piece by piece as the parser asks for
// more, so that a part is never held whole and a part that unpacks beyond the
// limit is refused when it gets there.
class PartReader {
public:
    PartReader(const Archive& a, const QString& name, const SheetLimits& limits) : m_limit(limits.maxPartBytes) {
        const zip_int64_t idx = zip_name_locate(a.zip(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0)
            throw SheetError(brokenText());
        m_file = zip_fopen_index(a.zip(), static_cast<zip_uint64_t>(idx), 0);
        if (!m_file)
            throw SheetError(brokenText());
    }
    ~PartReader() {
        if (m_file)
            zip_fclose(m_file);
    }
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    // The next token; EndDocument at the end. A broken part throws.
    QXmlStreamReader::TokenType next() {
        while (true) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t != QXmlStreamReader::Invalid)
                return t;
            // Running out of data is the one error that can be mended, by feeding more. At the end
            // of the part the same error means that the XML is cut off, so it is final.
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_eof)
                throw SheetError(brokenText());
            feed();
        }
    }
    QXmlStreamReader& xml() { return m_xml; }

    // The text of the current element, skipping nested elements' markup.
    QString elementText() {
        QString out;
        // Starts at 1 for the element whose start tag has just been read. Its end tag is consumed
        // here as well, so a caller that counts depth must not count this element.
        int depth = 1;
        while (depth > 0) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                out += m_xml.text();
                break;
            case QXmlStreamReader::EndDocument:
                // A guard against looping on after the document has ended with the element still
                // open.
                throw SheetError(brokenText());
            default:
                break;
            }
        }
        return out;
    }

    // Skips the rest of the current element.
    void skipElement() {
        // Same contract as elementText: call it right after a start tag, and it returns with the
        // matching end tag already consumed.
        int depth = 1;
        while (depth > 0) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement)
                ++depth;
            else if (t == QXmlStreamReader::EndElement)
                --depth;
            else if (t == QXmlStreamReader::EndDocument)
                throw SheetError(brokenText());
        }
    }

private:
    void feed() {
        char buf[65536];
        const zip_int64_t n = zip_fread(m_file, buf, sizeof buf);
        if (n < 0)
            throw SheetError(brokenText());
        // Only marks the end; next() then asks the parser once more and throws if it still wants
        // data.
        if (n == 0) {
            m_eof = true;
            return;
        }
        // Counts unpacked bytes, so a small archive that expands enormously is stopped by what it
        // yields, before the parser gets the piece that goes over the limit.
        m_total += n;
        if (m_total > m_limit)
            throw SheetError(QStringLiteral("Часть книги слишком велика для импорта!"));
        m_xml.addData(QByteArray(buf, static_cast<qsizetype>(n)));
    }

    zip_file_t* m_file = nullptr;
    QXmlStreamReader m_xml;
    qint64 m_total = 0;
    qint64 m_limit;
    bool m_eof = false;
};

struct SheetRef {
    QString name;
    QString part; // path inside the archive
};

// Relationship targets are relative to the "xl" folder unless they start with a slash. Both
// "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" become "xl/worksheets/sheet1.xml", the
// form zip names take, without a leading slash.
QString resolveTarget(const QString& target) {
    QString t = target;
    if (t.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(t.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + t);
}

// Returns the sheets in workbook order, which is what a sheet index refers to. The relationships
// are read first, because a sheet entry names its part only through an ID. *date1904 is written
// only if the workbook has a workbookPr element, so the caller must set it beforehand.
std::vector<SheetRef> readSheets(const Archive& a, const SheetLimits& limits, bool* date1904) {
    if (!a.has(QStringLiteral("xl/workbook.xml")))
        throw SheetError(brokenText());
    std::map<QString, QString> targets; // relationship ID -> part
    if (a.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        PartReader r(a, QStringLiteral("xl/_rels/workbook.xml.rels"), limits);
        for (auto t = r.next(); t != QXmlStreamReader::EndDocument; t = r.next())
            if (t == QXmlStreamReader::StartElement && r.xml().name() == QLatin1String("Relationship")) {
                const auto at = r.xml().attributes();
                targets[at.value(QLatin1String("Id")).toString()] =
                    resolveTarget(at.value(QLatin1String("Target")).toString());
            }
    }
    std::vector<SheetRef> sheets;
    PartReader r(a, QStringLiteral("xl/workbook.xml"), limits);
    for (auto t = r.next(); t != QXmlStreamReader::EndDocument; t = r.next()) {
        if (t != QXmlStreamReader::StartElement)
            continue;
        const auto at = r.xml().attributes();
        if (r.xml().name() == QLatin1String("workbookPr")) {
            const auto v = at.value(QLatin1String("date1904"));
            *date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (r.xml().name() == QLatin1String("sheet")) {
            SheetRef s;
            s.name = at.value(QLatin1String("name")).toString();
            QString rid;
            // The attribute is normally written "r:id", but the prefix is up to the file, so the
            // name is compared without it. "sheetId" is a different name and does not match.
            for (const QXmlStreamAttribute& x : at)
                if (x.name() == QLatin1String("id"))
                    rid = x.value().toString();
            const auto it = targets.find(rid);
            // Without a matching relationship the part is guessed from the position: the third
            // sheet listed becomes "xl/worksheets/sheet3.xml".
            s.part =
                it != targets.end() ? it->second : QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheets.size() + 1);
            sheets.push_back(s);
        }
    }
    return sheets;
}

// Cells refer to these strings by position, so each "si" element adds one entry, even an empty
// one. A workbook without the part gives an empty list, and a cell that then refers to a shared
// string is refused in cellText.
std::vector<QString> readSharedStrings(const Archive& a, const SheetLimits& limits) {
    std::vector<QString> out;
    if (!a.has(QStringLiteral("xl/sharedStrings.xml")))
        return out;
    PartReader r(a, QStringLiteral("xl/sharedStrings.xml"), limits);
    for (auto t = r.next(); t != QXmlStreamReader::EndDocument; t = r.next()) {
        if (t != QXmlStreamReader::StartElement || r.xml().name() != QLatin1String("si"))
            continue;
        // The string is its own text or the text of its runs; phonetic
        // readings (rPh) are not part of it.
        QString s;
        // Tracks the nesting inside one "si". Text and phonetic elements are consumed whole by
        // their helpers, so only wrappers such as a run raise the depth.
        int depth = 1;
        while (depth > 0) {
            const auto u = r.next();
            if (u == QXmlStreamReader::StartElement) {
                if (r.xml().name() == QLatin1String("t"))
                    s += r.elementText();
                else if (r.xml().name() == QLatin1String("rPh"))
                    r.skipElement();
                else
                    ++depth;
            } else if (u == QXmlStreamReader::EndElement) {
                --depth;
            } else if (u == QXmlStreamReader::EndDocument) {
                throw SheetError(brokenText());
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Whether a number format shows a date: a built-in date format, or a format
// of its own with day, month or year placeholders outside quotes and brackets.
bool isDateFormat(int id, const QString& code) {
    // Built-in formats are known by number alone and usually have no code in the file, so the code
    // is not looked at for them.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        // Only d and y decide; m alone does not, as it also stands for minutes. "[Red]0.00" is no
        // date, because its d lies in brackets, while "[$-419]dd.mm.yyyy" is one from its first d
        // after the bracket. A backslash makes the next character literal, so that one is stepped
        // over.
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('['))
            bracket = true;
        else if (c == QLatin1Char(']'))
            bracket = false;
        else if (!bracket && QStringLiteral("dDyY").contains(c))
            return true;
    }
    return false;
}

// For every cell style (the "s" attribute of a cell), whether it shows a date.
std::vector<bool> readDateStyles(const Archive& a, const SheetLimits& limits) {
    // The position in this list is the style number that cells carry, so each "xf" of cellXfs must
    // add exactly one entry, date or not.
    std::vector<bool> out;
    if (!a.has(QStringLiteral("xl/styles.xml")))
        return out;
    QHash<int, QString> formats;
    PartReader r(a, QStringLiteral("xl/styles.xml"), limits);
    // Other style lists in this part also hold "xf" elements; counting those would shift the
    // numbering.
    bool inCellXfs = false;
    for (auto t = r.next(); t != QXmlStreamReader::EndDocument; t = r.next()) {
        if (t == QXmlStreamReader::StartElement) {
            const auto at = r.xml().attributes();
            if (r.xml().name() == QLatin1String("numFmt"))
                formats.insert(at.value(QLatin1String("numFmtId")).toInt(),
                               at.value(QLatin1String("formatCode")).toString());
            else if (r.xml().name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && r.xml().name() == QLatin1String("xf")) {
                // Format codes stand before cellXfs in the part, so they are already collected
                // here. An ID without a code gives an empty string, and then the built-in ranges
                // alone decide.
                const int id = at.value(QLatin1String("numFmtId")).toInt();
                out.push_back(isDateFormat(id, formats.value(id)));
            }
        } else if (t == QXmlStreamReader::EndElement && r.xml().name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// "BC12" -> column 54, row 11 (both from 0); false when it is no reference.
bool parseRef(QStringView ref, int* column, int* row) {
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters are digits of base 26 running from 1 to 26: B gives 2, then C gives 2 * 26 + 3 =
        // 55, which is column 54 from 0. The bound below stops a long run of letters before the
        // number can overflow.
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > 1'000'000)
            return false;
        ++i;
    }
    // A reference needs both letters and something after them; "12" and "BC" are refused. The
    // outputs are left untouched on every refusal.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    *column = static_cast<int>(col - 1);
    *row = static_cast<int>(r - 1);
    return true;
}

QString serialDateText(double serial, bool date1904, bool withTime) {
    // Serials outside the calendar, up to 31.12.9999 in the 1900 system, are shown as plain
    // numbers. Testing for finite values first keeps the conversion to whole days below well
    // defined.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return cellNumberText(serial);
    double days = std::floor(serial);
    // The 1900 system counts a 29 February 1900 that never was.
    QDate base = date1904 ? QDate(1904, 1, 1) : (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const QDate d = base.addDays(static_cast<qint64>(days));
    // The fraction of the day in seconds: 45292.5 leaves 0.5, so 43200 seconds, and reads
    // "01.01.2024 12:00:00". A whole serial shows the date alone.
    const int secs = static_cast<int>(std::lround((serial - days) * 86400.0));
    if (!withTime || secs == 0 || secs >= 86400)
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    return d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
           QTime(0, 0).addSecs(secs).toString(QStringLiteral("H:mm:ss"));
}

// What one "c" element holds, gathered before it is interpreted, since the meaning of the value
// depends on the type and style.
struct CellInfo {
    QString type;
    int style = 0;
    QString value;   // <v>
    QString inline_; // <is>
    bool hasInline = false;
};

QString cellText(const CellInfo& c, const std::vector<QString>& shared, const std::vector<bool>& dateStyles,
                 bool date1904) {
    // The value is a position in the shared strings. One outside the list means the parts do not
    // fit together, so the workbook is refused rather than the cell left blank.
    if (c.type == QLatin1String("s")) {
        bool ok = false;
        const qint64 i = c.value.trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= static_cast<qint64>(shared.size()))
            throw SheetError(brokenText());
        return shared[static_cast<size_t>(i)];
    }
    if (c.type == QLatin1String("inlineStr"))
        return c.inline_;
    // Formula results that are text, and error marks such as "#N/A", are stored as they are shown.
    if (c.type == QLatin1String("str") || c.type == QLatin1String("e"))
        return c.value;
    if (c.type == QLatin1String("b"))
        return c.value.trimmed() == QLatin1String("1") ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    if (c.type == QLatin1String("d")) {
        const QDateTime dt = QDateTime::fromString(c.value.trimmed(), Qt::ISODate);
        return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy")) : c.value;
    }
    // From here on the cell is a number or has no known type. An empty one yields an empty string,
    // which the caller takes as no cell at all.
    if (c.value.isEmpty())
        return c.hasInline ? c.inline_ : QString();
    bool ok = false;
    const double v = c.value.trimmed().toDouble(&ok);
    // Text that is not a number is passed on as it stands, so nothing the file holds is lost.
    if (!ok)
        return c.value;
    // The style number comes from the file, so it is checked against the list; an unknown style
    // simply means a plain number.
    if (c.style >= 0 && c.style < static_cast<int>(dateStyles.size()) && dateStyles[static_cast<size_t>(c.style)])
        return serialDateText(v, date1904, true);
    return cellNumberText(v);
}

QByteArray readFileBytes(const QString& path, const SheetLimits& limits) {
    const QFileInfo fi(path);
    // Tested before opening, so that an oversized file is never loaded into memory.
    if (fi.isFile() && fi.size() > limits.maxFileBytes)
        throw SheetError(tooLargeText(limits));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(
            QStringLiteral("Не удалось открыть файл:\r%1\r%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    return f.readAll();
}

} // namespace

QStringList readXlsxSheetNames(const QByteArray& bytes, const SheetLimits& limits) {
    // Repeated here because callers may hand over bytes that did not come through readFileBytes.
    if (bytes.size() > limits.maxFileBytes)
        throw SheetError(tooLargeText(limits));
    Archive a(bytes);
    bool date1904 = false;
    QStringList names;
    for (const SheetRef& s : readSheets(a, limits, &date1904))
        names << s.name;
    return names;
}

SheetTable readXlsxSheet(const QByteArray& bytes, int index, const SheetLimits& limits) {
    if (bytes.size() > limits.maxFileBytes)
        throw SheetError(tooLargeText(limits));
    Archive a(bytes);
    bool date1904 = false;
    const std::vector<SheetRef> sheets = readSheets(a, limits, &date1904);
    // The index counts from 0, the message from 1: index 3 in a book of three sheets reports sheet
    // 4.
    if (index < 0 || index >= static_cast<int>(sheets.size()))
        throw SheetError(QStringLiteral("В книге нет листа номер %1!").arg(index + 1));
    const std::vector<QString> shared = readSharedStrings(a, limits);
    const std::vector<bool> dateStyles = readDateStyles(a, limits);

    SheetTable t;
    // The last row that holds text, -1 while there is none.
    int lastRow = -1;
    PartReader r(a, sheets[static_cast<size_t>(index)].part, limits);
    // Position of the latest row and cell. Row and cell numbers may be left out of the file, and
    // then each follows on from the one before.
    int rowIndex = -1;
    int colIndex = -1;
    // Rows and cells count only inside sheetData; elements of the same name elsewhere in the part
    // are ignored.
    bool inData = false;
    for (auto tok = r.next(); tok != QXmlStreamReader::EndDocument; tok = r.next()) {
        if (tok == QXmlStreamReader::EndElement && r.xml().name() == QLatin1String("sheetData"))
            inData = false;
        if (tok != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.xml().name();
        if (name == QLatin1String("sheetData")) {
            inData = true;
            continue;
        }
        if (!inData)
            continue;
        if (name == QLatin1String("row")) {
            const QStringView rr = r.xml().attributes().value(QLatin1String("r"));
            bool ok = false;
            const int given = rr.toInt(&ok);
            // A missing or out-of-range number means the next row. That step can pass the last
            // permitted row, which the test below catches.
            rowIndex = ok && given >= 1 && given <= kMaxRows ? given - 1 : rowIndex + 1;
            if (rowIndex >= kMaxRows)
                throw SheetError(tooManyCellsText(limits));
            colIndex = -1;
            continue;
        }
        if (name != QLatin1String("c"))
            continue;
        const auto at = r.xml().attributes();
        CellInfo c;
        c.type = at.value(QLatin1String("t")).toString();
        c.style = at.value(QLatin1String("s")).toInt();
        // The place that follows from the order, used when the cell has no reference. Starting a
        // row sets colIndex to -1, so its first such cell lands in column 0.
        int col = colIndex + 1;
        int row = std::max(rowIndex, 0);
        const QStringView ref = at.value(QLatin1String("r"));
        if (!ref.isEmpty() && !parseRef(ref, &col, &row))
            throw SheetError(brokenText());
        // Applies to empty cells too, as it comes before the text is known.
        if (col >= limits.maxColumns)
            throw SheetError(tooManyCellsText(limits));
        colIndex = col;
        // Keeps the counter level with cells whose reference lies further down than their row
        // element says, so that an unnumbered row after them does not fall on top of them.
        rowIndex = std::max(rowIndex, row);
        // The cell's own elements: its value and its inline string.
        int depth = 1;
        while (depth > 0) {
            const auto u = r.next();
            if (u == QXmlStreamReader::StartElement) {
                if (r.xml().name() == QLatin1String("v")) {
                    c.value = r.elementText();
                } else if (r.xml().name() == QLatin1String("is")) {
                    c.hasInline = true;
                    // Inline strings are built like shared ones: text pieces are joined and
                    // phonetic readings left out.
                    int d2 = 1;
                    while (d2 > 0) {
                        const auto w = r.next();
                        if (w == QXmlStreamReader::StartElement) {
                            if (r.xml().name() == QLatin1String("t"))
                                c.inline_ += r.elementText();
                            else if (r.xml().name() == QLatin1String("rPh"))
                                r.skipElement();
                            else
                                ++d2;
                        } else if (w == QXmlStreamReader::EndElement) {
                            --d2;
                        } else if (w == QXmlStreamReader::EndDocument) {
                            throw SheetError(brokenText());
                        }
                    }
                } else {
                    // Anything else in the cell is passed over, formulas included, so the table
                    // shows the result stored in the file and nothing is calculated.
                    r.skipElement();
                }
            } else if (u == QXmlStreamReader::EndElement) {
                --depth;
            } else if (u == QXmlStreamReader::EndDocument) {
                throw SheetError(brokenText());
            }
        }
        QString text = cellText(c, shared, dateStyles, date1904);
        // Empty cells, which often carry only formatting, neither widen nor lengthen the table,
        // though they have already moved colIndex on.
        if (text.isEmpty())
            continue;
        const int width = std::max(t.columns, col + 1);
        // The limit covers the whole rectangle, not the filled cells: a single text in row 1000,
        // column 10 counts as 10000. It must be tested before the resizing below, or one far-off
        // reference could claim the memory first.
        if (static_cast<qint64>(std::max(lastRow, row) + 1) * width > limits.maxCells)
            throw SheetError(tooManyCellsText(limits));
        if (row >= static_cast<int>(t.rows.size()))
            t.rows.resize(static_cast<size_t>(row) + 1);
        std::vector<QString>& cells = t.rows[static_cast<size_t>(row)];
        // Each row grows only as far as its own last text, so rows may be shorter than t.columns.
        if (col >= static_cast<int>(cells.size()))
            cells.resize(static_cast<size_t>(col) + 1);
        cells[static_cast<size_t>(col)] = std::move(text);
        t.columns = width;
        lastRow = std::max(lastRow, row);
    }
    // With no text in the sheet lastRow is still -1, and the table has no rows.
    t.rows.resize(static_cast<size_t>(lastRow + 1));
    return t;
}

QStringList readXlsxSheetNames(const QString& path, const SheetLimits& limits) {
    return readXlsxSheetNames(readFileBytes(path, limits), limits);
}

SheetTable readXlsxSheet(const QString& path, int index, const SheetLimits& limits) {
    return readXlsxSheet(readFileBytes(path, limits), index, limits);
}

} // namespace lv::exchange
