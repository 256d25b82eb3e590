/*
 * Presents a SheetTable to a Qt view with its row 0 taken out as the column captions, so model row
 * 0 is table row 1. Both loaders end in setTextTable, which swaps the table inside a model reset.
 * Texts come from that table, but backgrounds are asked of the wizard by reference, so the wizard
 * must outlive the model and recolour must follow a change of assignment.
 */
#include "exchange/ImportGrid.h"

#include "exchange/ImportWizard.h"

namespace lv::exchange {

ImportGridModel::ImportGridModel(const ImportWizard& wizard, QObject* parent)
    : QAbstractTableModel(parent), m_wizard(wizard) {}

void ImportGridModel::setTextTable(SheetTable t) {
    beginResetModel();
    m_table = std::move(t);
    // Captions are read from row 0, so even an empty table keeps one; the model then has 1 - 1 = 0
    // rows.
    if (m_table.rows.empty())
        m_table.rows.emplace_back();
    endResetModel();
}

void ImportGridModel::setSheetTable(const SheetTable& sheet) {
    // The added heading pushes the sheet down by one: its first row becomes grid row 1 and can be
    // clicked as the start row.
    SheetTable t;
    t.columns = sheet.columns;
    t.rows.reserve(sheet.rows.size() + 1);
    std::vector<QString> heading;
    for (int c = 0; c < sheet.columns; ++c)
        heading.push_back(QString::number(c + 1));
    t.rows.push_back(std::move(heading));
    t.rows.insert(t.rows.end(), sheet.rows.begin(), sheet.rows.end());
    setTextTable(std::move(t));
}

void ImportGridModel::recolour() {
    // An empty model has no corner cells to span the range with.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

int ImportGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, m_table.rowCount() - 1);
}

int ImportGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.columns;
}

QVariant ImportGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = gridRow(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_table.cell(row, index.column());
    if (role == Qt::BackgroundRole) {
        const QColor c = m_wizard.cellColor(row, index.column());
        // An empty variant leaves the cell to the view's own background.
        return c.isValid() ? QVariant(c) : QVariant();
    }
    return {};
}

bool ImportGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_editable)
        return false;
    // A row may hold fewer cells than the table has columns: a row of 2 cells edited in column 4
    // first grows to 5.
    auto& cells = m_table.rows[static_cast<size_t>(gridRow(index.row()))];
    if (index.column() >= static_cast<int>(cells.size()))
        cells.resize(static_cast<size_t>(index.column()) + 1);
    cells[static_cast<size_t>(index.column())] = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ImportGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ImportGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return m_table.cell(0, section);
    return gridRow(section);
}

} // namespace lv::exchange
