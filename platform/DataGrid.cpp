#include "platform/DataGrid.h"

#include "platform/GridDelegate.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace lv::ui {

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
    // sale again). While every row still fits the viewport unscrolled, the
    // view's geometry (headers, scroll bars) stays as it was.
    const int last = m_model->rowCount() - 1;
    const int end = rowViewportPosition(last) + rowHeight(last);
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() > 0 || bar->value() > 0 || end > viewport()->height())
        updateGeometries();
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
            if (QueryRowsModel::isTimeFormat(cols[i].format))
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

void DataGrid::open(db::Read& read) {
    m_list.reset();
    m_sql = read.sql();
    m_params = read.params();
    m_conn = &read.connection();
    refresh(&read);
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
    refresh(nullptr);
}

void DataGrid::refresh(db::Read* sent) {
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
    if (m_model->setQuery(m_sql, m_params, *m_conn, sent))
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

bool DataGrid::refreshAppended(const QString& sql, const db::ParamList& params) {
    if (m_list || m_sql.isEmpty() || !m_conn)
        return false;
    return m_model->appendQuery(sql, params, *m_conn);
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
