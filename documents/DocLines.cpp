#include "documents/DocLines.h"

#include "core/db/DbError.h"
#include "core/documents/DocumentRecord.h"
#include "core/documents/EditRules.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/CellEditor.h"
#include "platform/GridDelegate.h"
#include "platform/GridKeys.h"

#include <QHeaderView>

namespace lv::documents {

namespace {

// What a refusal of the record or of the database says, "" when none.
template <typename Action> QString refusalOf(Action&& action) {
    try {
        return action();
    } catch (const db::DbError& e) {
        return e.text();
    }
}

} // namespace

DocLines::DocLines(DocumentRecord& record, DocLinesHost& host, QWidget* parent)
    : QObject(parent), m_record(record), m_host(host), m_grid(new ui::DataGrid(parent)),
      m_editor(new ui::CellEditor(m_grid)) {
    m_grid->setObjectName(QStringLiteral("TabDoc"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(m_editor, &ui::CellEditor::committed, this, &DocLines::commit);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &DocLines::editCurrent);
    ui::GridKeys::install(m_grid, {.enter = [this] { editCurrent(); },
                                   .insert = [this] { m_host.addLineAsked(); },
                                   .remove = [this] { deleteCurrent(); },
                                   .active = [this] { return !m_record.isReadOnly(); },
                                   .typed =
                                       [this](const QString& t) {
                                           // A number typed on a quantity or price starts its editing,
                                           // as in a spreadsheet: no keystroke is lost on the way.
                                           const bool numeric =
                                               t.size() == 1 &&
                                               (t.at(0).isDigit() || QStringLiteral(",.-").contains(t.at(0)));
                                           return numeric && startTyping(t);
                                       }});
}

QLineEdit* DocLines::cellEditor() const {
    return m_editor->edit();
}

QString DocLines::keyField() const {
    return m_record.linesTable() == m_record.entry().workTable ? QStringLiteral("idStrTMP") : QStringLiteral("idStr");
}

int DocLines::currentKey() const {
    return m_grid->currentValue(keyField()).toInt();
}

QString DocLines::fieldAt(int column) const {
    const auto& columns = m_grid->rows()->columns();
    return column >= 0 && column < int(columns.size()) ? columns[column].field : QString();
}

void DocLines::open() {
    if (!m_record.entry().hasLines()) {
        m_grid->hide();
        return;
    }
    m_grid->setKeyField(keyField());
    m_grid->setColumns(m_host.gridColumns());
    m_grid->open(m_host.gridSql());
    // The goods' name takes the width the other columns leave; a number is
    // never cut short ("1000,…" tells nobody how many), its column grows.
    const auto& columns = m_grid->rows()->columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[c].field == m_host.goodsColumn()) {
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        if (columns[c].hidden)
            continue;
        const int wanted = static_cast<QAbstractItemView*>(m_grid)->sizeHintForColumn(c);
        if (wanted > m_grid->columnWidth(c))
            m_grid->setColumnWidth(c, wanted);
    }
    if (!m_grid->currentIndex().isValid())
        focusCell(0, -1, false);
    m_host.linesShown();
}

void DocLines::refresh() {
    // The statement names the document's current ID: a new document gets
    // its own at the first save, or another temporary one before its first
    // line, and the grid follows. The current cell stays on its line, or on
    // the same row number when the line is gone (or was stored anew).
    const QVariant key = m_grid->currentValue(keyField());
    const int row = m_grid->currentRowIndex();
    const int column = m_grid->currentIndex().column();
    open();
    const int rows = m_grid->rows()->rowCount();
    int r = key.isValid() && !key.isNull() ? m_grid->rows()->findRow(keyField(), key) : -1;
    if (r < 0 && rows > 0)
        r = qBound(0, row, rows - 1);
    focusCell(r, column, false);
}

int DocLines::firstEditableColumn(int from) const {
    const auto& columns = m_grid->rows()->columns();
    for (int c = from; c < int(columns.size()); ++c)
        if (!columns[c].hidden && m_host.editableField(columns[c].field))
            return c;
    return -1;
}

void DocLines::focusCell(int row, int column, bool focus) {
    if (row < 0 || row >= m_grid->rows()->rowCount())
        return;
    if (column < 0 || m_grid->isColumnHidden(column)) {
        column = 0;
        while (column < m_grid->rows()->columnCount() - 1 && m_grid->isColumnHidden(column))
            ++column;
    }
    m_grid->setCurrentIndex(m_grid->rows()->index(row, column));
    if (focus)
        m_grid->setFocus();
}

void DocLines::focusLastLine() {
    if (m_grid->rows()->rowCount() > 0)
        focusCell(m_grid->rows()->rowCount() - 1, firstEditableColumn(0));
}

void DocLines::markMadeProducts() {
    // Made products stand out among the goods: the first shown cell of their
    // line (the grid's field "VT" is 1) has a red frame.
    ui::DataGrid* grid = m_grid;
    grid->setItemDelegate(new ui::FramedCells(
        [grid](const QModelIndex& cell) {
            const ui::QueryRowsModel* rows = grid->rows();
            int first = 0;
            while (first < rows->columnCount() && grid->isColumnHidden(first))
                ++first;
            return cell.column() == first && rows->value(cell.row(), QStringLiteral("VT")).toInt() == 1
                       ? QColor(Qt::red)
                       : QColor();
        },
        grid));
}

void DocLines::deleteCurrent() {
    if (m_record.isReadOnly() || m_grid->isEmpty())
        return;
    const int key = currentKey();
    if (key <= 0)
        return;
    if (const QString refused = m_record.deleteLine(key); !refused.isEmpty())
        ShowMessage(refused);
    refresh();
    m_host.linesEdited();
}

void DocLines::editCurrent() {
    if (m_record.isReadOnly() || m_grid->isEmpty())
        return;
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid())
        return;
    const QString field = fieldAt(cell.column());
    const int key = currentKey();
    if (const std::optional<QString> done = m_host.cellCommand(key, field)) {
        if (!done->isEmpty())
            ShowMessage(*done);
        refresh();
        m_host.linesEdited();
        return;
    }
    if (field == m_host.goodsColumn()) {
        if (m_host.lineTakesOtherGoods(key))
            m_host.pickOtherGoods(key);
        return;
    }
    if (!m_host.editableField(field))
        return;
    const QVariant v = m_grid->currentValue(field);
    m_editor->open(cell, v.isNull() ? QString() : formatNumber(v.toDouble()), key);
}

