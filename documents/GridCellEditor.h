#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>

class QTableView;

namespace lv::documents {

// The in-grid editor EditTXT: an edit laid over one cell of a grid, the
// cell's text selected. Enter commits and gives the grid the focus back,
// leaving it commits too, Esc drops the edit.
class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit GridCellEditor(QTableView* grid);

    void open(const QModelIndex& cell, const QString& text);
    // Opened by the first character typed on the cell: the edit starts with
    // it, the cursor after it, as the user goes on typing.
    void openTyped(const QModelIndex& cell, const QString& typed);
    bool isOpen() const { return isVisible(); }

signals:
    void committed(const QModelIndex& cell, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void finish(bool commit);

    QTableView* m_grid;
    QPersistentModelIndex m_cell;
    bool m_finishing = false;
};

} // namespace lv::documents
