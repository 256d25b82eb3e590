// The rows of the list grids' model: read whole by a statement, or a page at
// a time from a list of any size.
#include "platform/DataGrid.h"

#include "core/db/Statement.h"
#include "core/util/Format.h"

#include <QSqlRecord>

#include <limits>
#include <utility>

namespace lv::ui {

namespace {

// Reads every row of a statement that has run, and lets go of them.
template <typename Run> std::vector<QueryRowsModel::Row> readRows(Run& q, QStringList& fields) {
    // The names are appended to fields, which must therefore come in empty: its size sets the
    // width of the rows, and value i belongs to field i.
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    std::vector<QueryRowsModel::Row> rows;
    while (q.next()) {
        QueryRowsModel::Row row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row.push_back(q.value(i));
        rows.push_back(std::move(row));
    }
    q.finish();
    return rows;
}

} // namespace

// Runs the statement in one of three ways: takes the result of a read sent earlier, borrows a
// statement cached by the connection, or uses a prepared query kept here between calls. In each
// case readRows() fills fields and returns the rows.
std::vector<QueryRowsModel::Row> QueryRowsModel::KeptStatement::read(const QString& text, const db::ParamList& params,
                                                                     db::Connection& c, QStringList& fields,
                                                                     db::Read* sent) {
    if (byConnection && sent) {
        db::Rows q = sent->take();
        return readRows(*q, fields);
    }
    if (byConnection) {
        db::CachedQuery q(text, c);
        q->bind(params).exec();
        return readRows(*q, fields);
    }
    const QString connectionName = c.name();
    // The kept query serves again while text and connection name are the same; then only the
    // parameters are bound anew.
    if (!query || sql != text || connection != connectionName) {
        query.reset();
        auto prepared = std::make_unique<db::Query>(c);
        // Prepared in a local first: if this throws, query stays null and the next call prepares
        // again, whatever sql and connection still hold.
        prepared->prepare(text);
        query = std::move(prepared);
        sql = text;
        connection = connectionName;
    }
    db::Query& q = *query;
    try {
        q.bind(params).exec();
    } catch (...) {
        // A query that failed to run is not used again; the next read prepares a new one.
        query.reset();
        throw;
    }
    return readRows(q, fields);
}

// Returns true when the model was reset, and false when the rows were replaced in place and the
// views kept their state. The read comes before any change, so if it throws, the model still holds
// its old rows and fields.
bool QueryRowsModel::setQuery(const QString& sql, const db::ParamList& params, db::Connection& c, db::Read* sent) {
    QStringList fields;
    std::vector<Row> all = m_query.read(sql, params, c, fields, sent);
    // The same fields read again (a line added, changed, removed): the views
    // hear of the rows that changed alone and keep their columns, current row
    // and scroll position, and repaint only what moved.
    if (!m_list && !fields.isEmpty() && fields == m_fields) {
        m_allRows = std::move(all);
        replaceRows(filteredRows());
        return false;
    }
    beginResetModel();
    m_list.reset();
    // A statement is read whole, so there is nothing to fetch at either end.
    m_atStart = m_atEnd = true;
    m_fields = std::move(fields);
    mapColumns();
    m_allRows = std::move(all);
    applyFilter();
    endResetModel();
    return true;
}

// Adds the rows of a statement at the end without reading the others again. False means that
// nothing was added: the model shows a paged list, is filtered, has no fields yet, or the
// statement's columns differ. A statement that gives no rows is still a success.
bool QueryRowsModel::appendQuery(const QString& sql, const db::ParamList& params, db::Connection& c) {
    if (m_list || isFiltered() || m_fields.isEmpty())
        return false;
    // Run at every line a till scans: stepped on the engine's own statement,
    // prepared once by the connection (its values bound, its text fixed).
    db::CachedQuery q(sql, c);
    q->bind(params).exec();
    if (q->columnCount() != m_fields.size())
        return false;
    // Rows are stored by position, so the names must agree in order as well as in number.
    for (int i = 0; i < q->columnCount(); ++i)
        if (q->columnName(i) != m_fields.at(i))
            return false;
    std::vector<Row> rows;
    while (q->next()) {
        Row row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row.push_back(q->value(i));
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        return true;
    // The range announced is inclusive: 2 rows added to 5 are rows 5 to 6.
    const int first = rowCount();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    // With no filter both vectors hold the same rows, so both grow. The copy must come before the
    // next line, which moves the values out.
    m_allRows.insert(m_allRows.end(), rows.begin(), rows.end());
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    return true;
}

// Turns the shown rows into the new ones with the fewest signals it can tell from the equal rows
// at both ends. Old A B C D and new A X D: head is 1, tail is 1 and changed is 3 - 1 - 1 = 1, so
// row 1 is changed in place and row 2 is removed.
void QueryRowsModel::replaceRows(std::vector<Row> rows) {
    const size_t oldCount = m_rows.size();
    const size_t newCount = rows.size();
    size_t head = 0;
    while (head < oldCount && head < newCount && m_rows[head] == rows[head])
        ++head;
    size_t tail = 0;
    // The tail stops short of the head, so no row is counted twice. Old A and new A A: head is 1,
    // tail stays 0, and one row is inserted at 1.
    while (tail < oldCount - head && tail < newCount - head && m_rows[oldCount - 1 - tail] == rows[newCount - 1 - tail])
        ++tail;
    // Rows between the unchanged ends: as many as both have are changed in
    // place, then the surplus goes or the rest comes.
    const size_t changed = std::min(oldCount, newCount) - head - tail;
    for (size_t i = head; i < head + changed; ++i)
        m_rows[i] = std::move(rows[i]);
    if (changed > 0)
        emit dataChanged(index(int(head), 0), index(int(head + changed) - 1, columnCount() - 1));
    const auto at = static_cast<std::ptrdiff_t>(head + changed);
    if (oldCount > newCount) {
        beginRemoveRows({}, int(at), int(at + std::ptrdiff_t(oldCount - newCount)) - 1);
        m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + std::ptrdiff_t(oldCount - newCount));
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, int(at), int(at + std::ptrdiff_t(newCount - oldCount)) - 1);
        // The unchanged head and the rows changed in place have the same numbers in both vectors,
        // so the new rows stand at the same offset in the source as in the target.
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin() + at),
                      std::make_move_iterator(rows.begin() + at + std::ptrdiff_t(newCount - oldCount)));
        endInsertRows();
    }
}

