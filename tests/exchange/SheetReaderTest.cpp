// The import file readers: delimited text in its encodings, .xls through
// FreeXL, .xlsx written here with libxlsxwriter and read back, and the
// refusals of broken and oversized files.
#include "core/util/IniFile.h"
#include "exchange/SheetFile.h"
#include "exchange/TextSheet.h"
#include "exchange/XlsSheet.h"
#include "exchange/XlsWire.h"
#include "exchange/XlsxSheet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace lv;
using namespace lv::exchange;

namespace {

// Test files are looked up next to the test program and not in the working directory, so the tests
// can be started from anywhere.
QString dataFile(const char* name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/") + QString::fromLatin1(name);
}

// Makes the expected cells of a row from UTF-8 literals. Comparing with it checks the number of
// cells too, so a trailing empty cell has to be written out as "".
std::vector<QString> row(std::initializer_list<const char*> cells) {
    std::vector<QString> r;
    for (const char* c : cells)
        r.push_back(QString::fromUtf8(c));
    return r;
}

// Opening for writing truncates the file, so a test may write one path again and again. It is void
// because ASSERT_TRUE returns from the function on failure.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The word "tab" in any letter case and a single blank are recognised. The other texts tried here,
// two blanks, a comma and an empty field among them, give the semicolon.
TEST(TextSheet, SeparatorNamedByTheUsersText) {
    const std::vector<std::pair<QString, QChar>> cases = {{"tab", '\t'}, {"TAB", '\t'}, {"Tab", '\t'}, {" ", ' '},
                                                          {"  ", ';'},   {",", ';'},    {"", ';'},     {";", ';'}};
    for (const auto& [text, sep] : cases)
        EXPECT_EQ(separatorFromText(text), sep) << text.toStdString();
}

// One text mixes the three line ends CR LF, LF and CR. Quotes protect a separator inside a field,
// a doubled quote stands for one, and the line end after the last row does not start another.
TEST(TextSheet, FieldsQuotesAndLineEnds) {
    const SheetTable t = readDelimitedText(
        QByteArray("Наименование;Цена\r\n\"Стол; кухонный\";12,5\n\"Он сказал \"\"да\"\"\";\r;x;\n"), ';');
    ASSERT_EQ(t.rowCount(), 4);
    // Rows keep their own length and the widest sets the column count: ";x;" has three fields, the
    // others two.
    EXPECT_EQ(t.columns, 3);
    EXPECT_EQ(t.rows[0], row({"Наименование", "Цена"}));
    EXPECT_EQ(t.rows[1], row({"Стол; кухонный", "12,5"}));
    EXPECT_EQ(t.rows[2], row({"Он сказал \"да\"", ""}));
    EXPECT_EQ(t.rows[3], row({"", "x", ""}));
    // Reading past a short row or past the last row gives an empty string, so callers need not
    // check the bounds first.
    EXPECT_EQ(t.cell(0, 2), QString());
    EXPECT_EQ(t.cell(9, 0), QString());
}

// The same text must come out of four encodings. Two of them start with a byte order mark; plain
// UTF-8 and cp1251 have none and must be told apart by their bytes.
TEST(TextSheet, EncodingsAreDetected) {
    const QString text = QStringLiteral("Молоко\tл\n");
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"utf-8", text.toUtf8()},
        {"utf-8 with its mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"cp1251", encodeCp1251(text)},
        {"utf-16le", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
    };
    for (const auto& [name, bytes] : cases) {
        const SheetTable t = readDelimitedText(bytes, '\t');
        ASSERT_EQ(t.rowCount(), 1) << name;
        EXPECT_EQ(t.rows[0], row({"Молоко", "л"})) << name;
    }
}

// The length 5 is passed because a QByteArray made from a plain literal would end at the zero
// byte, and that byte is what marks the data as binary.
TEST(TextSheet, BinaryAndOversizedFilesAreRefused) {
    EXPECT_THROW(readDelimitedText(QByteArray("a;b\0c", 5), ';'), SheetError);
    SheetLimits small;
    small.maxCells = 6;
    // Three rows of two cells make exactly 6, so the limit itself is still allowed. One more row,
    // or seven cells in a single row, goes over it.
    EXPECT_NO_THROW(readDelimitedText("a;b\nc;d\ne;f\n", ';', small));
    EXPECT_THROW(readDelimitedText("a;b\nc;d\ne;f\ng\n", ';', small), SheetError);
    EXPECT_THROW(readDelimitedText("a;b;c;d;e;f;g\n", ';', small), SheetError);
    // The text has 5 bytes but just 3 cells, so it is the file size that refuses it here.
    small.maxFileBytes = 4;
    EXPECT_THROW(readDelimitedText("a;b\nc", ';', small), SheetError);
    EXPECT_THROW(readDelimitedTextFile(QStringLiteral("/nonexistent/file.txt"), ';'), SheetError);
}

// Cells come back as text in the Russian style: a decimal comma, no digit grouping, dates as
// day.month.year, and a 13-digit barcode written out in full without an exponent.
TEST(XlsSheet, SheetNamesAndCellsUpToTheLastUsedCell) {
    const QString path = dataFile("sheets.xls");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(workbookSheetNames(path), QStringList({"Товары", "Второй"}));
    const SheetTable t = workbookSheet(path, 0);
    ASSERT_EQ(t.rowCount(), 20);
    EXPECT_EQ(t.columns, 4);
    EXPECT_EQ(t.rows[0], row({"Наименование", "Ед.", "Цена", "Штрихкод"}));
    EXPECT_EQ(t.rows[1], row({"Стол кухонный", "шт", "1250,5", "4607001234567"}));
    EXPECT_EQ(t.cell(2, 2), "300");
    EXPECT_EQ(t.cell(3, 1), "08.03.2024");
    // This is the last used cell. It gives the sheet its 20 rows and 4 columns, and the empty
    // cells before it read as empty strings.
    EXPECT_EQ(t.cell(19, 3), "конец");
    EXPECT_EQ(t.cell(10, 0), QString());
    const SheetTable second = workbookSheet(path, 1);
    EXPECT_EQ(second.rowCount(), 1);
    EXPECT_EQ(second.cell(0, 0), "второй лист");
    // Sheets are numbered from 0, so index 2 is the first one past the two in this file.
    EXPECT_THROW(workbookSheet(path, 2), SheetError);
}

// Both entry points, the list of names and the reading of a sheet, have to throw for each broken
// file, since either may be the first to touch it.
TEST(XlsSheet, BrokenWorkbooksAreRefused) {
    QTemporaryDir dir;
    QFile source(dataFile("sheets.xls"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray good = source.readAll();
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("Наименование;Цена\n")},
        {"only the container's signature", good.left(8)},
        {"cut in half", good.left(good.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = dir.filePath(QStringLiteral("broken.xls"));
        writeFile(path, bytes);
        EXPECT_THROW(workbookSheetNames(path), SheetError) << name;
        EXPECT_THROW(workbookSheet(path, 0), SheetError) << name;
    }
    SheetLimits small;
    // The sheet spans 20 rows by 4 columns, 80 cells, twice what is allowed here.
    small.maxCells = 40;
    EXPECT_THROW(readXlsSheet(dataFile("sheets.xls"), 0, small), SheetError);
}

namespace {

// A workbook of two sheets written the way spreadsheet programs write them:
// shared strings, numbers, a date with its number format.
void writeXlsx(const QString& path) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Прайс");
    lxw_format* date = workbook_add_format(wb);
    // A workbook stores a date as a plain number, and only this number format tells a reader to
    // show it as one.
    format_set_num_format(date, "dd.mm.yyyy");
    worksheet_write_string(ws, 0, 0, "Наименование", nullptr);
    worksheet_write_string(ws, 0, 1, "Цена", nullptr);
    worksheet_write_string(ws, 1, 0, "Стол кухонный", nullptr);
    worksheet_write_number(ws, 1, 1, 1250.5, nullptr);
    worksheet_write_number(ws, 1, 2, 4607001234567.0, nullptr);
    worksheet_write_string(ws, 2, 0, "Стол кухонный", nullptr); // the same shared string again
    lxw_datetime d = {2024, 3, 8, 0, 0, 0};
    worksheet_write_datetime(ws, 2, 1, &d, date);
    worksheet_write_boolean(ws, 3, 0, 1, nullptr);
    worksheet_write_string(ws, 5, 3, "конец", nullptr);
    lxw_worksheet* second = workbook_add_worksheet(wb, "Второй");
    worksheet_write_string(second, 0, 0, "второй лист", nullptr);
    // Closing the workbook is what writes the file and frees it together with its sheets and
    // formats, so none of these pointers may be used afterwards.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

} // namespace

// The results must look the same as from .xls: decimal comma, full barcode, the date as text. A
// boolean is given as the Russian word, and a row ends at its last written cell, so the first has
// 2 cells although the sheet has 4 columns.
TEST(XlsxSheet, SheetNamesSharedStringsNumbersAndDates) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("price.xlsx"));
    writeXlsx(path);
    EXPECT_EQ(workbookSheetNames(path), QStringList({"Прайс", "Второй"}));
    const SheetTable t = workbookSheet(path, 0);
    ASSERT_EQ(t.rowCount(), 6);
    EXPECT_EQ(t.columns, 4);
    EXPECT_EQ(t.rows[0], row({"Наименование", "Цена"}));
    EXPECT_EQ(t.rows[1], row({"Стол кухонный", "1250,5", "4607001234567"}));
    EXPECT_EQ(t.cell(2, 0), "Стол кухонный");
    EXPECT_EQ(t.cell(2, 1), "08.03.2024");
    EXPECT_EQ(t.cell(3, 0), "ИСТИНА");
    EXPECT_EQ(t.cell(4, 0), QString());
    EXPECT_EQ(t.cell(5, 3), "конец");
    EXPECT_EQ(workbookSheet(path, 1).cell(0, 0), "второй лист");
    EXPECT_THROW(workbookSheet(path, 2), SheetError);

    // A workbook under the older format's extension opens all the same.
    const QString renamed = dir.filePath(QStringLiteral("price.xls"));
    ASSERT_TRUE(QFile::copy(path, renamed));
    EXPECT_EQ(workbookSheet(renamed, 0).cell(1, 0), "Стол кухонный");
}

// Works on the file's bytes in memory, so each damaged variant can be cut from the same good
// workbook without writing it to disk.
TEST(XlsxSheet, BrokenAndOversizedWorkbooksAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("price.xlsx"));
    writeXlsx(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();

    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"only the zip signature", QByteArray("PK\x03\x04garbage")},
        {"cut in half", good.left(good.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THROW(readXlsxSheetNames(bytes), SheetError) << name;
        EXPECT_THROW(readXlsxSheet(bytes, 0), SheetError) << name;
    }

    SheetLimits small;
    // The sheet has 9 written cells, fewer than 10, but spans 6 rows by 4 columns. The refusal
    // shows that the gaps count towards the limit.
    small.maxCells = 10;
    EXPECT_THROW(readXlsxSheet(good, 0, small), SheetError);
    // Resets the cell limit to its default, so the next refusal can come only from the size of an
    // unpacked part.
    small = {};
    small.maxPartBytes = 200; // every part unpacks to more
    EXPECT_THROW(readXlsxSheet(good, 0, small), SheetError);
}

// The kind is taken from the extension in any letter case. These paths need not exist, because the
// file is not opened.
TEST(SheetFile, KindByExtension) {
    EXPECT_EQ(sheetFileKind("/a/b.TXT"), SheetFileKind::Text);
    EXPECT_EQ(sheetFileKind("/a/b.csv"), SheetFileKind::Text);
    EXPECT_EQ(sheetFileKind("/a/b.Xls"), SheetFileKind::Workbook);
    EXPECT_EQ(sheetFileKind("/a/b.xlsx"), SheetFileKind::Workbook);
    EXPECT_EQ(sheetFileKind("/a/b.doc"), SheetFileKind::Unknown);
}

TEST(XlsSheet, AHelperThatFailsOrIsMissingMeansARefusal) {
    // The reader program is a setting shared by the whole process. It is kept here and restored
    // after the loop, or the later .xls reads would fail as well.
    const QString own = xlsReaderProgram();
    for (const char* program : {"/bin/false", "/nonexistent/lv_xlsread"}) {
        setXlsReaderProgram(program);
        EXPECT_THROW(readXlsSheetNames(dataFile("sheets.xls")), SheetError) << program;
    }
    setXlsReaderProgram(own);
    EXPECT_EQ(readXlsSheetNames(dataFile("sheets.xls")).size(), 2);
    // What comes back is read only when it is a whole answer.
    EXPECT_THROW(decodeSheetTable(QByteArray("LVXL garbage"), {}), SheetError);
    // A good answer is encoded and cut short by 3 bytes to show that a partial one is refused and
    // not returned as a shorter table. Decoded whole, it gives the 20 rows back.
    const QByteArray good = encodeSheetTable(readXlsSheet(dataFile("sheets.xls"), 0));
    EXPECT_THROW(decodeSheetTable(good.left(good.size() - 3), {}), SheetError);
    EXPECT_EQ(decodeSheetTable(good, {}).rowCount(), 20);
}
