#include "platform/DatabaseWaitWindow.h"

#include "core/util/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::ui {

DatabaseWaitWindow::DatabaseWaitWindow() : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmDatabaseWait"));
    setWindowTitle(QStringLiteral("Ожидание сервера"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    stText = new QLabel(this);
    stText->setObjectName(QStringLiteral("stText"));
    stText->setMinimumWidth(360);
    stText->setWordWrap(true);
    layout->addWidget(stText);
    btnStop = new QPushButton(QStringLiteral("Прервать запрос"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    layout->addWidget(btnStop, 0, Qt::AlignRight);
    connect(btnStop, &QPushButton::clicked, this, [this] { m_stop = true; });
}

bool DatabaseWaitWindow::waiting(const QString& text, int waitedMs, bool cancellable) {
    stText->setText(displayText(text) + QStringLiteral("\n\nПрошло %1 с.").arg(waitedMs / 1000));
    btnStop->setVisible(cancellable);
    if (!isVisible()) {
        m_stop = false;
        adjustSize();
        if (QWidget* owner = QApplication::activeWindow(); owner && owner != this)
            move(owner->geometry().center() - rect().center());
        show();
        raise();
    }
    // Paint and take this window's input; no timer and no socket of the
    // program's other windows (a scanner, a refresh) runs meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    // The program does not return to its loop until the answer comes: the
    // new text is painted now.
    repaint();
    return cancellable && m_stop;
}

void DatabaseWaitWindow::finished() {
    hide();
    m_stop = false;
}

void DatabaseWaitWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        m_stop = btnStop->isVisible();
        return;
    }
    QDialog::keyPressEvent(e);
}

void DatabaseWaitWindow::closeEvent(QCloseEvent* e) {
    // Closed by the user: a stop when there is something to stop; the wait
    // itself ends when the server answers.
    m_stop = btnStop->isVisible();
    e->ignore();
}

void installDatabaseWaitWindow() {
    static DatabaseWaitWindow* window = nullptr;
    if (window)
        return;
    window = new DatabaseWaitWindow();
    db::setDatabaseWaitNotice(window);
}

} // namespace lv::ui