bool DocLines::startTyping(const QString& typed) {
    if (m_record.isReadOnly() || m_grid->isEmpty())
        return false;
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid() || !m_host.editableField(fieldAt(cell.column())))
        return false;
    m_editor->openTyped(cell, typed, currentKey());
    return true;
}

void DocLines::dropEdit() {
    m_editor->cancel();
}

void DocLines::commit(const QVariant& rowKey, int column, const QString& text) {
    const QString field = fieldAt(column);
    if (field.isEmpty())
        return;
    const int key = rowKey.toInt();
    const int next = firstEditableColumn(column + 1);
    // A cell emptied and left so changes nothing: the line keeps its value
    // and the cursor moves on as after any other entry.
    if (text.trimmed().isEmpty()) {
        focusCell(m_grid->rows()->findRow(keyField(), key), next >= 0 ? next : column);
        return;
    }
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok) {
        ShowMessage(doctext::notANumber(text));
        return;
    }
    if (const QString refusal = refusalOf([&] { return m_host.commitCell(key, field, v); }); !refusal.isEmpty())
        ShowMessage(refusal);
    refresh();
    // On to the next cell to fill in the same line.
    focusCell(m_grid->rows()->findRow(keyField(), key), next >= 0 ? next : column);
    m_host.linesEdited();
}

} // namespace lv::documents
