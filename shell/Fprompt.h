#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QTimer;

namespace lv::shell {

// Splash and login window of both programs. It fades in, takes a login name
// and password, opens the database (shared or exclusive), checks the user and
// then shows the program's main window and goes away. Closing it ends the
// program by closing the (hidden) main window.
class Tfprompt : public QWidget {
    Q_OBJECT
public:
    // `mainWindow`: the program's main window, hidden until the login succeeds.
    explicit Tfprompt(QWidget* mainWindow);

    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }

    // "ОК" and Enter in either edit.
    void BitOkClick();
    // "Х" and Esc in the password field: closes the main window.
    void btnCloseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void TimeBlinkTimer();
    void showDatabase();

    QWidget* m_main;
    QLabel* m_strName1;
    QLabel* m_strName2;
    QLabel* m_version;
    QLabel* m_base;
    QLineEdit* m_login;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QCheckBox* m_monopolno;
    QPushButton* m_close;
    QTimer* m_timeBlink;
    bool m_finished = false;
};

} // namespace lv::shell
