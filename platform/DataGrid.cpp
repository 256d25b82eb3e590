#include "platform/DataGrid.h"

#include "core/util/Format.h"
#include "platform/GridDelegate.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlRecord>
#include <QStyle>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace lv::ui {

bool QueryRowsModel::setQuery(const QString& sql, const db::ParamList& params, db::Connection& c) {
    // A refresh runs the statement read last time: it is prepared once and
    // kept, and reset after reading so that no snapshot stays open.
    const QString connection = c.qdb().connectionName();
    if (!m_query || m_querySql != sql || m_queryConnection != connection) {
        m_query.reset();
        auto prepared = std::make_unique<db::Query>(c);
        prepared->raw().setForwardOnly(true);
        prepared->prepare(sql);
        m_query = std::move(prepared);
        m_querySql = sql;
        m_queryConnection = connection;
    }
    db::Query& q = *m_query;
    try {
        q.bind(params).exec();
    } catch (...) {
        m_query.reset();
        throw;
    }
    QStringList fields;
    const QSqlRecord rec = q.raw().record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    std::vector<Row> all;
    while (q.next()) {
        Row row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row.push_back(q.value(i));
        all.push_back(std::move(row));
    }
    q.raw().finish();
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
    m_atStart = m_atEnd = true;
    m_fields = std::move(fields);
    m_allRows = std::move(all);
    applyFilter();
    endResetModel();
    return true;
}

void QueryRowsModel::replaceRows(std::vector<Row> rows) {
    const size_t oldCount = m_rows.size();
    const size_t newCount = rows.size();
    size_t head = 0;
    while (head < oldCount && head < newCount && m_rows[head] == rows[head])
        ++head;
    size_t tail = 0;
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
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin() + at),
                      std::make_move_iterator(rows.begin() + at + std::ptrdiff_t(newCount - oldCount)));
        endInsertRows();
    }
}

void QueryRowsModel::setColumns(std::vector<Column> columns) {
    // The views learn of the new columns at once, not only at the next query.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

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
    const bool sameFields = m_list && m_fields == list->fields();
    m_list = std::move(list);
    m_list->setFilter(m_filterField, m_filterText);
    if (sameFields) {
        resetRows({}, true, true);
        return;
    }
    beginResetModel();
    m_fields = m_list->fields();
    m_rows.clear();
    m_allRows.clear();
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
    m_atStart = atStart;
    m_atEnd = atEnd;
    if (rows.empty())
        return;
    beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
    m_rows = std::move(rows);
    endInsertRows();
}

void QueryRowsModel::reloadFrom(const Row* from, int minRows) {
    const int n = std::max(kPage, minRows);
    std::vector<Row> rows = m_list->after(from, n, true);
    if (from && rows.empty()) {
        anchorAtEnd();
        return;
    }
    const bool atStart = !from || rows.empty() || m_list->before(&rows.front(), 1).empty();
    const bool atEnd = static_cast<int>(rows.size()) < n;
    resetRows(std::move(rows), atStart, atEnd);
}

int QueryRowsModel::anchorAt(const Row* row) {
    if (!row) {
        reloadFrom(nullptr);
        return m_rows.empty() ? -1 : 0;
    }
    std::vector<Row> before = m_list->before(row, kPage / 2);
    std::vector<Row> after = m_list->after(row, kPage, true);
    const bool atStart = static_cast<int>(before.size()) < kPage / 2;
    const bool atEnd = static_cast<int>(after.size()) < kPage;
    const int at = static_cast<int>(before.size()) - (after.empty() ? 1 : 0);
    std::vector<Row> rows(std::make_move_iterator(before.rbegin()), std::make_move_iterator(before.rend()));
    std::move(after.begin(), after.end(), std::back_inserter(rows));
    resetRows(std::move(rows), atStart, atEnd);
    return at;
}

int QueryRowsModel::anchorAtEnd() {
    std::vector<Row> last = m_list->before(nullptr, kPage);
    const bool atStart = static_cast<int>(last.size()) < kPage;
    resetRows({std::make_move_iterator(last.rbegin()), std::make_move_iterator(last.rend())}, atStart, true);
    return static_cast<int>(m_rows.size()) - 1;
}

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

