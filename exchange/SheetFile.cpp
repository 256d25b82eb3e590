/*
 * Sorts import files two ways: by extension, to tell text from workbooks, and by first bytes, to
 * pick the workbook reader. The two workbook functions sniff the file on each call and then pass
 * the path on, so nothing is kept between calls.
 */
#include "exchange/SheetFile.h"

#include "exchange/XlsSheet.h"
#include "exchange/XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lv::exchange {

namespace {

enum class Format { Xls, Xlsx };

Format sniff(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(
            QStringLiteral("Не удалось открыть файл:\r%1\r%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    // A file shorter than the signatures, even an empty one, matches neither test and ends in the
    // "not a workbook" error.
    const QByteArray head = f.read(8);
    // An .xlsx book is a ZIP archive, so the ZIP signature is enough here; the archive's contents
    // are not looked at.
    if (head.startsWith("PK\x03\x04"))
        return Format::Xlsx;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Format::Xls;
    throw SheetError(
        QStringLiteral("Файл не является книгой Excel (.xls, .xlsx):\r%1").arg(QDir::toNativeSeparators(path)));
}

} // namespace

SheetFileKind sheetFileKind(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("txt") || ext == QLatin1String("csv"))
        return SheetFileKind::Text;
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx"))
        return SheetFileKind::Workbook;
    return SheetFileKind::Unknown;
}

QStringList workbookSheetNames(const QString& path, const SheetLimits& limits) {
    return sniff(path) == Format::Xlsx ? readXlsxSheetNames(path, limits) : readXlsSheetNames(path, limits);
}

SheetTable workbookSheet(const QString& path, int index, const SheetLimits& limits) {
    return sniff(path) == Format::Xlsx ? readXlsxSheet(path, index, limits) : readXlsSheet(path, index, limits);
}

} // namespace lv::exchange