void QueryRowsModel::setColumns(std::vector<Column> columns) {
    // The views learn of the new columns at once, not only at the next query.
    beginResetModel();
    m_columns = std::move(columns);
    mapColumns();
    endResetModel();
}

// Fields, columns and filter stay. A later setQuery() with the same fields therefore fills the
// model in place, without a reset.
void QueryRowsModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_allRows.clear();
    m_list.reset();
    m_atStart = m_atEnd = true;
    endResetModel();
}

// ---------------------------------------------------------------------------
// A list read a page at a time

void QueryRowsModel::setList(std::shared_ptr<KeysetList> list) {
    // Compared before m_list is replaced: rows may be swapped without a reset only if the model
    // already showed a list with these fields. The new list must not be null.
    const bool sameFields = m_list && m_fields == list->fields();
    m_list = std::move(list);
    // The filter belongs to the model and outlives the list, so a new list is given it before
    // anything is read.
    m_list->setFilter(m_filterField, m_filterText);
    if (sameFields) {
        resetRows({}, true, true);
        return;
    }
    beginResetModel();
    m_fields = m_list->fields();
    mapColumns();
    m_rows.clear();
    m_allRows.clear();
    // Nothing is read here. With both ends marked as reached, canFetchMore() says no until a call
    // such as reloadFrom() or anchorAt() brings rows.
    m_atStart = m_atEnd = true;
    endResetModel();
}

