/*
 * Lays a line edit over one grid cell and reports the new text through committed, leaving it to
 * the receiver to store it. Enter, Esc and loss of focus all end in finish.
 */
#include "documents/GridCellEditor.h"

#include <QKeyEvent>
#include <QTableView>

namespace lv::documents {

GridCellEditor::GridCellEditor(QTableView* grid) : QLineEdit(grid->viewport()), m_grid(grid) {
    setObjectName(QStringLiteral("EditTXT"));
    hide();
}

void GridCellEditor::open(const QModelIndex& cell, const QString& text) {
    m_cell = cell;
    const QRect r = m_grid->visualRect(cell);
    setGeometry(r.left(), r.top(), r.width() + 2, r.height());
    setText(text);
    show();
    raise();
    setFocus();
    selectAll();
}

void GridCellEditor::openTyped(const QModelIndex& cell, const QString& typed) {
    open(cell, typed);
    // open selects the whole text, so the next typed character would otherwise replace the first.
    deselect();
    setCursorPosition(int(typed.size()));
}

void GridCellEditor::finish(bool commit) {
    if (m_finishing || !isVisible())
        return;
    // Hiding the edit and moving the focus can raise focusOutEvent, which calls finish(true)
    // again; the flag prevents a second commit and, after Esc, a commit of the dropped text.
    m_finishing = true;
    hide();
    m_grid->setFocus();
    if (commit && m_cell.isValid())
        emit committed(m_cell, text());
    m_finishing = false;
}

void GridCellEditor::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(true);
        return;
    case Qt::Key_Escape:
        finish(false);
        return;
    default:
        QLineEdit::keyPressEvent(e);
    }
}

void GridCellEditor::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    finish(true);
}

} // namespace lv::documents
