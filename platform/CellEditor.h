#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QLineEdit;
class QModelIndex;
class QTableView;

namespace lv::ui {

// The in-place editor of a grid cell (the windows' "EditTXT"), the one every
// grid of both programs edits its cells with: a line edit laid over a cell,
// filled with the cell's text, all of it selected and focused. Enter hands
// the focus back to the grid; leaving the editor hides it and reports the
// text with the key of the row it was opened on and the cell's column. Esc
// hides it and reports nothing.
class CellEditor : public QObject {
    Q_OBJECT
public:
    explicit CellEditor(QTableView* grid, const QString& objectName = QStringLiteral("EditTXT"));

    // Opens over `index`; `rowKey` comes back with the text.
    void open(const QModelIndex& index, const QString& text, const QVariant& rowKey);
    // Opened by the first character typed on the cell: the edit starts with
    // it, the cursor after it, as the user goes on typing.
    void openTyped(const QModelIndex& index, const QString& typed, const QVariant& rowKey);
    bool isOpen() const;
    int column() const { return m_column; }
    QLineEdit* edit() const { return m_edit; }
    // Reports what is typed now and hides the editor (a window closing
    // with the editor open keeps the edit).
    void commit();
    // Hides the editor and drops what is typed.
    void cancel();

signals:
    void committed(const QVariant& rowKey, int column, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool report, bool toGrid);

    QTableView* m_grid;
    QLineEdit* m_edit;
    QVariant m_key;
    int m_column = -1;
    bool m_closing = false;
};

} // namespace lv::ui