// The rows replaced without a reset of the model: the views keep their
// columns (widths, hidden ones) as a search moves through the list.
void QueryRowsModel::resetRows(std::vector<Row> rows, bool atStart, bool atEnd) {
    m_allRows.clear();
    if (!m_rows.empty()) {
        beginRemoveRows({}, 0, static_cast<int>(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
    }
    // Set before the insertion is announced, because a view may ask canFetchMore() as soon as it
    // hears of the new rows.
    m_atStart = atStart;
    m_atEnd = atEnd;
    if (rows.empty())
        return;
    beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
    m_rows = std::move(rows);
    endInsertRows();
}

// Shows the list from the given row on, or from its top when there is none, reading at least a
// page and up to minRows if that is more.
void QueryRowsModel::reloadFrom(const Row* from, int minRows) {
    const int n = std::max(kPage, minRows);
    if (!from) {
        std::vector<Row> rows = m_list->after(nullptr, n, true);
        // Fewer rows than asked for means the end. If 100 are asked for and exactly 100 are left,
        // atEnd stays false, and the next fetch finds nothing and sets it.
        const bool atEnd = static_cast<int>(rows.size()) < n;
        resetRows(std::move(rows), true, atEnd);
        return;
    }
    // Whether a row comes before the first one read: before `from` itself,
    // since no row of the list stands between the two.
    auto [before, rows] = m_list->around(*from, 1, n);
    // Nothing is left from that row on, so the last page is shown instead of an empty grid.
    if (rows.empty()) {
        anchorAtEnd();
        return;
    }
    const bool atStart = before.empty();
    const bool atEnd = static_cast<int>(rows.size()) < n;
    resetRows(std::move(rows), atStart, atEnd);
}

// Replaces the rows with a window around the given one, half a page before it and a page from it
// on, and returns its row number there. Row numbers held from before the call no longer apply.
int QueryRowsModel::anchorAt(const Row* row) {
    if (!row) {
        reloadFrom(nullptr);
        return m_rows.empty() ? -1 : 0;
    }
    auto [before, after] = m_list->around(*row, kPage / 2, kPage);
    const bool atStart = static_cast<int>(before.size()) < kPage / 2;
    const bool atEnd = static_cast<int>(after.size()) < kPage;
    // The anchor is the first row of after. With 3 rows before it that is row 3; if after is empty
    // it is the last row before, 2; if both are empty it is -1.
    const int at = static_cast<int>(before.size()) - (after.empty() ? 1 : 0);
    // The rows before come nearest first, so they are taken backwards to stand in list order.
    std::vector<Row> rows(std::make_move_iterator(before.rbegin()), std::make_move_iterator(before.rend()));
    std::move(after.begin(), after.end(), std::back_inserter(rows));
    resetRows(std::move(rows), atStart, atEnd);
    return at;
}

// Shows the last page and returns the number of its last row, or -1 when the list is empty.
int QueryRowsModel::anchorAtEnd() {
    std::vector<Row> last = m_list->before(nullptr, kPage);
    const bool atStart = static_cast<int>(last.size()) < kPage;
    resetRows({std::make_move_iterator(last.rbegin()), std::make_move_iterator(last.rend())}, atStart, true);
    return static_cast<int>(m_rows.size()) - 1;
}

// Returns how many rows were put in front. Rows already shown move down by that number, which a
// caller holding row numbers has to add.
int QueryRowsModel::fetchBefore() {
    if (!m_list || m_atStart || m_rows.empty())
        return 0;
    std::vector<Row> more = m_list->before(&m_rows.front(), kPage);
    const int n = static_cast<int>(more.size());
    m_atStart = n < kPage;
    if (n == 0)
        return 0;
    beginInsertRows({}, 0, n - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(more.rbegin()), std::make_move_iterator(more.rend()));
    endInsertRows();
    return n;
}

bool QueryRowsModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_list && !m_atEnd;
}

void QueryRowsModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // There is no last row to go on from, so reading starts at the top.
    if (m_rows.empty()) {
        reloadFrom(nullptr);
        return;
    }
    std::vector<Row> more = m_list->after(&m_rows.back(), kPage);
    const int n = static_cast<int>(more.size());
    m_atEnd = n < kPage;
    if (n == 0)
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + n - 1);
    std::move(more.begin(), more.end(), std::back_inserter(m_rows));
    endInsertRows();
}

