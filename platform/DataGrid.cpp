#include "platform/DataGrid.h"

#include "core/util/Format.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QSqlRecord>
#include <QStyle>
#include <QVBoxLayout>

namespace lv::ui {

void QueryRowsModel::setQuery(const QString& sql, const db::ParamList& params, db::Connection& c) {
    db::Query q(sql, c);
    q.bind(params).exec();
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_allRows.clear();
    const QSqlRecord rec = q.raw().record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    while (q.next()) {
        std::vector<QVariant> row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row.push_back(q.value(i));
        m_allRows.push_back(std::move(row));
    }
    applyFilter();
    endResetModel();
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
    endResetModel();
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
    beginResetModel();
    m_filterField = field;
    m_filterText = text;
    applyFilter();
    endResetModel();
}

void QueryRowsModel::applyFilter() {
    const int f = fieldIndex(m_filterField);
    if (m_filterText.isEmpty() || f < 0) {
        m_rows = m_allRows;
        return;
    }
    const QString folded = m_filterText.toCaseFolded();
    m_rows.clear();
    for (const auto& row : m_allRows)
        if (matches(row[f], folded, Match::Contains))
            m_rows.push_back(row);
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
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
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
}

void DataGrid::setUpListView(QTableView* view) {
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
    m_sql = sql;
    m_params = params;
    m_conn = &c;
    refresh();
}

void DataGrid::refresh() {
    if (m_sql.isEmpty())
        return;
    const QVariant key = currentValue(m_keyField);
    const int oldRow = currentRowIndex();
    const int oldColumn = currentIndex().isValid() ? currentIndex().column() : -1;
    m_model->setQuery(m_sql, m_params, *m_conn);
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
    const int r = m_model->findRow(m_keyField, key);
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
        const int r = m_model->findText(field, text, how);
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
