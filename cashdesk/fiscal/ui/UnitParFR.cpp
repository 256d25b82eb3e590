/*
 * Runs the cashier's shift window: access check, register connection, then a dialog for shift
 * reports and till settings. runShiftButton is the way in; it passes the caller's values to
 * TfrmParFR, which edits its own copy, and takes them back only when the dialog is accepted.
 * Report buttons act on the desk at once and show the result in the status bar. A change of driver
 * also takes effect at once, through the callback and the desk, without waiting for the dialog to
 * close.
 */
#include "cashdesk/fiscal/ui/UnitParFR.h"

#include "cashdesk/fiscal/FiscalDesk.h"
#include "cashdesk/fiscal/ui/PasswordDialog.h"
#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/app/UserCheck.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lv::fiscal {

namespace {
const QString kPrinted = QStringLiteral("Документ распечатан.");
}

// Returns 0, or the one-based number of the first text that is not a whole number from 0 to 9.
// Surrounding spaces are allowed, an empty text is not. For example, "2", " 3 ", "x", "12" returns
// 3, because the check stops at "x" and never reaches "12".
int parseNalGroups(const std::array<QString, 4>& texts, std::array<int, 4>& groups) {
    std::array<int, 4> parsed{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        parsed[i] = texts[i].trimmed().toInt(&ok);
        if (!ok || parsed[i] < 0 || parsed[i] > 9)
            return i + 1;
    }
    // Written only after all four texts pass, so a failed call leaves the caller's groups as they
    // were.
    groups = parsed;
    return 0;
}

