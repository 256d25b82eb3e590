/*
 * Extends the money document window with what a cash order needs: its direction and four text
 * fields. Values pass from the record to the controls in showHeader and back in readHeader, each
 * time after the base class has done its part. The direction also decides a label and the
 * visibility of the identity document, which showDirection brings up to date after construction, a
 * click or a load. Printing takes its data from the record, not from the controls.
 */
#include "documents/UnitDocKasOrd.h"

#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"
#include "documents/CashOrderPrint.h"
#include "documents/DocParts.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportError.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace lv::documents {

TfrmDocKasOrd::TfrmDocKasOrd(QWidget* parent) : TfrmMoneyDocWindow(kind::KasOrder, parent) {
    setObjectName(QStringLiteral("frmDocKasOrd"));
    QWidget* pan = headerGrid()->parentWidget();

    // The direction beside the cash desk.
    m_typeKO = new QGroupBox(QStringLiteral("Вид"), pan);
    m_typeKO->setObjectName(QStringLiteral("TypeKO"));
    auto* kinds = new QHBoxLayout(m_typeKO);
    kinds->setContentsMargins(8, 2, 8, 2);
    m_incoming = new QRadioButton(QStringLiteral("Приходный"), m_typeKO);
    m_incoming->setObjectName(QStringLiteral("rbPrihod"));
    m_outgoing = new QRadioButton(QStringLiteral("Расходный"), m_typeKO);
    m_outgoing->setObjectName(QStringLiteral("rbRashod"));
    m_incoming->setChecked(true);
    kinds->addWidget(m_incoming);
    kinds->addWidget(m_outgoing);
    kinds->addStretch();
    headerGrid()->addWidget(m_typeKO, headerRow() - 1, 1);

    m_leIstPol = addTextField(QStringLiteral("leIstPol"), QStringLiteral("Принято от:"));
    m_leOsn = addTextField(QStringLiteral("leOsn"), QStringLiteral("Основание:"));
    m_lePril = addTextField(QStringLiteral("lePril"), QStringLiteral("Приложение:"));
    m_leDocPol = addTextField(QStringLiteral("leDocPol"), QStringLiteral("По документу:"));
    m_leDocPol->setToolTip(QStringLiteral("Документ, удостоверяющий личность получателя"));

    addPrintForm(QStringLiteral("Кассовый ордер"), [this] { btnPrintClick(); });
    printButton()->setToolTip(QStringLiteral("Печать"));

    // clicked reports the user's own choice and not setChecked, so loading a record does not pass
    // through TypeKOClick; showHeader calls showDirection itself.
    for (QRadioButton* b : {m_incoming, m_outgoing}) {
        connect(b, &QRadioButton::clicked, this, &TfrmDocKasOrd::TypeKOClick);
        watch(b);
    }
    // Comes last because it touches text fields and labels that must exist by then.
    showDirection();
}

// Hiding the identity document does not clear it: readHeader still stores its text for an incoming
// order, and switching back to outgoing shows it again.
void TfrmDocKasOrd::showDirection() {
    const bool out = m_outgoing->isChecked();
    fieldLabel(m_leIstPol)->setText(out ? QStringLiteral("Выдать:") : QStringLiteral("Принято от:"));
    m_leDocPol->setVisible(out);
    fieldLabel(m_leDocPol)->setVisible(out);
}

void TfrmDocKasOrd::TypeKOClick() {
    showDirection();
}

void TfrmDocKasOrd::showHeader() {
    TfrmMoneyDocWindow::showHeader();
    const MoneyRecord& r = money();
    (r.direction() == 1 ? m_outgoing : m_incoming)->setChecked(true);
    m_leIstPol->setText(r.value(QStringLiteral("istpol")).toString());
    m_leOsn->setText(r.value(QStringLiteral("osnov")).toString());
    m_lePril->setText(r.value(QStringLiteral("prilog")).toString());
    m_leDocPol->setText(r.value(QStringLiteral("document")).toString());
    showDirection();
    checkCashDeskOnce(r, m_kassaChecked);
}

// Returns an empty string on success, otherwise the text of the refusal. When the base class
// refuses, none of the fields of this class reach the record.
QString TfrmDocKasOrd::readHeader() {
    if (QString refusal = TfrmMoneyDocWindow::readHeader(); !refusal.isEmpty())
        return refusal;
    MoneyRecord& r = money();
    // 1 is outgoing and 0 incoming, the coding showHeader relies on; there any value other than 1
    // selects the incoming button.
    r.setDirection(m_outgoing->isChecked() ? 1 : 0);
    r.setValue(QStringLiteral("istpol"), m_leIstPol->text());
    r.setValue(QStringLiteral("osnov"), m_leOsn->text());
    r.setValue(QStringLiteral("prilog"), m_lePril->text());
    r.setValue(QStringLiteral("document"), m_leDocPol->text());
    return {};
}

// The record is asked first whether it may be printed, and a refusal ends the method before a
// report is built.
void TfrmDocKasOrd::btnPrintClick() {
    if (const QString refusal = record().printRefusal(); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // Building and running are both inside the block, so a ReportError from either becomes a
    // message. Qt does not support exceptions that escape from a slot.
    try {
        cashOrderReport(money()).execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    }
}

} // namespace lv::documents
