/*
 * Builds the payment dialog and keeps its three figures in step: the document's sum, the cash
 * typed and the change. Cash typed by the cashier or set by a caller ends in SetSumNal, which
 * rewrites the field, works out the change and decides whether the print button is enabled. The
 * event filter carries the keyboard flow, taking in the cash on Enter or when focus leaves the
 * field. The dialog only records that a receipt was asked for; the caller reads printRequested()
 * and openDrawer() and does the printing. A caller sets the document's sum before the cash.
 */
#include "cashdesk/UnitPrintChek.h"

#include "core/app/AplConfK.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lv::cashdesk {

namespace {

QLabel* bigLabel(const QString& name, QWidget* parent, int points) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(220);
    return l;
}

const QString kCalculate = QStringLiteral("РАСЧЕТ СДАЧИ");
const QString kFinish = QStringLiteral("ЗАВЕРШИТЬ");

} // namespace

TfrmPrintChek::TfrmPrintChek(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPrintChek"));
    setWindowTitle(QStringLiteral("Печать кассового чека"));
    // The title bar comes without a close button, so the cashier leaves through the buttons or
    // Escape, and both paths settle m_print.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* grid = new QGridLayout(this);
    m_label4 = new QLabel(QStringLiteral("Отдел: "), this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_cbOtdel = new QComboBox(this);
    m_cbOtdel->setObjectName(QStringLiteral("cbOtdel"));
    m_cbOtdel->addItem(QStringLiteral("ПО ТОВАРУ"));
    for (int i = 1; i <= 9; ++i)
        m_cbOtdel->addItem(QString::number(i));
    m_cbDYash = ui::namedCheckBox(QStringLiteral("cbDYash"), QStringLiteral("Открыть Д.Я."), this);
    grid->addWidget(m_label4, 0, 0);
    grid->addWidget(m_cbOtdel, 0, 1);
    grid->addWidget(m_cbDYash, 0, 2);

    // Twice the dialog's font, so 9 points give 18. A font sized in pixels reports -1 points, and
    // 18 is then used as it stands.
    const int points = font().pointSize() > 0 ? font().pointSize() * 2 : 18;
    auto* label1 = new QLabel(QStringLiteral("сумма документа"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_stSumDoc = bigLabel(QStringLiteral("stSumDoc"), this, points);
    grid->addWidget(label1, 1, 0, 1, 2);
    grid->addWidget(m_stSumDoc, 1, 2);

    auto* label3 = new QLabel(QStringLiteral("наличные"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_leSumNAL = new QLineEdit(this);
    m_leSumNAL->setObjectName(QStringLiteral("leSumNAL"));
    QFont big = m_leSumNAL->font();
    big.setPointSize(points);
    big.setBold(true);
    m_leSumNAL->setFont(big);
    m_leSumNAL->setAlignment(Qt::AlignRight);
    grid->addWidget(label3, 2, 0, 1, 2);
    grid->addWidget(m_leSumNAL, 2, 2);

    auto* label2 = new QLabel(QStringLiteral("СДАЧА"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_stSdacha = bigLabel(QStringLiteral("stSdacha"), this, points);
    grid->addWidget(label2, 3, 0, 1, 2);
    grid->addWidget(m_stSdacha, 3, 2);

    auto* buttons = new QHBoxLayout;
    m_bitCancel = ui::namedButton(QStringLiteral("BitCancel"), QStringLiteral("Отменить"), this);
    m_btnPrint = ui::namedButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"), this);
    // Neither button may become the dialog's default, or an Enter pressed in another control could
    // cancel or print.
    for (QPushButton* b : {m_bitCancel, m_btnPrint}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
    }
    buttons->addWidget(m_bitCancel);
    buttons->addWidget(m_btnPrint);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // FormCreate
    m_print = false;
    // The index is the department itself: 0 for "ПО ТОВАРУ", 1 to 9 for the numbers. The stored
    // value is clamped to these ten items and set before the signal is connected, so opening the
    // window doesn't write to the global; a later choice does, and the next dialog starts from it.
    m_cbOtdel->setCurrentIndex(std::clamp(gOtdelIndex, 0, 9));
    connect(m_cbOtdel, &QComboBox::currentIndexChanged, this, [](int i) { gOtdelIndex = i; });
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmPrintChek::btnPrintClick);
    connect(m_bitCancel, &QPushButton::clicked, this, &TfrmPrintChek::BitCancelClick);
    m_leSumNAL->installEventFilter(this);
    m_bitCancel->installEventFilter(this);
    setTabOrder(m_leSumNAL, m_btnPrint);
    // The cashier types the cash tendered first: the department box, first in
    // the window, would take the digits as a department.
    m_leSumNAL->setFocus();
}

bool TfrmPrintChek::openDrawer() const {
    return m_cbDYash->isChecked();
}

void TfrmPrintChek::setOpenDrawer(bool open) {
    m_cbDYash->setChecked(open);
}

// Only mode 1 alters the window. Nothing here shows the hidden controls again, so the mode is
// meant to be chosen once, before the dialog is shown.
void TfrmPrintChek::SetMode(int mode) {
    m_mode = mode;
    if (mode != 1)
        return;
    setWindowTitle(QStringLiteral("Расчет сдачи"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_label4, m_cbOtdel, m_cbDYash, m_btnPrint})
        w->hide();
    m_bitCancel->setText(kCalculate);
    m_bitCancel->setMinimumWidth(427);
    m_calcNext = true;
}

// Leaves the change and the print button as they were; they follow the new sum at the next
// SetSumNal.
void TfrmPrintChek::SetSumDoc(double sum) {
    m_sumDoc = sum;
    m_stSumDoc->setText(formatPlainMoney(sum));
}

// Cash 500 against 420.50 shows 79.50 and enables printing; cash 420.49 gives -0.01, rounds to -1
// kopeck and disables it. The negative change is still shown, so the cashier sees how much is
// lacking.
void TfrmPrintChek::SetSumNal(double cash) {
    m_sumNal = cash;
    m_leSumNAL->setText(formatPlainMoney(cash));
    const double change = cash - m_sumDoc;
    // Kopecks decide: a cash sum equal to the total gives 0,00 change.
    m_btnPrint->setEnabled(std::round(change * 100) >= 0);
    m_stSdacha->setText(formatPlainMoney(change));
}

double TfrmPrintChek::parseCash(const QString& text) {
    bool ok = false;
    const double v = parseNumber(text.trimmed(), &ok);
    return ok ? v : 0;
}

// Writes the parsed number back into the field, so text that is no number turns into a formatted
// zero before the cashier's eyes.
void TfrmPrintChek::leSumNALExit() {
    SetSumNal(parseCash(m_leSumNAL->text()));
}

// Can also be called directly, not just by a click, hence the check that the cash suffices. A "no"
// to the question leaves the dialog open with nothing requested.
void TfrmPrintChek::btnPrintClick() {
    if (!m_btnPrint->isEnabled())
        return;
    if (gQueryPRNChek && !AskYesNo(QStringLiteral("Распечатать чек???"), MsgType::Warning))
        return;
    m_print = true;
    accept();
}

// In mode 1 the button works in two presses: the first computes the change and turns the caption
// to "ЗАВЕРШИТЬ", the second closes. In mode 0 it closes at once.
void TfrmPrintChek::BitCancelClick() {
    if (m_mode == 1 && m_calcNext) {
        leSumNALExit();
        setCalculate(false);
        return;
    }
    m_print = false;
    reject();
}

// The flag and the caption change together here, so the button does what it says.
void TfrmPrintChek::setCalculate(bool next) {
    m_calcNext = next;
    m_bitCancel->setText(next ? kCalculate : kFinish);
}

bool TfrmPrintChek::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_leSumNAL) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                leSumNALExit();
                if (m_mode == 1) {
                    setCalculate(false);
                    m_bitCancel->setFocus();
                } else {
                    // With too little cash the button is disabled and can't take the focus, which
                    // then stays in the cash field for another try.
                    m_btnPrint->setFocus();
                }
                // Enter is consumed here so that it doesn't travel on to the dialog's own key
                // handling.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            leSumNALExit();
        } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
            if (m_mode == 1)
                setCalculate(true);
            // The cash typed replaces the proposed sum, also after a click
            // into the field (the click would place the cursor after the focus).
            if (event->type() == QEvent::FocusIn) {
                // A click into a field that already has the focus brings no FocusIn, so the
                // cashier can still place the cursor to correct one digit.
                m_leSumNAL->selectAll();
                QTimer::singleShot(0, m_leSumNAL, &QLineEdit::selectAll);
            }
        }
    } else if (watched == m_bitCancel && event->type() == QEvent::FocusOut && m_mode == 1) {
        // Leaving the button, even by switching to another window, arms the calculation again; the
        // closing press counts only while the button has kept the focus.
        setCalculate(true);
    }
    return QDialog::eventFilter(watched, event);
}

// Escape closes at once in both modes, skipping the calculating press of mode 1, and withdraws the
// print request.
void TfrmPrintChek::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        m_print = false;
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace lv::cashdesk
