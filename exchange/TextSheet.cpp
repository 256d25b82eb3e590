/*
 * Turns delimited text into a SheetTable. The file variant checks the size and reads the bytes,
 * then the byte variant decodes them, cuts the text into lines and has each line split into
 * fields. Limits are tested as rows are added, so an oversized table stops the reading early with
 * a SheetError.
 */
#include "exchange/TextSheet.h"

#include "core/util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace lv::exchange {

namespace {

QString decodeText(const QByteArray& bytes) {
    // The byte-order marks come before the zero-byte test because plain Latin text in UTF-16 has a
    // zero in every character and would be refused as not text.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.contains('\0'))
        throw SheetError(QStringLiteral("Файл не является текстовым!"));
    return decodeUtf8OrCp1251(bytes);
}

// Splits one line into fields.
std::vector<QString> splitLine(QStringView line, QChar sep) {
    std::vector<QString> fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (true) {
        QString field;
        // Quotes have a meaning only at the start of a field; in a field such as 5" pipe the quote
        // stays as it is.
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    // A doubled quote adds one quote and the field goes on: "a""b" gives a"b. A
                    // single one closes the field.
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            // Text after the closing quote, up to the separator, belongs to
            // the field as it stands.
            while (i < n && line[i] != sep)
                field += line[i++];
        } else {
            const qsizetype end = line.indexOf(sep, i);
            const qsizetype stop = end < 0 ? n : end;
            field = line.mid(i, stop - i).toString();
            i = stop;
        }
        fields.push_back(std::move(field));
        if (i >= n)
            break;
        ++i; // the separator
        // With ";" as separator, "a;b;" gives three fields, the last empty, while an empty line
        // gives one empty field.
        if (i == n) {
            fields.emplace_back(); // a separator at the end opens one more, empty field
            break;
        }
    }
    return fields;
}

} // namespace

QChar separatorFromText(const QString& text) {
    if (text.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    if (text == QLatin1String(" "))
        return QLatin1Char(' ');
    return QLatin1Char(';');
}

SheetTable readDelimitedText(const QByteArray& bytes, QChar separator, const SheetLimits& limits) {
    if (bytes.size() > limits.maxFileBytes)
        throw SheetError(tooLargeText(limits));
    const QString text = decodeText(bytes);
    SheetTable t;
    const QStringView all(text);
    qsizetype pos = 0;
    const qsizetype n = all.size();
    // Lines are cut before quotes are looked at, so a quoted field ends with its line at the
    // latest. A line break at the very end of the text adds no extra row.
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        std::vector<QString> fields = splitLine(all.mid(pos, end - pos), separator);
        if (static_cast<qint64>(fields.size()) > limits.maxColumns)
            throw SheetError(tooManyCellsText(limits));
        t.columns = std::max(t.columns, static_cast<int>(fields.size()));
        t.rows.push_back(std::move(fields));
        // Counts the full grid, short rows included: 1000 rows with one row 5000 wide make
        // 5,000,000 cells and are refused under the default limit.
        if (static_cast<qint64>(t.rows.size()) * t.columns > limits.maxCells)
            throw SheetError(tooManyCellsText(limits));
        // Steps over the second half of "\r\n", which would otherwise read as an empty row of its
        // own.
        if (end < n && all[end] == QLatin1Char('\r') && end + 1 < n && all[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;
    }
    return t;
}

SheetTable readDelimitedTextFile(const QString& path, QChar separator, const SheetLimits& limits) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(
            QStringLiteral("Не удалось открыть файл:\r%1\r%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    // Tested before readAll, so a file over the limit is not loaded into memory first.
    if (f.size() > limits.maxFileBytes)
        throw SheetError(tooLargeText(limits));
    return readDelimitedText(f.readAll(), separator, limits);
}

} // namespace lv::exchange
