#include "reports/QueryResult.h"

#include "core/util/Format.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace lv::reports {

namespace {
constexpr int kChunk = 256;
}

QDateTime storedDateTime(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QString)
        return {};
    static const QRegularExpression stored(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,3})?$)"));
    const QString s = v.toString();
    if (!stored.match(s).hasMatch())
        return {};
    return db::fromDbDateTime(v);
}

QString resultCellText(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(v.toDouble());
    case QMetaType::QString: {
        const QDateTime dt = storedDateTime(v);
        if (!dt.isValid())
            return v.toString();
        return dt.time() == QTime(0, 0) ? formatDate(dt.date()) : formatDateTime(dt);
    }
    default:
        return v.toString();
    }
}

QueryResultModel::~QueryResultModel() = default;

void QueryResultModel::clear() {
    beginResetModel();
    m_query.reset();
    m_fields.clear();
    m_rows.clear();
    endResetModel();
}

void QueryResultModel::run(db::Connection& c, const QString& sql, const db::ParamList& binds) {
    clear();
    auto q = std::make_unique<db::Query>(c);
    q->setForwardOnly(true);
    q->prepare(sql);
    q->bind(binds);
    q->exec();
    beginResetModel();
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    m_query = std::move(q);
    try {
        readRows(kChunk, m_rows);
    } catch (...) {
        m_query.reset();
        m_fields.clear();
        m_rows.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

bool QueryResultModel::readRows(int count, std::vector<std::vector<QVariant>>& out) {
    if (!m_query)
        return false;
    db::Query& q = *m_query;
    const int cols = static_cast<int>(m_fields.size());
    for (int n = 0; n < count; ++n) {
        bool more = false;
        try {
            more = q.next();
        } catch (...) {
            m_query.reset();
            throw;
        }
        if (!more) {
            m_query.reset();
            return false;
        }
        std::vector<QVariant> row;
        row.reserve(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i)
            row.push_back(q.value(i));
        out.push_back(std::move(row));
    }
    return true;
}

int QueryResultModel::appendRows(int count) {
    std::vector<std::vector<QVariant>> more;
    readRows(count, more);
    if (more.empty())
        return 0;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    for (auto& r : more)
        m_rows.push_back(std::move(r));
    endInsertRows();
    return static_cast<int>(more.size());
}

void QueryResultModel::fetchAll(const std::function<void(int)>& progress) {
    while (m_query && appendRows(4096) > 0)
        if (progress)
            progress(rowCount());
}

int QueryResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QueryResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant QueryResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const QVariant& v = m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    if (role == Qt::DisplayRole)
        return resultCellText(v);
    if (role == Qt::TextAlignmentRole) {
        const int t = v.metaType().id();
        if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section)) : QVariant();
    return section + 1;
}

bool QueryResultModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_query != nullptr;
}

void QueryResultModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_query)
        return;
    try {
        appendRows(kChunk);
    } catch (const db::DbError&) {
        // The grid keeps the rows it has; the statement is let go.
        m_query.reset();
    }
}

} // namespace lv::reports
