/*
 * Gathers what a report is fed and turns single values into printed text. Rows live in named
 * connections, which come into being the first time a query, a column declaration, a row or a link
 * names them; the reading methods never create one. Refilling a connection drops its columns and
 * rows but keeps its link, so linking and filling may happen in either order. The value formatting
 * stands apart and goes by the type each value has.
 */
#include "platform/report/ReportData.h"

#include "core/db/Query.h"
#include "core/util/Format.h"
#include "platform/report/ReportError.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace lv::ui {

// Goes by the stored type alone: the text "007" is no number, so it keeps its zeros when printed.
bool isReportNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

namespace {

// Date-times come back from the database as text in the stored form.
QDateTime storedDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() != QMetaType::QString)
        return {};
    // The time is optional and follows a "T": "2024-03-05" and "2024-03-05T14:30" match, while
    // "2024-03-05 14:30" with a space does not and stays text.
    static const QRegularExpression re(QStringLiteral(R"(^\d{4}-\d\d-\d\d(T\d\d:\d\d(:\d\d(\.\d{1,3})?)?)?$)"));
    const QString s = v.toString();
    // Most texts are plainly no date: only "dddd-dd-dd..." goes to the pattern.
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-') || !s[0].isDigit() ||
        !re.match(s).hasMatch())
        return {};
    return db::fromDbDateTime(v);
}

} // namespace

QString reportValueText(const QVariant& v, const QString& format) {
    if (v.isNull() || !v.isValid())
        return {};
    if (isReportNumber(v)) {
        // A format with a "d" in it, such as "dd.MM.yyyy", is taken for a date's and passed over
        // for a number.
        if (format.isEmpty() || format.contains(QLatin1Char('d')))
            return formatNumber(v.toDouble());
        // "%0.00": a fraction printed as percent (0.25 -> "25,00").
        if (format.startsWith(QLatin1Char('%')))
            return formatFloat(format.mid(1), v.toDouble() * 100.0);
        return formatFloat(format, v.toDouble());
    }
    // Text in the stored form is caught too, so a text column holding "2024-03-05" prints as a
    // date.
    const QDateTime dt = storedDateTime(v);
    if (dt.isValid()) {
        if (format.isEmpty())
            return formatDate(dt);
        if (format == QLatin1String("datetime"))
            return formatDateTime(dt);
        return dt.toString(format);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

void ReportData::setParam(const QString& name, const QString& value) {
    m_params.insert(name, value);
}

// Finds or creates. The order list grows only on creation, so each name stands in it once. The
// reference stays good while other connections are added, as map nodes do not move.
ReportData::Connection& ReportData::conn(const QString& name) {
    auto it = m_connections.find(name);
    if (it == m_connections.end()) {
        it = m_connections.emplace(name, Connection{}).first;
        m_order << name;
    }
    return it->second;
}

void ReportData::bindQuery(const QString& connection, db::Query& q) {
    Connection& c = conn(connection);
    c.columns.clear();
    c.widths.clear();
    c.rows.clear();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        c.columns << rec.fieldName(i);
        c.widths << 0;
    }
    const int n = rec.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        c.rows.push_back(std::move(row));
    }
}

void ReportData::declareColumns(const QString& connection, const QList<ReportColumn>& columns) {
    Connection& c = conn(connection);
    c.columns.clear();
    c.widths.clear();
    c.rows.clear();
    for (const ReportColumn& col : columns) {
        c.columns << col.name;
        c.widths << col.width;
    }
}

void ReportData::addRow(const QString& connection, const QVariantList& values) {
    Connection& c = conn(connection);
    QVariantList row = values;
    // Short rows are filled with empty text, not null; longer ones are kept whole. Declaring
    // columns after this would wipe the row.
    while (row.size() < c.columns.size())
        row << QString();
    c.rows.push_back(std::move(row));
}

void ReportData::setHeaderRow(const QString& connection, const QList<std::pair<ReportColumn, QString>>& cells) {
    QList<ReportColumn> cols;
    QVariantList values;
    for (const auto& [col, value] : cells) {
        cols << col;
        values << value;
    }
    // Declaring clears earlier rows, so the connection ends up with exactly one however often this
    // is called.
    declareColumns(connection, cols);
    addRow(connection, values);
}

void ReportData::link(const QString& detail, const QString& master, const QStringList& detailKeys,
                      const QStringList& masterKeys) {
    // The master need not exist yet. A second link for the same detail replaces the first, so a
    // connection has one master at most.
    Connection& c = conn(detail);
    c.master = master;
    c.keys = detailKeys;
    c.masterKeys = masterKeys;
}

void ReportData::setPicture(const QString& name, const QString& filePath) {
    m_pictures.insert(name, filePath);
}

void ReportData::setBlockText(const QString& name, const QString& text) {
    m_blocks.insert(name, text);
}

int ReportData::rowCount(const QString& connection) const {
    const auto it = m_connections.find(connection);
    return it == m_connections.end() ? 0 : int(it->second.rows.size());
}

QStringList ReportData::connectionNames() const {
    return m_order;
}

// Null for an unknown name. The pointer leads into the map and goes stale with clear().
const ReportData::Connection* ReportData::connection(const QString& name) const {
    const auto it = m_connections.find(name);
    return it == m_connections.end() ? nullptr : &it->second;
}

void ReportData::clear() {
    m_params.clear();
    m_connections.clear();
    m_order.clear();
    m_pictures.clear();
    m_blocks.clear();
}

} // namespace lv::ui
