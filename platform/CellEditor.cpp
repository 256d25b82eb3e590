/*
 * Lays one reused line edit over a grid cell and reports its text through committed(). open()
 * stores the row key and column, and finish() sends them back, so the report needs no model index
 * kept from the opening. Enter, Esc, a loss of focus and the public calls end in finish(), which
 * does nothing while the editor is hidden.
 */
#include "platform/CellEditor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace lv::ui {

CellEditor::CellEditor(QTableView* grid, const QString& objectName)
    : QObject(grid), m_grid(grid), m_edit(new QLineEdit(grid->viewport())) {
    m_edit->setObjectName(objectName);
    m_edit->hide();
    m_edit->installEventFilter(this);
}

void CellEditor::open(const QModelIndex& index, const QString& text, const QVariant& rowKey) {
    // An edit still open is reported first, while m_key and m_column still belong to its own cell.
    if (isOpen())
        commit();
    // Scrolling comes before visualRect(), whose viewport coordinates it changes.
    m_grid->scrollTo(index);
    const QRect cell = m_grid->visualRect(index);
    m_key = rowKey;
    m_column = index.column();
    m_edit->setGeometry(cell.adjusted(0, 0, 2, 0));
    m_edit->setText(text);
    m_edit->selectAll();
    m_edit->show();
    m_edit->raise();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CellEditor::openTyped(const QModelIndex& index, const QString& typed, const QVariant& rowKey) {
    open(index, typed, rowKey);
    // open() selected the text; left so, the next key would replace the first character.
    m_edit->deselect();
    m_edit->setCursorPosition(int(typed.size()));
}

bool CellEditor::isOpen() const {
    return m_edit->isVisible();
}

void CellEditor::commit() {
    finish(true, false);
}

void CellEditor::cancel() {
    finish(false, false);
}

void CellEditor::finish(bool report, bool toGrid) {
    if (!isOpen() || m_closing)
        return;
    // Moving the focus or hiding the editor can raise FocusOut, whose handler calls commit(). The
    // flag turns that nested call away, so Enter reports once and Esc reports nothing.
    m_closing = true;
    // The grid takes the focus before the editor goes, so that it does not
    // wander to the next control of the window on the way.
    if (toGrid)
        m_grid->setFocus(Qt::OtherFocusReason);
    m_edit->hide();
    m_closing = false;
    if (report)
        emit committed(m_key, m_column, m_edit->text());
}

bool CellEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                finish(true, true);
                return true;
            }
            if (key == Qt::Key_Escape) {
                finish(false, true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Another application or a menu taking the focus is no leaving.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                commit();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lv::ui
