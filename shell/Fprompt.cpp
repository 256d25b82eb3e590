/*
 * Runs the login: a frameless window that asks for name and password and then hands over to the
 * main window. The constructor builds the controls, lets FormCreate fill them from the globals and
 * shows the window itself. BitOkClick publishes the outcome in gMonopol, gEndUserStr and gLoginOK
 * and shows the main window, while btnCloseClick first asks the main window to close. Both set
 * m_finished before calling close(), because closeEvent accepts the close only with that flag set.
 */
#include "shell/Fprompt.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/ui/LangApply.h"
#include "shell/Login.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace lv::shell {

namespace {
constexpr int kWidth = 296;
constexpr int kHeight = 194;
constexpr int kStartAlpha = 14;

// Qt tells the main key (Key_Return) from the one on the keypad (Key_Enter); both count here.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

Tfprompt::Tfprompt(QWidget* mainWindow) : QWidget(nullptr, Qt::FramelessWindowHint), m_main(mainWindow) {
    setObjectName(QStringLiteral("fprompt"));
    // The window deletes itself once closed, so it must be created with new, and a pointer kept to
    // it is dead after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Вход в программу"));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("pnlPrompt"));
    frame->setStyleSheet(
        QStringLiteral("#pnlPrompt { border: 1px solid #5a6f8c; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 #f4f7fb, stop:1 #d9e2ee); }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_strName1 = new QLabel(frame);
    m_strName1->setObjectName(QStringLiteral("strName1"));
    m_strName2 = new QLabel(frame);
    m_strName2->setObjectName(QStringLiteral("strName2"));
    QFont titleFont = font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    for (QLabel* l : {m_strName1, m_strName2}) {
        l->setFont(titleFont);
        l->setStyleSheet(QStringLiteral("color: #27466e;"));
    }
    m_strName2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version = new QLabel(frame);
    m_version->setObjectName(QStringLiteral("VersionLabel"));
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version->setStyleSheet(QStringLiteral("color: #4b5a6e;"));
    // Which database the login opens: the file, or the server's database.
    m_base = new QLabel(frame);
    m_base->setObjectName(QStringLiteral("labBase"));
    m_base->setStyleSheet(QStringLiteral("color: #4b5a6e;"));

    auto* labUser = new QLabel(QStringLiteral("Пользов.:"), frame);
    labUser->setObjectName(QStringLiteral("labUser"));
    auto* labPasw = new QLabel(QStringLiteral("Пароль:"), frame);
    labPasw->setObjectName(QStringLiteral("labPasw"));
    m_login = new QLineEdit(frame);
    m_login->setObjectName(QStringLiteral("login"));
    m_login->setToolTip(QStringLiteral("введите login (имя)"));
    m_password = new QLineEdit(frame);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setToolTip(QStringLiteral("введите пароль"));
    m_password->setEchoMode(QLineEdit::Password);
    // The mask character is given by its code: 42 is '*'.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    labUser->setBuddy(m_login);
    labPasw->setBuddy(m_password);

    m_ok = new QPushButton(QStringLiteral("ОК"), frame);
    m_ok->setObjectName(QStringLiteral("BitOk"));
    m_ok->setDefault(true);
    m_monopolno = new QCheckBox(QStringLiteral("Монопольно"), frame);
    m_monopolno->setObjectName(QStringLiteral("cbMonopolno"));
    m_close = new QPushButton(QStringLiteral("Х"), frame);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setToolTip(QStringLiteral("Закрыть приложение"));
    m_close->setFlat(true);
    m_close->setFixedSize(22, 22);
    m_close->setFocusPolicy(Qt::NoFocus);

    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(14, 6, 6, 12);
    grid->setHorizontalSpacing(8);
    grid->addWidget(m_strName1, 0, 0, 1, 2);
    grid->addWidget(m_close, 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_strName2, 1, 0, 1, 2);
    // m_base and m_version share one cell, the first at its left edge and the second
    // right-aligned; showDatabase shortens the base's text to keep them apart.
    grid->addWidget(m_base, 2, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_version, 2, 0, 1, 2);
    grid->addWidget(labUser, 3, 0);
    grid->addWidget(m_login, 3, 1);
    grid->addWidget(labPasw, 4, 0);
    grid->addWidget(m_password, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_monopolno);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 10);

    // Enter logs in wherever the focus is (the window is no dialog with a
    // default button of its own): also after "Монопольно" was ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{m_login, m_password, m_monopolno, m_ok})
        w->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &Tfprompt::BitOkClick);
    connect(m_close, &QPushButton::clicked, this, &Tfprompt::btnCloseClick);

    m_timeBlink = new QTimer(this);
    m_timeBlink->setObjectName(QStringLiteral("TimeBlink"));
    m_timeBlink->setInterval(15);
    connect(m_timeBlink, &QTimer::timeout, this, &Tfprompt::TimeBlinkTimer);

    // Centred on the screen, almost transparent until it fades in.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    setWindowOpacity(kStartAlpha / 255.0);

    // FormCreate needs the finished controls, and runs before show() so that the window appears
    // with its texts in place.
    FormCreate();
    show();
}

void Tfprompt::FormCreate() {
    m_login->setText(gEndUserStr);
    const bool cyrillic = DefFontChSet == 204;
    if (gIsKassa) {
        m_version->setText(QStringLiteral("v.2.1.5"));
        m_strName1->setText(cyrillic ? QStringLiteral("РАБОЧЕЕ МЕСТО") : QStringLiteral("CASHIER's"));
        m_strName2->setText(cyrillic ? QStringLiteral("КАССИРА") : QStringLiteral("WORKPLACE"));
    } else {
        m_version->setText(QStringLiteral("v.2.2.9"));
        m_strName1->setText(cyrillic ? QStringLiteral("ТЕР+") : QStringLiteral("TER+"));
        m_strName2->setText(cyrillic ? QStringLiteral("ВАЛО") : QStringLiteral("VALO"));
    }
    // Called after the version text is set, because showDatabase measures it.
    showDatabase();
    gLoginOK = false;
    m_timeBlink->start();
    ui::applyLanguage(this);
}

void Tfprompt::showDatabase() {
    const db::Location where = databaseLocation();
    // The room for this text is the window width less the grid's left and right margins (14 and
    // 6), the version's text and a gap of 12: a version 40 pixels wide leaves 296 - 14 - 6 - 40 -
    // 12 = 224. The margins are repeated as plain numbers, so a change to the constructor's grid
    // has to be made here too. Cutting in the middle keeps both ends of the text readable.
    const QString text = where.displayShort();
    // Beside the version: what does not fit is cut, and the whole is in the hint.
    const int room = kWidth - 14 - 6 - m_version->fontMetrics().horizontalAdvance(m_version->text()) - 12;
    m_base->setText(m_base->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    m_base->setToolTip(where.display());
}

void Tfprompt::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With a remembered name only the password is left to type, so the focus starts there.
    if (!gEndUserStr.isEmpty())
        m_password->setFocus();
    else
        m_login->setFocus();
}

void Tfprompt::TimeBlinkTimer() {
    // Stopping the timer first makes this run once. The loop goes on from kStartAlpha, 14, in 241
    // steps from 15 to 255 within this one call, and ends fully opaque.
    m_timeBlink->stop();
    for (int alpha = 15; alpha <= 255; ++alpha)
        setWindowOpacity(alpha / 255.0);
}

void Tfprompt::BitOkClick() {
    // Set before the check, which receives it, so gMonopol follows the check box even when the
    // login fails; gEndUserStr and gLoginOK change only after success.
    gMonopol = m_monopolno->isChecked();
    if (!CheckPass(m_login->text(), m_password->text(), gMonopol))
        return;
    gEndUserStr = m_login->text();
    gLoginOK = true;
    // Without this flag the close() below would lead closeEvent into btnCloseClick and close the
    // main window that has just been shown.
    m_finished = true;
    // The main window first, so that the program never has no window shown.
    if (m_main)
        m_main->show();
    close();
}

void Tfprompt::btnCloseClick() {
    // close() sends the close event even to a hidden window, so the main window can still refuse.
    // Without a main window only the login closes.
    if (m_main && !m_main->close())
        return; // the main window refused to close: the login stays
    m_finished = true;
    close();
}

void Tfprompt::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        event->accept();
        return;
    }
    // Closed by the window manager: the same as "Х".
    event->ignore();
    btnCloseClick();
}

bool Tfprompt::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key->key())) {
            // A successful login closes this window, but its deletion waits for the event loop, so
            // the object still exists when the filter returns. Returning true keeps the key from
            // the control, which would otherwise handle it as well.
            BitOkClick();
            return true;
        }
        if (watched == m_password && key->key() == Qt::Key_Escape) {
            btnCloseClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lv::shell