int QueryRowsModel::seekText(const QString& field, const QString& text, Match how) {
    if (!m_list)
        return findText(field, text, how);
    const std::optional<Row> r = m_list->find(field, text, how);
    if (!r)
        return -1;
    const int i = indexOf(*r);
    return i >= 0 ? i : anchorAt(&*r);
}

int QueryRowsModel::seekRow(const QString& field, const QVariant& v) {
    const int i = findRow(field, v);
    if (i >= 0 || !m_list || field.compare(m_list->keyField(), Qt::CaseInsensitive) != 0)
        return i;
    const std::optional<Row> r = m_list->rowOfKey(v);
    return r ? anchorAt(&*r) : -1;
}

namespace {
bool isTimeFormat(const QString& format) {
    return format.contains(QLatin1Char('h')) || format.contains(QLatin1Char('d'));
}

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
    m_filterField = field;
    m_filterText = text;
    if (m_list) {
        m_list->setFilter(field, text);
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

int QueryRowsModel::fieldOfColumn(int column) const {
    if (m_columns.empty())
        return column;
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return -1;
    return fieldIndex(m_columns[column].field);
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
            return dt.isValid() ? dt.toString(c.format) : v.toString();
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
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
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r][f] == v || m_rows[r][f].toString() == v.toString())
            return static_cast<int>(r);
    return -1;
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new QueryRowsModel(this)) {
    setModel(m_model);
    setUpListView(this);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
    // Queued: the scroll bar also moves while the model is being reset.
    connect(
        verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fetchAboveIfNear(); }, Qt::QueuedConnection);
    // What changed since the view last laid out its rows: rows appended at
    // the end alone, or anything else.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (last == m_model->rowCount() - 1 && !m_relayoutAll)
            m_appendedFrom = m_appendedFrom < 0 ? first : std::min(m_appendedFrom, first);
        else
            m_relayoutAll = true;
    });
    const auto everything = [this] { m_relayoutAll = true; };
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, everything);
    connect(m_model, &QAbstractItemModel::modelReset, this, everything);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, everything);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, everything);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, everything);
    // A row changed while a layout is pending is not drawn by the view
    // itself: it waits for the layout to draw everything.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_appendedFrom >= 0)
            m_relayoutAll = true;
    });
}

void DataGrid::doItemsLayout() {
    const int from = std::exchange(m_appendedFrom, -1);
    const bool all = std::exchange(m_relayoutAll, false);
    if (all || from < 0 || !isVisible()) {
        QTableView::doItemsLayout();
        return;
    }
    // Only rows appended at the end: the rows above stay as they were drawn,
    // and only the new ones are drawn (a till's line per scan, not the whole
    // sale again).
    updateGeometries();
    const int last = m_model->rowCount() - 1;
    const int top = std::max(0, rowViewportPosition(from));
    const int bottom = std::min(viewport()->height(), rowViewportPosition(last) + rowHeight(last));
    if (top < bottom)
        viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

namespace {
// The list's header, which does not show the selection (its sections are not
// highlighted): a new current row does not repaint it.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // As the view's own header is.
        setSectionsClickable(true);
    }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& old) override {
        if (highlightSections())
            QHeaderView::currentChanged(current, old);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        if (highlightSections())
            QHeaderView::selectionChanged(selected, deselected);
    }
};
} // namespace

void DataGrid::setUpListView(QTableView* view) {
    if (!dynamic_cast<GridHeader*>(view->horizontalHeader()))
        view->setHorizontalHeader(new GridHeader(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control: stepping through the cells of
    // every row would keep a keyboard user in a long list for ever (the
    // arrows move within it).
    view->setTabKeyNavigation(false);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->setItemDelegate(new GridDelegate(view));
}

void DataGrid::setColumns(std::vector<QueryRowsModel::Column> columns) {
    m_model->setColumns(std::move(columns));
    applyColumns();
}

void DataGrid::applyColumns() {
    applyColumns(this, m_model->columns());
}

namespace {
// The widest a date or time of that format gets, with the cell's margins.
int timeWidth(const QTableView* view, const QString& format) {
    const QString widest = QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)).toString(format);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(widest) + 2 * margin + 4;
}
} // namespace

