/*
 * Locks the till behind a modal dialog that shows the current login and asks for its password. The
 * constructor builds the form, OK leads to the password check, and the dialog is accepted only
 * when that check returns the user held in gUser. The exit button rejects the dialog, leaving the
 * caller to decide what follows.
 */
#include "cashdesk/UnitBlock.h"

#include "core/app/Globals.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "core/app/UserCheck.h"
#include "shell/Login.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lv::cashdesk {

TfrmBlock::TfrmBlock(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBlock"));
    setWindowTitle(QStringLiteral("Рабочее место кассира"));
    // Naming the title bar alone leaves out the system close button, so the dialog's own buttons
    // and Esc are the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Пользователь:"), this), 0, 0);
    m_stNameUser = new QLabel(gUser.Login, this);
    m_stNameUser->setObjectName(QStringLiteral("stNameUser"));
    QFont bold = m_stNameUser->font();
    bold.setBold(true);
    m_stNameUser->setFont(bold);
    grid->addWidget(m_stNameUser, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Пароль:"), this), 1, 0);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(220);
    grid->addWidget(m_password, 1, 1);
    auto* buttons = new QHBoxLayout;
    m_btnExit = ui::namedButton(QStringLiteral("btnExit"), QStringLiteral("Завершить работу с программой"), this);
    m_btnOk = ui::namedButton(QStringLiteral("btnOk"), QStringLiteral("OK"), this);
    // Enter in the password field presses OK; the exit button gives up autoDefault so that Enter
    // cannot end the work by accident.
    m_btnOk->setDefault(true);
    m_btnExit->setAutoDefault(false);
    buttons->addWidget(m_btnExit);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmBlock::btnOkClick);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    m_password->setFocus();
}

void TfrmBlock::btnOkClick() {
    // The till opens again only for the cashier who locked it, with the
    // password checked against its stored hash as at login.
    const auto user = checkUserPassword(gUser.Login, m_password->text());
    if (user && user->ID == gUser.ID) {
        accept();
        return;
    }
    // The dialog stays open after a wrong password, with the text selected so that typing replaces
    // it.
    ShowMessage(shell::wrongLoginText());
    m_password->selectAll();
    m_password->setFocus();
}

} // namespace lv::cashdesk
