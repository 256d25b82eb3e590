/*
 * Runs a statement and hands out its rows within a memory limit, for the result table on screen
 * and for exports. In StatementRows, advance moves to a row, rowSize estimates its cost and take
 * converts it; next does advance and take together. QueryResultModel::run weighs each row between
 * those steps and stops at its limits, while GuardedRows passes next on over a connection of its
 * own. The query is dropped at the end or on a failure, after which no more rows come.
 */
#include "reports/QueryResult.h"

#include "core/util/Format.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace lv::reports {

QDateTime storedDateTime(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QString)
        return {};
    // The whole text must match, so "2024-01-05" alone or a date inside a sentence stays text.
    // Only digits are checked here, so callers still test the result with isValid.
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

QString megabytes(qint64 bytes) {
    // Rounds up: 1 byte gives 1, and 1048577 bytes give 2, so a size just over a limit of whole
    // megabytes does not print as the limit itself.
    return formatFloat(QStringLiteral("#,##0"), double((bytes + (1 << 20) - 1) >> 20));
}

} // namespace

StatementRows::StatementRows(db::Connection& c, const QString& sql, const db::ParamList& binds, qint64 maxRowBytes)
    : m_maxRowBytes(maxRowBytes) {
    auto q = std::make_unique<db::Query>(c);
    q->setStreamed(true, true);
    q->prepare(sql);
    q->bind(binds);
    q->exec();
    // The names are copied now because fields() must still answer after the query has been
    // dropped.
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    m_query = std::move(q);
}

StatementRows::~StatementRows() {
    // The query is still there only if reading ended before the last row; finish then ends the
    // statement.
    if (m_query)
        m_query->finish();
}

bool StatementRows::next(std::vector<QVariant>& row) {
    if (!advance())
        return false;
    take(row);
    return true;
}

bool StatementRows::advance() {
    if (!m_query)
        return false;
    bool more = false;
    try {
        more = m_query->next();
    } catch (...) {
        // Dropped on an error as at the end, so that a later call returns false and does not step
        // the statement again.
        m_query.reset();
        throw;
    }
    if (!more) {
        m_query.reset();
        return false;
    }
    ++m_rowNumber;
    return true;
}

qint64 StatementRows::rowSize() const {
    // A text takes two bytes a character once converted, at most two for
    // each byte the engine holds; every value has its own overhead too.
    return m_query ? 32 * qint64(m_fields.size()) + 2 * m_query->rowBytes() : 0;
}

// Needs a row that advance has just reached, and checks its size before any value is converted. A
// refusal drops the query, so reading cannot go on past the row.
void StatementRows::take(std::vector<QVariant>& row) {
    const qint64 size = rowSize();
    if (size > m_maxRowBytes) {
        m_query.reset();
        throw db::DbError(db::DbError::Kind::Value,
                          QStringLiteral("Строка %1 результата запроса слишком велика: ее значения заняли бы %2 МБ "
                                         "памяти, а программа показывает и выгружает результат не больше %3 МБ.\r"
                                         "Выберите меньше: например, часть длинного текста (substr) или меньше полей.")
                              .arg(m_rowNumber)
                              .arg(megabytes(size), megabytes(m_maxRowBytes)));
    }
    const int cols = static_cast<int>(m_fields.size());
    row.clear();
    try {
        row.reserve(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i)
            row.push_back(m_query->value(i));
    } catch (const std::bad_alloc&) {
        // The values converted so far and the query are released first, to leave memory for the
        // error itself.
        row.clear();
        m_query.reset();
        throw db::resultOutOfMemory();
    }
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
    // Must stay declared before m_rows, which reads through its connection: members are built in
    // this order and destroyed in reverse, so the statement ends before its connection.
    db::GuardedConnection m_guard;
    StatementRows m_rows;
};

} // namespace

std::unique_ptr<ExportRowSource> openGuardedRows(const db::Location& where, db::OpenMode mode,
                                                 const db::StatementRules& rules, const QString& sql,
                                                 const db::ParamList& binds) {
    // The constructor already runs the statement, so an error in it is thrown here and not at the
    // first next.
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
    // Emptied before the statement runs, so that a failure does not leave the previous result on
    // show.
    clear();
    StatementRows source(c, sql, binds, m_maxBytes);
    std::vector<std::vector<QVariant>> rows;
    qint64 bytes = 0;
    bool cut = false;
    try {
        std::vector<QVariant> row;
        while (source.advance()) {
            // Weighed before it is converted: a row that does not fit is
            // never held twice.
            const qint64 size = source.rowSize();
            // Tested only once a further row exists, so a result of exactly m_maxRows rows is not
            // marked as cut. With a limit of 100 bytes, rows of 60 and 50 keep the first and cut
            // at the second.
            if (!rows.empty() && (static_cast<int>(rows.size()) >= m_maxRows || bytes + size > m_maxBytes)) {
                // More than the window holds: the rest is left unread and the
                // statement stopped with it.
                cut = true;
                break;
            }
            source.take(row); // the first row alone too large: refused there
            bytes += size;
            rows.push_back(std::move(row));
        }
    } catch (const std::bad_alloc&) {
        // Frees the rows gathered so far before the error is made.
        rows = {};
        throw db::resultOutOfMemory();
    }
    // The rows were read into locals, so views see either the empty table or the complete new one.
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
    // take stores one value per field, so a column below columnCount exists in every row.
    const QVariant& v = m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    if (role == Qt::DisplayRole)
        return resultCellText(v);
    if (role == Qt::TextAlignmentRole) {
        // Goes by the stored type: a date is held as text and keeps the default alignment.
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
    // Rows are numbered from 1 for the user.
    return section + 1;
}

} // namespace lv::reports