void DataGrid::applyColumns(QTableView* view, const std::vector<QueryRowsModel::Column>& cols) {
    const int charW = view->fontMetrics().averageCharWidth();
    const QFontMetrics header = view->horizontalHeader()->fontMetrics();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        view->setColumnHidden(i, cols[i].hidden);
        // A column is never narrower than its caption, nor a date or a time
        // than the whole of it: digits are wider than the average letter.
        if (cols[i].width > 0) {
            int w = std::max(cols[i].width * charW + 8, header.horizontalAdvance(cols[i].caption) + 16);
            if (isTimeFormat(cols[i].format))
                w = std::max(w, timeWidth(view, cols[i].format));
            view->setColumnWidth(i, w);
        }
    }
}

void DataGrid::open(const QString& sql, const db::ParamList& params, db::Connection& c) {
    m_list.reset();
    m_sql = sql;
    m_params = params;
    m_conn = &c;
    refresh();
}

void DataGrid::open(std::shared_ptr<KeysetList> list) {
    m_sql.clear();
    m_params.clear();
    refreshList(std::move(list));
}

void DataGrid::refreshList(std::shared_ptr<KeysetList> list) {
    const QVariant key = currentValue(m_keyField);
    const int oldRow = currentRowIndex();
    const int oldColumn = currentIndex().isValid() ? currentIndex().column() : -1;
    // The same list read again starts where it was read from, so that the
    // current row stays at its place when its element is gone.
    const bool same = list == m_list && m_model->isPaged() && m_model->rowCount() > 0;
    const std::optional<QueryRowsModel::Row> first = same ? std::optional(m_model->rowAt(0)) : std::nullopt;
    const int part = same && oldRow >= 0 ? m_model->rowAt(oldRow).back().toInt() : -1;
    m_list = std::move(list);
    const std::optional<QueryRowsModel::Row> at = key.isNull() ? std::nullopt : m_list->rowOfKey(key, part);
    m_model->setList(m_list);
    applyColumns();
    if (at) {
        goToRow(m_model->anchorAt(&*at));
    } else {
        m_model->reloadFrom(first ? &*first : nullptr, oldRow + 1);
        if (m_model->rowCount() == 0)
            return;
        goToRow(qBound(0, oldRow, m_model->rowCount() - 1));
    }
    if (oldColumn >= 0 && oldColumn < m_model->columnCount() && !isColumnHidden(oldColumn))
        setCurrentIndex(m_model->index(currentRowIndex(), oldColumn));
}

void DataGrid::goToRow(int row) {
    if (row < 0)
        return;
    selectRow(row);
    scrollTo(m_model->index(row, 0));
}

void DataGrid::fetchAboveIfNear() {
    if (!m_model->isPaged() || m_model->atStart())
        return;
    const int top = std::max(0, rowAt(0));
    if (top >= QueryRowsModel::kPage / 4)
        return;
    const int added = m_model->fetchBefore();
    if (added > 0)
        scrollTo(m_model->index(top + added, 0), QAbstractItemView::PositionAtTop);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!m_model->isPaged())
        return QTableView::moveCursor(action, modifiers);
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (action == MoveHome && ctrl && !m_model->atStart()) {
        const int r = m_model->anchorAt(nullptr);
        return r < 0 ? QModelIndex() : m_model->index(r, column);
    }
    if (action == MoveEnd && ctrl && !m_model->atEnd()) {
        const int r = m_model->anchorAtEnd();
        return r < 0 ? QModelIndex() : m_model->index(r, column);
    }
    const int row = currentRowIndex();
    if ((action == MoveUp || action == MovePageUp) && row < QueryRowsModel::kPage / 2)
        m_model->fetchBefore();
    if ((action == MoveDown || action == MovePageDown) && row > m_model->rowCount() - QueryRowsModel::kPage / 2)
        m_model->fetchMore({});
    return QTableView::moveCursor(action, modifiers);
}

void DataGrid::selectAll() {
    if (m_model->isPaged() && !(m_model->atStart() && m_model->atEnd())) {
        const int cur = currentRowIndex();
        const std::optional<QueryRowsModel::Row> row = cur >= 0 ? std::optional(m_model->rowAt(cur)) : std::nullopt;
        m_model->fetchAll();
        const int at = row ? m_model->indexOf(*row) : -1;
        if (at >= 0)
            selectionModel()->setCurrentIndex(m_model->index(at, std::max(0, currentIndex().column())),
                                              QItemSelectionModel::NoUpdate);
    }
    QTableView::selectAll();
}