void QueryRowsModel::fetchAll() {
    if (!m_list || (m_atStart && m_atEnd))
        return;
    // Rows are missing at the top, so the whole list is read anew. Otherwise the rows shown stay
    // and only the rest is added after them.
    if (!m_atStart) {
        resetRows(m_list->after(nullptr, std::numeric_limits<int>::max()), true, true);
        return;
    }
    std::vector<Row> more = m_list->after(m_rows.empty() ? nullptr : &m_rows.back(), std::numeric_limits<int>::max());
    m_atEnd = true;
    if (more.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    std::move(more.begin(), more.end(), std::back_inserter(m_rows));
    endInsertRows();
}

int QueryRowsModel::indexOf(const Row& r) const {
    if (!m_list)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_list->sameRow(m_rows[i], r))
            return static_cast<int>(i);
    return -1;
}

// Searches the rows in memory when there is no list. With one, the list finds the row, and the
// window moves only if that row is not among those read. Returns the row number, or -1 when
// nothing matches.
int QueryRowsModel::seekText(const QString& field, const QString& text, Match how) {
    if (!m_list)
        return findText(field, text, how);
    const std::optional<Row> r = m_list->find(field, text, how);
    if (!r)
        return -1;
    const int i = indexOf(*r);
    return i >= 0 ? i : anchorAt(&*r);
}

// Looks among the rows read first. Only the list's key field can be looked up beyond them; for any
// other field a row not yet read gives -1.
int QueryRowsModel::seekRow(const QString& field, const QVariant& v) {
    const int i = findRow(field, v);
    if (i >= 0 || !m_list || field.compare(m_list->keyField(), Qt::CaseInsensitive) != 0)
        return i;
    const std::optional<Row> r = m_list->rowOfKey(v);
    return r ? anchorAt(&*r) : -1;
}

// Tells the two kinds of column format apart by their letters: "hh:mm" and "dd.MM.yyyy" are times,
// "0.00" is a number.
bool QueryRowsModel::isTimeFormat(const QString& format) {
    return format.contains(QLatin1Char('h')) || format.contains(QLatin1Char('d'));
}

namespace {
// The text must come in case folded already; callers fold it once, not at every row.
bool matches(const QVariant& v, const QString& foldedText, QueryRowsModel::Match how) {
    const QString s = v.toString().toCaseFolded();
    switch (how) {
    case QueryRowsModel::Match::Exact:
        return s == foldedText;
    case QueryRowsModel::Match::Prefix:
        return s.startsWith(foldedText);
    case QueryRowsModel::Match::Contains:
        return s.contains(foldedText);
    }
    return false;
}
} // namespace

int QueryRowsModel::findText(const QString& field, const QString& text, Match how) const {
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    const QString folded = text.toCaseFolded();
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (matches(m_rows[r][f], folded, how))
            return static_cast<int>(r);
    return -1;
}

void QueryRowsModel::setFilter(const QString& field, const QString& text) {
    // Kept for a list too, since setList() passes them on to the next one.
    m_filterField = field;
    m_filterText = text;
    if (m_list) {
        m_list->setFilter(field, text);
        // The rows read so far may not fit the new filter, so the list is shown from its top
        // again.
        reloadFrom(nullptr);
        return;
    }
    beginResetModel();
    applyFilter();
    endResetModel();
}

void QueryRowsModel::applyFilter() {
    m_rows = filteredRows();
}

std::vector<QueryRowsModel::Row> QueryRowsModel::filteredRows() const {
    const int f = fieldIndex(m_filterField);
    // An empty text or an unknown field means no filter. Otherwise the stored value is matched,
    // not the text that displayText() would make of it.
    if (m_filterText.isEmpty() || f < 0)
        return m_allRows;
    const QString folded = m_filterText.toCaseFolded();
    std::vector<Row> rows;
    for (const auto& row : m_allRows)
        if (matches(row[f], folded, Match::Contains))
            rows.push_back(row);
    return rows;
}

int QueryRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QueryRowsModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_columns.empty() ? static_cast<int>(m_fields.size()) : static_cast<int>(m_columns.size());
}

