#pragma once

#include "core/db/Ports.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace lv::ui {

// The small window a program shows while it waits for the database: a server
// that does not answer at once, or a long statement on either engine: what it
// waits for, for how long, and for a
// statement typed by the user a button that stops it. While it is up the
// program's windows take no input and no timer runs, so nothing else reaches
// the connection that waits; they are still painted.
class DatabaseWaitWindow : public QDialog, public db::DatabaseWaitNotice {
public:
    DatabaseWaitWindow();

    bool waiting(const QString& text, int waitedMs, bool cancellable) override;
    void finished() override;

    QLabel* stText;
    QPushButton* btnStop;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_stop = false;
};

// Installs the window for the program's waits (once).
void installDatabaseWaitWindow();

} // namespace lv::ui