void DataGrid::refresh() {
    if (m_list) {
        refreshList(m_list);
        return;
    }
    if (m_sql.isEmpty())
        return;
    const QVariant key = currentValue(m_keyField);
    const int oldRow = currentRowIndex();
    const int oldColumn = currentIndex().isValid() ? currentIndex().column() : -1;
    // Columns are laid out again only when the model was reset.
    if (m_model->setQuery(m_sql, m_params, *m_conn))
        applyColumns();
    if (key.isNull() || !locateId(key)) {
        if (m_model->rowCount() == 0)
            return;
        selectRow(qBound(0, oldRow, m_model->rowCount() - 1));
    }
    // A user who edits cell after cell stays in the column he was in.
    if (oldColumn >= 0 && oldColumn < m_model->columnCount() && !isColumnHidden(oldColumn))
        setCurrentIndex(m_model->index(currentRowIndex(), oldColumn));
}

int DataGrid::currentRowIndex() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

QVariant DataGrid::currentValue(const QString& field) const {
    return m_model->value(currentRowIndex(), field);
}

bool DataGrid::locateId(const QVariant& key) {
    const int r = m_model->seekRow(m_keyField, key);
    if (r < 0)
        return false;
    selectRow(r);
    scrollTo(m_model->index(r, 0));
    return true;
}

quint32 DataGrid::columnFlags() const {
    quint32 flags = 0;
    for (int i = 0; i < m_model->columnCount() && i < 32; ++i)
        if (!isColumnHidden(i))
            flags |= 1u << i;
    return flags;
}

void DataGrid::setColumnFlags(quint32 flags) {
    const auto& cols = m_model->columns();
    for (int i = 0; i < m_model->columnCount() && i < 32; ++i) {
        const bool declaredHidden = i < static_cast<int>(cols.size()) && cols[i].hidden;
        setColumnHidden(i, declaredHidden || !(flags & (1u << i)));
    }
}

bool DataGrid::chooseColumns() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Выбор колонок"));
    auto* lay = new QVBoxLayout(&d);
    std::vector<QCheckBox*> boxes;
    const auto& cols = m_model->columns();
    for (int i = 0; i < m_model->columnCount(); ++i) {
        if (i < static_cast<int>(cols.size()) && cols[i].hidden) {
            boxes.push_back(nullptr);
            continue;
        }
        auto* b = new QCheckBox(m_model->headerData(i, Qt::Horizontal).toString(), &d);
        b->setChecked(!isColumnHidden(i));
        lay->addWidget(b);
        boxes.push_back(b);
    }
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    lay->addWidget(bb);
    connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        if (boxes[i])
            setColumnHidden(i, !boxes[i]->isChecked());
    return true;
}

bool DataGrid::findNext(const QString& text) {
    if (text.isEmpty())
        return false;
    const QString needle = text.toCaseFolded();
    const int rows = m_model->rowCount();
    const int start = currentRowIndex() + 1;
    for (int n = 0; n < rows; ++n) {
        const int r = (start + n) % rows;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (isColumnHidden(c))
                continue;
            if (m_model->data(m_model->index(r, c)).toString().toCaseFolded().contains(needle)) {
                selectRow(r);
                scrollTo(m_model->index(r, c));
                return true;
            }
        }
    }
    return false;
}

bool DataGrid::findInField(const QString& field, const QString& text) {
    if (text.isEmpty())
        return false;
    for (auto how : {QueryRowsModel::Match::Exact, QueryRowsModel::Match::Prefix, QueryRowsModel::Match::Contains}) {
        const int r = m_model->seekText(field, text, how);
        if (r >= 0) {
            selectRow(r);
            scrollTo(m_model->index(r, 0));
            return true;
        }
    }
    return false;
}

void DataGrid::setFilter(const QString& field, const QString& text) {
    const QVariant key = currentValue(m_keyField);
    m_model->setFilter(field, text);
    applyColumns();
    if (!key.isNull() && locateId(key))
        return;
    if (m_model->rowCount() > 0)
        selectRow(0);
}

} // namespace lv::ui