// Builds the widgets first, then lets FormCreate fill them, and connects the signals last. `desk`
// may be null: the window still opens, with the shift buttons disabled. The desk is not owned and
// must outlive the dialog.
TfrmParFR::TfrmParFR(FiscalDesk* desk, bool autoKassa, const ParFRValues& values, std::function<void(int)> onTypeDrv,
                     QWidget* parent)
    : QDialog(parent), m_desk(desk), m_values(values), m_onTypeDrv(std::move(onTypeDrv)) {
    setObjectName(QStringLiteral("frmParFR"));
    setWindowTitle(QStringLiteral("Параметры работы фискального регистратора"));
    auto* v = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(m_pages);

    // "Общие"
    auto* general = new QWidget(m_pages);
    general->setObjectName(QStringLiteral("TabSheet1"));
    auto* g = new QVBoxLayout(general);
    auto* drvRow = new QHBoxLayout;
    drvRow->addWidget(new QLabel(QStringLiteral("Драйвер кассы в системе:"), general));
    m_typeDrv = new QComboBox(general);
    m_typeDrv->setObjectName(QStringLiteral("cbTypeDRV_FR"));
    // The position in this list is the driver type itself: cbTypeDRV_FRChange stores the index as
    // typeDrv and passes it to CreateFRDriver. Reordering the items would select the wrong driver.
    m_typeDrv->addItems({QStringLiteral("Merkury MS-K"), QStringLiteral("АТОЛ: Драйвер ККМ (v.6.10.3)")});
    drvRow->addWidget(m_typeDrv, 1);
    g->addLayout(drvRow);
    auto* cashierRow = new QHBoxLayout;
    cashierRow->addWidget(new QLabel(QStringLiteral("Кассир"), general));
    m_name = new QLineEdit(general);
    m_name->setObjectName(QStringLiteral("leNameKassir"));
    m_name->setToolTip(QStringLiteral("Ф.И.О. кассира"));
    cashierRow->addWidget(m_name, 1);
    cashierRow->addWidget(new QLabel(QStringLiteral("Код"), general));
    m_code = new QLineEdit(general);
    m_code->setObjectName(QStringLiteral("leKodKassir"));
    m_code->setToolTip(QStringLiteral("Диапазон: 1-99"));
    m_code->setMaximumWidth(60);
    cashierRow->addWidget(m_code);
    g->addLayout(cashierRow);
    auto* middle = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    m_autoReg = ui::namedCheckBox(QStringLiteral("cbAutoReg"), QStringLiteral("Авторегистрация при старте"), general);
    m_queryPrint =
        ui::namedCheckBox(QStringLiteral("cbQueryPrintChek"), QStringLiteral("Запрос перед печатью чека"), general);
    m_calcChange =
        ui::namedCheckBox(QStringLiteral("cbQueryCalcSumSD"), QStringLiteral("Запрос на расчет сдачи"), general);
    checks->addWidget(m_autoReg);
    checks->addWidget(m_queryPrint);
    checks->addWidget(m_calcChange);
    m_paramDrv = ui::namedButton(QStringLiteral("btnParamDrvAtol"), QStringLiteral("Параметры драйвера"), general);
    checks->addWidget(m_paramDrv);
    checks->addStretch();
    middle->addLayout(checks, 1);
    auto* shift = new QVBoxLayout;
    m_openShift = ui::namedButton(QStringLiteral("btnOpenSmena"), QStringLiteral("Открыть смену"), general);
    m_xRep = ui::namedButton(QStringLiteral("btnXRep"), QStringLiteral("Х-Отчет"), general);
    m_xRepOtd = ui::namedButton(QStringLiteral("btnXRepOtd"), QStringLiteral("Х-Отчет по отделам"), general);
    m_zRep = ui::namedButton(QStringLiteral("btnZRep"), QStringLiteral("Z-Отчет"), general);
    for (QPushButton* b : {m_openShift, m_xRep, m_xRepOtd, m_zRep}) {
        b->setMinimumWidth(180);
        shift->addWidget(b);
    }
    shift->addStretch();
    middle->addLayout(shift);
    g->addLayout(middle);
    m_pages->addTab(general, QStringLiteral("Общие"));

    // "Дополнительно": departments of the tax groups of the throwing surface.
    m_tabPlus = new QWidget(m_pages);
    m_tabPlus->setObjectName(QStringLiteral("TabSheetPlus"));
    auto* p = new QVBoxLayout(m_tabPlus);
    auto* box = new QGroupBox(QStringLiteral("Налог. группа --> Отдел"), m_tabPlus);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Н.Г. - 0"), box), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("ОСТАЛЬНЫЕ"), box), 0, 1);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Н.Г. - %1").arg(i + 1), box), i + 1, 0);
        m_ng[i] = new QComboBox(box);
        m_ng[i]->setObjectName(QStringLiteral("cbNG%1").arg(i + 1));
        // Editable, so a department outside the list, such as 0 or 9, can be typed; the text is
        // therefore checked when the window closes.
        m_ng[i]->setEditable(true);
        m_ng[i]->addItems({"2", "3", "4", "5", "6", "7"});
        grid->addWidget(m_ng[i], i + 1, 1);
    }
    auto* read = ui::namedButton(QStringLiteral("BitBtn3"), QStringLiteral("Прочитать"), box);
    read->setToolTip(QStringLiteral("Прочитать налоговые группы из ФР"));
    grid->addWidget(read, 0, 2);
    // Five fields for groups 0 to 4, each on the grid row of its group. Group 0 has a fixed
    // caption where the others have a combo box, so m_ns[i] stands beside m_ng[i - 1].
    for (int i = 0; i < 5; ++i) {
        m_ns[i] = new QLineEdit(box);
        m_ns[i]->setObjectName(QStringLiteral("ns%1").arg(i));
        m_ns[i]->setReadOnly(true);
        m_ns[i]->setMaximumWidth(70);
        grid->addWidget(m_ns[i], i, 3);
    }
    p->addWidget(box);
    p->addStretch();
    m_pages->addTab(m_tabPlus, QStringLiteral("Дополнительно"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = ui::namedButton(QStringLiteral("btnClose"), QStringLiteral("Закрыть"), this);
    bottom->addWidget(close);
    v->addLayout(bottom);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("sbFR"));
    m_status->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(m_status);
        m_panels[i]->setMinimumWidth(i == 0 ? 170 : 220);
        // The index doubles as the stretch factor: panel 0 keeps its own width and panel 1 takes
        // the remaining space.
        m_status->addWidget(m_panels[i], i);
    }
    v->addWidget(m_status);

    FormCreate(autoKassa);

    connect(m_typeDrv, &QComboBox::activated, this, &TfrmParFR::cbTypeDRV_FRChange);
    connect(m_openShift, &QPushButton::clicked, this, &TfrmParFR::btnOpenSmenaClick);
    connect(m_xRep, &QPushButton::clicked, this, &TfrmParFR::btnXRepClick);
    connect(m_zRep, &QPushButton::clicked, this, &TfrmParFR::btnZRepClick);
    connect(m_paramDrv, &QPushButton::clicked, this, &TfrmParFR::btnParamDrvAtolClick);
    connect(read, &QPushButton::clicked, this, &TfrmParFR::BitBtn3Click);
    connect(close, &QPushButton::clicked, this, &TfrmParFR::btnCloseClick);
}

