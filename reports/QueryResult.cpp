#include "reports/QueryResult.h"

#include "core/util/Format.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace lv::reports {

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

namespace {

// What a value takes in memory, roughly: its text and the value itself.
qint64 valueBytes(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QString)
        return 32 + 2 * static_cast<const QString*>(v.constData())->size();
    if (v.metaType().id() == QMetaType::QByteArray)
        return 32 + static_cast<const QByteArray*>(v.constData())->size();
    return 32;
}

} // namespace

StatementRows::StatementRows(db::Connection& c, const QString& sql, const db::ParamList& binds) {
    auto q = std::make_unique<db::Query>(c);
    q->setStreamed(true, true);
    q->prepare(sql);
    q->bind(binds);
    q->exec();
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    m_query = std::move(q);
}

StatementRows::~StatementRows() {
    if (m_query)
        m_query->finish();
}

bool StatementRows::next(std::vector<QVariant>& row) {
    if (!m_query)
        return false;
    bool more = false;
    try {
        more = m_query->next();
    } catch (...) {
        m_query.reset();
        throw;
    }
    if (!more) {
        m_query.reset();
        return false;
    }
    const int cols = static_cast<int>(m_fields.size());
    row.clear();
    row.reserve(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i)
        row.push_back(m_query->value(i));
    return true;
}

namespace {

class GuardedRows final : public ExportRowSource {
public:
    GuardedRows(const db::Location& where, db::OpenMode mode, const db::StatementRules& rules, const QString& sql,
                const db::ParamList& binds)
        : m_guard(where, mode, rules), m_rows(m_guard.connection(), sql, binds) {}
    QStringList captions() const override { return m_rows.fields(); }
    bool next(std::vector<QVariant>& row) override { return m_rows.next(row); }

private:
    db::GuardedConnection m_guard;
    StatementRows m_rows;
};

} // namespace

std::unique_ptr<ExportRowSource> openGuardedRows(const db::Location& where, db::OpenMode mode,
                                                 const db::StatementRules& rules, const QString& sql,
                                                 const db::ParamList& binds) {
    return std::make_unique<GuardedRows>(where, mode, rules, sql, binds);
}

QueryResultModel::~QueryResultModel() = default;

void QueryResultModel::clear() {
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_cut = false;
    endResetModel();
}

void QueryResultModel::run(db::Connection& c, const QString& sql, const db::ParamList& binds) {
    clear();
    StatementRows source(c, sql, binds);
    std::vector<std::vector<QVariant>> rows;
    qint64 bytes = 0;
    bool cut = false;
    std::vector<QVariant> row;
    while (source.next(row)) {
        if (static_cast<int>(rows.size()) >= kMaxResultRows || bytes >= kMaxResultBytes) {
            // More than the window holds: the rest is left unread and the
            // statement stopped with it.
            cut = true;
            break;
        }
        for (const QVariant& v : row)
            bytes += valueBytes(v);
        rows.push_back(std::move(row));
    }
    beginResetModel();
    m_fields = source.fields();
    m_rows = std::move(rows);
    m_cut = cut;
    endResetModel();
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

} // namespace lv::reports