// Must run after every change of m_fields or m_columns, or cells would show the wrong field. A
// column whose field is not in the query gets a negative index and stays blank.
void QueryRowsModel::mapColumns() {
    m_columnFields.clear();
    for (const Column& c : m_columns)
        m_columnFields.push_back(fieldIndex(c.field));
}

int QueryRowsModel::fieldOfColumn(int column) const {
    // With no columns set, the fields themselves are the columns, in their order.
    if (m_columns.empty())
        return column;
    if (column < 0 || column >= static_cast<int>(m_columnFields.size()))
        return -1;
    return m_columnFields[size_t(column)];
}

int QueryRowsModel::fieldIndex(const QString& field) const {
    return indexOfField(m_fields, field);
}

QString QueryRowsModel::displayText(const QVariant& v, const Column& c) {
    if (v.isNull())
        return {};
    if (!c.format.isEmpty()) {
        if (isTimeFormat(c.format)) {
            const QDateTime dt = db::fromDbDateTime(v);
            // A value that cannot be read as a date is shown as it is, not as a blank.
            return dt.isValid() ? dt.toString(c.format) : v.toString();
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Text under a number format does not convert and goes on to the general rules below.
        if (ok) {
            if (c.zeroAsEmpty && d == 0)
                return {};
            return formatFloat(c.format, d);
        }
    }
    if (c.zeroAsEmpty && v.toDouble() == 0)
        return {};
    if (v.metaType().id() == QMetaType::Double)
        return formatNumber(v.toDouble());
    return v.toString();
}

// Shared by data() and multiData(), so that a cell gives the same answer by either way.
QVariant QueryRowsModel::cellData(const QVariant& v, const Column& col, int role) {
    switch (role) {
    case Qt::DisplayRole:
        return col.icon ? QVariant() : QVariant(displayText(v, col));
    case Qt::DecorationRole:
        return col.icon ? QVariant(col.icon(v)) : QVariant();
    case Qt::BackgroundRole:
        return col.background.isValid() ? QVariant(col.background) : QVariant();
    case Qt::EditRole:
    case Qt::UserRole:
        return v;
    case Qt::TextAlignmentRole:
        if (col.align)
            return QVariant::fromValue(col.align);
        // A column with a format and no alignment of its own goes to the right: "0.00" and
        // "dd.MM.yyyy" do, "hh:mm" does not.
        if (!col.format.isEmpty() && !col.format.contains(QLatin1Char('h')))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant QueryRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return {};
    static const Column plain;
    return cellData(m_rows[index.row()][f], m_columns.empty() ? plain : m_columns[index.column()], role);
}

void QueryRowsModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    // A grid asks a cell for all it draws at once: the cell is found once.
    const int f = index.isValid() && index.row() < static_cast<int>(m_rows.size()) ? fieldOfColumn(index.column()) : -1;
    if (f < 0) {
        // The span may carry values from an earlier cell, so each role is cleared rather than left
        // alone.
        for (QModelRoleData& d : roleDataSpan)
            d.clearData();
        return;
    }
    static const Column plain;
    const QVariant& v = m_rows[size_t(index.row())][size_t(f)];
    const Column& c = m_columns.empty() ? plain : m_columns[size_t(index.column())];
    for (QModelRoleData& d : roleDataSpan)
        d.setData(cellData(v, c, d.role()));
}

QVariant QueryRowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (m_columns.empty())
        return section < m_fields.size() ? m_fields.at(section) : QVariant();
    if (section < 0 || section >= static_cast<int>(m_columns.size()))
        return {};
    return caption(m_columns[section]);
}

QVariant QueryRowsModel::value(int row, const QString& field) const {
    const int f = fieldIndex(field);
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || f < 0)
        return {};
    return m_rows[row][f];
}

int QueryRowsModel::findRow(const QString& field, const QVariant& v) const {
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    // The comparison as text finds a key stored as the number 5 when it is looked for as "5".
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r][f] == v || m_rows[r][f].toString() == v.toString())
            return static_cast<int>(r);
    return -1;
}
} // namespace lv::ui