void TfrmParFR::FormCreate(bool autoKassa) {
    m_code->setText(QString::number(gUser.ID));
    m_name->setText(gUser.FullName);
    // Any type other than 1 is shown as the first item, while m_values.typeDrv keeps its value
    // until the user picks a driver. Setting the index from code does not emit activated, so
    // filling the form creates no driver.
    m_typeDrv->setCurrentIndex(m_values.typeDrv == 1 ? 1 : 0);
    // Page 1 holds the tax group departments and is hidden for driver type 1.
    m_pages->setTabVisible(1, m_values.typeDrv != 1);
    for (int i = 0; i < 4; ++i)
        m_ng[i]->setCurrentText(QString::number(m_values.nalGroups[i]));
    m_autoReg->setChecked(m_values.autoConnect);
    m_queryPrint->setChecked(m_values.queryPrint);
    m_calcChange->setChecked(m_values.calcChange);
    m_xRepOtd->setEnabled(false);
    // The shift buttons are enabled when created, so only the two branches without a usable
    // register have to switch them off. The desk must already have tried to connect, because
    // ready() is read here just once.
    if (!autoKassa || !m_desk) {
        setShiftButtons(false);
        m_panels[0]->setText(QStringLiteral("ФР не используется"));
    } else if (m_desk->ready()) {
        m_panels[0]->setText(QStringLiteral("ФР подключен"));
        m_panels[1]->setText(QStringLiteral("s/n=") + m_desk->identification());
    } else {
        setShiftButtons(false);
        m_panels[0]->setText(QStringLiteral("ФР не доступен..."));
    }
}

void TfrmParFR::setShiftButtons(bool on) {
    for (QPushButton* b : {m_openShift, m_xRep, m_zRep})
        b->setEnabled(on);
}

QString TfrmParFR::statusText(int panel) const {
    return m_panels.at(panel)->text();
}

// Writes to the second panel, so the first report or shift opening replaces the serial number
// shown there.
void TfrmParFR::showDone(bool done, const QString& notDone) {
    m_panels[1]->setText(done ? kPrinted : notDone);
}

void TfrmParFR::cbTypeDRV_FRChange(int index) {
    m_values.typeDrv = index;
    // The owner hears of the new type before the driver is created, so settings it updates in the
    // callback already match when CreateFRDriver runs.
    if (m_onTypeDrv)
        m_onTypeDrv(index);
    m_pages->setTabVisible(1, index != 1);
    // The driver is there to be set up even while fiscal printing is off.
    if (m_desk)
        m_desk->CreateFRDriver(index);
}

void TfrmParFR::btnOpenSmenaClick() {
    // Text that is not a number reaches openShift as code 0, which is what toInt returns on
    // failure.
    if (m_desk)
        showDone(m_desk->openShift(m_code->text().trimmed().toInt(), m_name->text()),
                 QStringLiteral("Смена не открыта."));
}

