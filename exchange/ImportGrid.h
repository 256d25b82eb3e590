#pragma once

#include "exchange/SheetTable.h"

#include <QAbstractTableModel>

namespace lv::exchange {

class ImportWizard;

// The import wizard's grid: row 0 of the table is the grid's fixed heading
// (the column numbers of a workbook, the first line of a text file) and shows
// as the column captions; the rows below it are the grid's rows 1, 2, ...,
// coloured by the wizard's assignment and editable until the wizard starts.
class ImportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ImportGridModel(const ImportWizard& wizard, QObject* parent = nullptr);

    // A text file as it is; a worksheet under a heading row of column numbers.
    void setTextTable(SheetTable t);
    void setSheetTable(const SheetTable& sheet);
    const SheetTable& table() const { return m_table; }
    void setEditable(bool on) { m_editable = on; }
    // Repaints after the assignment changed.
    void recolour();

    // Grid row of a model row and back (the heading is not a model row).
    static int gridRow(int modelRow) { return modelRow + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    const ImportWizard& m_wizard;
    SheetTable m_table;
    bool m_editable = true;
};

} // namespace lv::exchange
