/*
 * Packs and unpacks the answer that passes from the helper process to the program. An answer is a
 * mark, a kind and a body, written through encode and checked by open before a decoder touches the
 * body. The decoders read the fields in exactly the order the encoders wrote them, so the two
 * sides must change together. Counts and strings go through readCount and readText, which turn a
 * short or implausible answer into SheetError.
 */
#include "exchange/XlsWire.h"

#include <QDataStream>
#include <QIODevice>

#include <functional>

namespace lv::exchange {

namespace {

constexpr quint32 kMagic = 0x4C56584C; // "LVXL"
enum : qint32 { KindError = 0, KindNames = 1, KindTable = 2 };

QString brokenAnswer() {
    return QStringLiteral("Файл не является книгой Excel (.xls) или поврежден!");
}

QByteArray encode(qint32 kind, const std::function<void(QDataStream&)>& body) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Fixed so that both processes lay out strings and numbers alike; open must set the same
    // version.
    s.setVersion(QDataStream::Qt_6_0);
    s << kMagic << kind;
    body(s);
    return out;
}

// Opens an answer and reads its kind; a refusal throws with its own text.
qint32 open(QDataStream& s, qint32 expected) {
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 kind = -1;
    s >> magic >> kind;
    if (s.status() != QDataStream::Ok || magic != kMagic)
        throw SheetError(brokenAnswer());
    // Tested before the expected kind, because a refusal may come in place of either answer. An
    // empty or cut-off text falls back to the general message.
    if (kind == KindError) {
        QString text;
        s >> text;
        throw SheetError(s.status() == QDataStream::Ok && !text.isEmpty() ? text : brokenAnswer());
    }
    if (kind != expected)
        throw SheetError(brokenAnswer());
    return kind;
}

QString readText(QDataStream& s) {
    QString t;
    s >> t;
    if (s.status() != QDataStream::Ok)
        throw SheetError(brokenAnswer());
    return t;
}

// Checks a count before anything is reserved or looped over by it. The start value -1 makes a
// failed read fail the range test too.
qint32 readCount(QDataStream& s, qint64 max) {
    qint32 n = -1;
    s >> n;
    if (s.status() != QDataStream::Ok || n < 0 || n > max)
        throw SheetError(brokenAnswer());
    return n;
}

} // namespace

QByteArray encodeSheetNames(const QStringList& names) {
    return encode(KindNames, [&](QDataStream& s) {
        s << qint32(names.size());
        for (const QString& n : names)
            s << n;
    });
}

QByteArray encodeSheetTable(const SheetTable& t) {
    return encode(KindTable, [&](QDataStream& s) {
        s << qint32(t.columns) << qint32(t.rowCount());
        for (const auto& row : t.rows) {
            s << qint32(row.size());
            for (const QString& c : row)
                s << c;
        }
    });
}

QByteArray encodeSheetError(const QString& text) {
    return encode(KindError, [&](QDataStream& s) { s << text; });
}

QStringList decodeSheetNames(const QByteArray& bytes, const SheetLimits&) {
    QDataStream s(bytes);
    open(s, KindNames);
    const qint32 n = readCount(s, 65535);
    QStringList names;
    for (qint32 i = 0; i < n; ++i)
        names << readText(s);
    return names;
}

SheetTable decodeSheetTable(const QByteArray& bytes, const SheetLimits& limits) {
    QDataStream s(bytes);
    open(s, KindTable);
    SheetTable t;
    t.columns = readCount(s, limits.maxColumns);
    // The division keeps rows times columns within the cell limit: with 1000 cells allowed and 30
    // columns, at most 33 rows pass. No columns means no rows.
    const qint32 rows = readCount(s, t.columns > 0 ? limits.maxCells / t.columns : 0);
    t.rows.reserve(static_cast<size_t>(rows));
    for (qint32 r = 0; r < rows; ++r) {
        // Rows carry their own length and may be shorter than the table is wide, but not longer.
        const qint32 n = readCount(s, t.columns);
        std::vector<QString> row;
        row.reserve(static_cast<size_t>(n));
        for (qint32 c = 0; c < n; ++c)
            row.push_back(readText(s));
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace lv::exchange