void TfrmParFR::btnXRepClick() {
    if (m_desk)
        showDone(m_desk->xReport(), QStringLiteral("X-отчет не напечатан."));
}

void TfrmParFR::btnZRepClick() {
    if (m_desk)
        showDone(m_desk->zReport(), QStringLiteral("Z-отчет не напечатан."));
}

void TfrmParFR::btnParamDrvAtolClick() {
    // Creates the driver of the chosen type first, so its settings can be opened even if fiscal
    // printing is off and nothing has created it yet.
    if (m_desk)
        m_desk->CreateFRDriver(m_values.typeDrv);
    if (m_desk)
        m_desk->showDriverSettings();
}

void TfrmParFR::BitBtn3Click() {
    // Tax groups are read only through the Mercury driver, so without one the user gets a message
    // and the fields stay as they are.
    if (!m_desk || !m_desk->mercury()) {
        ShowMessage(QStringLiteral("Драйвер ФР не создан!"));
        return;
    }
    for (int g = 0; g < 5; ++g) {
        const auto v = m_desk->taxGroupValue(g);
        // The first group that cannot be read ends the loop. If group 2 fails, fields 0 and 1 show
        // new values and fields 2 to 4 keep their earlier text.
        if (!v)
            return;
        m_ns[g]->setText(QString::number(*v));
    }
}

void TfrmParFR::btnCloseClick() {
    std::array<QString, 4> texts;
    for (int i = 0; i < 4; ++i)
        texts[i] = m_ng[i]->currentText();
    // The departments are checked before the other settings are copied, and a bad one keeps the
    // window open. With `bad` at 3 the focus goes to m_ng[2], while the message names group 3 as
    // its label does.
    if (const int bad = parseNalGroups(texts, m_values.nalGroups)) {
        // The page may be hidden for driver type 1; it has to be visible for the user to reach the
        // wrong field.
        m_pages->setTabVisible(1, true);
        m_pages->setCurrentIndex(1);
        m_ng[bad - 1]->setFocus();
        ShowError(QStringLiteral("Отдел налоговой группы %1 должен быть числом от 0 до 9!").arg(bad));
        return;
    }
    m_values.autoConnect = m_autoReg->isChecked();
    m_values.queryPrint = m_queryPrint->isChecked();
    m_values.calcChange = m_calcChange->isChecked();
    // The only accept() in this window. Closing it another way rejects the dialog, and
    // runShiftButton then leaves the caller's values alone.
    accept();
}

// Returns true only when `values` has been replaced with the window's values. On false they are
// unchanged, though a driver picked in the window has already gone out through onTypeDrv.
bool runShiftButton(FiscalDesk* desk, bool autoKassa, ParFRValues& values, std::function<void(int)> onTypeDrv) {
    // A larger Level means fewer rights here: level::User itself passes and anything above it is
    // refused before a password is asked.
    if (gUser.Level > level::User) {
        ShowMessage(restrictedText());
        return false;
    }
    const auto typed = askLogin(QStringLiteral("Ввод пароля кассира"),
                                QStringLiteral("Авторизация доступа к настройкам ФР"), gUser.Login);
    if (!checkUserPassword(gUser.Login, typed ? typed->password : QString())) {
        ShowMessage(QStringLiteral("Доступ запрещен! \rПроверьте раскладку клавиатуры и Caps Lock."));
        return false;
    }
    // Connects before the window is built, since FormCreate chooses its status text and button
    // state from ready(). The result is not needed here: after a failed connection the window
    // still opens, so the driver can be changed or set up.
    if (desk && autoKassa)
        desk->ConnectFR();
    TfrmParFR w(desk, autoKassa, values, std::move(onTypeDrv), ui::dialogParent());
    if (ui::execDialog(w) != QDialog::Accepted)
        return false;
    values = w.values();
    return true;
}

} // namespace lv::fiscal
