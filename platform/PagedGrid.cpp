/*
 * Shows a list in a table view and holds only the rows read so far, getting further ones from a
 * source function that is given a row count. The model appends what the source returns and stops
 * asking once a read comes back short, until the next reset installs another source. The grid
 * opens a source at its first row, or reopens one and looks for the row that was current by the
 * values of its key fields.
 */
#include "platform/PagedGrid.h"

#include <QHeaderView>

#include <algorithm>

namespace lv::ui {

PagedRowsModel::PagedRowsModel(QStringList fields, QObject* parent)
    : QAbstractTableModel(parent), m_fields(std::move(fields)) {}

int PagedRowsModel::fieldIndex(const QString& field) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void PagedRowsModel::setColumns(std::vector<Column> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    m_columnField.clear();
    // Kept parallel to m_columns, so data() needs no search by name for each cell; a column whose
    // field is unknown gets -1 and shows empty cells.
    for (const Column& c : m_columns)
        m_columnField.push_back(fieldIndex(c.field));
    endResetModel();
}

void PagedRowsModel::reset(Source source) {
    beginResetModel();
    m_rows.clear();
    m_source = std::move(source);
    // An empty source counts as already read to its end, so append() never calls it; clear()
    // relies on this.
    m_atEnd = !m_source;
    endResetModel();
    // The first page goes in after the reset has ended, because append() announces its own row
    // insertion.
    append(m_pageSize);
}

void PagedRowsModel::clear() {
    reset({});
}

void PagedRowsModel::append(int n) {
    if (m_atEnd || n <= 0)
        return;
    std::vector<Row> more = m_source(n);
    // A short read marks the end: asked for 50, 30 rows finish the list. Exactly 50 leave it open,
    // and the next read, returning none, closes it.
    if (static_cast<int>(more.size()) < n)
        m_atEnd = true;
    if (more.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // The last index is inclusive: 20 rows added to 100 are announced as 100 to 119. An empty read
    // has returned above, as it has no such range.
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
}

void PagedRowsModel::fetchUntil(int rows) {
    // One read for the whole span: a journal re-read after a save comes back
    // to where the user had scrolled without a query per page.
    const int missing = rows - static_cast<int>(m_rows.size());
    if (missing > 0)
        append(std::max(missing, m_pageSize));
}

QVariant PagedRowsModel::value(int row, const QString& field) const {
    const int f = fieldIndex(field);
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || f < 0)
        return {};
    return m_rows[row][f];
}

// Searches only the rows already loaded; fields and values pair up by position, and an unknown
// field makes every row fail.
int PagedRowsModel::findRow(const QStringList& fields, const QVariantList& values) const {
    std::vector<int> idx;
    for (const QString& f : fields)
        idx.push_back(fieldIndex(f));
    for (size_t r = 0; r < m_rows.size(); ++r) {
        bool same = true;
        for (size_t i = 0; i < idx.size() && same; ++i)
            same = idx[i] >= 0 && m_rows[r][idx[i]] == values.value(static_cast<int>(i));
        if (same)
            return static_cast<int>(r);
    }
    return -1;
}

int PagedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PagedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant PagedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()) ||
        index.column() >= static_cast<int>(m_columns.size()))
        return {};
    const int f = m_columnField[index.column()];
    if (f < 0)
        return {};
    return QueryRowsModel::cellData(m_rows[index.row()][f], m_columns[index.column()], role);
}

QVariant PagedRowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (section < 0 || section >= static_cast<int>(m_columns.size()))
        return {};
    return QueryRowsModel::caption(m_columns[section]);
}

bool PagedRowsModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd;
}

void PagedRowsModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid())
        append(m_pageSize);
}

// ---------------------------------------------------------------------------

PagedGrid::PagedGrid(QStringList fields, QStringList keyFields, QWidget* parent)
    : QTableView(parent), m_model(new PagedRowsModel(std::move(fields), this)), m_keyFields(std::move(keyFields)) {
    setModel(m_model);
    DataGrid::setUpListView(this);
    // The last column takes what the window has to spare.
    horizontalHeader()->setStretchLastSection(true);
}

void PagedGrid::setColumns(std::vector<PagedRowsModel::Column> columns) {
    m_model->setColumns(std::move(columns));
    DataGrid::applyColumns(this, m_model->columns());
}

void PagedGrid::open(PagedRowsModel::Source source) {
    m_model->reset(std::move(source));
    DataGrid::applyColumns(this, m_model->columns());
    if (!isEmpty())
        selectRowAt(0);
}

void PagedGrid::reopen(PagedRowsModel::Source source) {
    const int oldRow = currentRowIndex();
    const int loaded = m_model->rowCount();
    // The key is taken before the reset, which drops both the current index and the old rows.
    QVariantList key;
    for (const QString& f : m_keyFields)
        key << currentValue(f);
    m_model->reset(std::move(source));
    DataGrid::applyColumns(this, m_model->columns());
    m_model->fetchUntil(std::max(loaded, oldRow + 1));
    if (isEmpty())
        return;
    int row = oldRow >= 0 ? m_model->findRow(m_keyFields, key) : -1;
    // When the row is gone, its old position is used within the new bounds: old row 7 in a list of
    // 5 gives row 4, and no old row (-1) gives row 0.
    if (row < 0)
        row = std::clamp(oldRow, 0, m_model->rowCount() - 1);
    selectRowAt(row);
}

int PagedGrid::currentRowIndex() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

QVariant PagedGrid::currentValue(const QString& field) const {
    return m_model->value(currentRowIndex(), field);
}

void PagedGrid::selectRowAt(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The first shown column: hidden ones take no current cell.
    int column = 0;
    // With columns 0 and 1 hidden this stops at 2; it goes no further than the last column.
    while (column < m_model->columnCount() - 1 && isColumnHidden(column))
        ++column;
    setCurrentIndex(m_model->index(row, column));
    selectRow(row);
    scrollTo(m_model->index(row, column));
}

} // namespace lv::ui
