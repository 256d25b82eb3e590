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
    if (isOpen())
        commit();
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

bool CellEditor::isOpen() const {
    return m_edit->isVisible();
}

void CellEditor::commit() {
    if (!isOpen() || m_closing)
        return;
    m_closing = true;
    m_edit->hide();
    m_closing = false;
    emit committed(m_key, m_column, m_edit->text());
}

bool CellEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commit();
                m_grid->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key == Qt::Key_Escape) {
                m_closing = true;
                m_edit->hide();
                m_closing = false;
                m_grid->setFocus(Qt::OtherFocusReason);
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
