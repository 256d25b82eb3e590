#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace lv::fiscal {

// The till's small login dialog: a bold line saying what the login is for,
// the user name (the current login shown read-only on light green, or left
// for the user to type) and the password. The database row of the program's
// login window is not part of it.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `userName` empty: the user types the name.
    PasswordDialog(const QString& caption, const QString& label, const QString& userName, QWidget* parent = nullptr);

    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }

private:
    QLabel* m_label;
    QLineEdit* m_user;
    QLineEdit* m_password;
};

struct TypedLogin {
    QString login;
    QString password;
};

// Shows the dialog; nullopt when cancelled.
std::optional<TypedLogin> askLogin(const QString& caption, const QString& label, const QString& userName);

} // namespace lv::fiscal
