/*
 * Asks for a user name and password in a modal dialog and returns what was typed. The constructor
 * builds the form and decides from `userName` whether the name can be edited; askLogin runs it and
 * reads the fields after OK. Nothing is checked here, so the caller must verify the password.
 */
#include "cashdesk/fiscal/ui/PasswordDialog.h"

#include "platform/ModalRun.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::fiscal {

PasswordDialog::PasswordDialog(const QString& caption, const QString& label, const QString& userName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fprompt"));
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    v->addWidget(m_label);
    auto* form = new QFormLayout;
    m_user = new QLineEdit(userName, this);
    m_user->setObjectName(QStringLiteral("leUser"));
    // A known name is locked and taken out of the tab order, so typing goes straight to the
    // password; with an empty name the field stays editable and gets the focus instead.
    if (!userName.isEmpty()) {
        m_user->setReadOnly(true);
        m_user->setFocusPolicy(Qt::NoFocus);
        m_user->setStyleSheet(QStringLiteral("QLineEdit { background: #ccffcc; }"));
    }
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("lePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // Typed or pasted text beyond 250 characters is cut off by the field.
    m_password->setMaxLength(250);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    v->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitOk"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    (userName.isEmpty() ? m_user : m_password)->setFocus();
    setMinimumWidth(360);
}

// The texts are copied out while the dialog still exists. OK with an empty password still returns
// a TypedLogin, so callers can tell it from a cancel, which gives nullopt.
std::optional<TypedLogin> askLogin(const QString& caption, const QString& label, const QString& userName) {
    PasswordDialog d(caption, label, userName, ui::dialogParent());
    if (ui::execDialog(d) != QDialog::Accepted)
        return std::nullopt;
    return TypedLogin{d.userEdit()->text(), d.passwordEdit()->text()};
}

} // namespace lv::fiscal
