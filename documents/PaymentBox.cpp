/*
 * Edits the payment made along with a goods document. showRecord() loads the amount and desk from
 * the record, and the tick box decides whether the amount and desk are visible. A typed amount
 * stays in the widget until readRecord() stores it, whereas a picked desk goes into the record at
 * once. The record is held by reference and has to outlive the widget.
 */
#include "documents/PaymentBox.h"

#include "core/documents/DocumentRecord.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lv::documents {

PaymentBox::PaymentBox(DocumentRecord& record, QWidget* parent) : QWidget(parent), m_record(record) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_cbOplata = new QCheckBox(QStringLiteral("Оплата"), this);
    m_cbOplata->setObjectName(QStringLiteral("cbOplata"));
    m_sOpl = new QLineEdit(QStringLiteral("0"), this);
    m_sOpl->setObjectName(QStringLiteral("sOpl"));
    m_sOpl->setAlignment(Qt::AlignRight);
    m_sOpl->setMaximumWidth(110);
    m_stKassa = new QLabel(this);
    m_stKassa->setObjectName(QStringLiteral("stKassa"));
    m_stKassa->setToolTip(QStringLiteral("Выбор кассы: Двойной щелчек мышкой"));
    // A label has no double-click signal, so its mouse events are caught in eventFilter().
    m_stKassa->installEventFilter(this);
    m_btnKassa = pickButton(QStringLiteral("btnKassa"), QStringLiteral("Выбор кассы"), this);
    lay->addWidget(m_cbOplata);
    lay->addWidget(m_sOpl);
    lay->addWidget(m_stKassa, 1);
    lay->addWidget(m_btnKassa);
    // clicked() fires for the user but not for setChecked(), so loading a record neither replaces
    // its amount with the proposal nor reports an edit. textEdited below is chosen to the same
    // effect.
    connect(m_cbOplata, &QCheckBox::clicked, this, [this] {
        cbOplataClick();
        emit edited();
    });
    connect(m_sOpl, &QLineEdit::textEdited, this, &PaymentBox::edited);
    connect(m_btnKassa, &QToolButton::clicked, this, &PaymentBox::stKassaDblClick);
}

// The tick is not stored, it follows from the amount: 0 shows as unticked. It is set before
// showKassa(), which reads it to decide what is visible.
void PaymentBox::showRecord() {
    const double paid = m_record.payment();
    m_cbOplata->setChecked(paid > 0);
    m_sOpl->setText(paid > 0 ? formatTwoPlaces(paid) : QStringLiteral("0"));
    showKassa();
    checkCashDeskOnce(m_record, m_checked);
}

void PaymentBox::showKassa() {
    const QString name = m_record.refName(QStringLiteral("id_kassa"));
    m_stKassa->setText(name.isEmpty() ? QString() : QLatin1Char(' ') + name);
    const bool on = m_cbOplata->isChecked();
    m_sOpl->setVisible(on);
    m_stKassa->setVisible(on);
    m_btnKassa->setVisible(on);
}

// Unticked stores 0 whatever the field says. A refusal returns before setValue(), so the record
// keeps its former amount; an empty result means success.
QString PaymentBox::readRecord() {
    double paid = 0;
    if (m_cbOplata->isChecked()) {
        bool ok = false;
        paid = parseNumber(m_sOpl->text(), &ok);
        if (!ok || paid < 0) {
            m_sOpl->setFocus();
            return QStringLiteral("Сумма оплаты должна быть числом!");
        }
    }
    m_record.setValue(QStringLiteral("SumOplata"), paid);
    return {};
}

void PaymentBox::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    m_cbOplata->setEnabled(!readOnly);
    m_sOpl->setReadOnly(readOnly);
    m_btnKassa->setEnabled(!readOnly);
}

// The edited() signal comes from the click handler in the constructor, so a direct call to this
// method does not emit it.
void PaymentBox::cbOplataClick() {
    // The proposal is what the document asks to be paid, VAT on top included.
    m_sOpl->setText(m_cbOplata->isChecked() ? formatTwoPlaces(m_record.payable()) : QStringLiteral("0"));
    showKassa();
    if (m_cbOplata->isChecked()) {
        // The amount proposed is selected: what the buyer really pays is
        // typed over it.
        m_sOpl->setFocus();
        m_sOpl->selectAll();
    }
}

void PaymentBox::stKassaDblClick() {
    // setReadOnly() disables the button but not the label, so a double-click still arrives here
    // and has to be turned away.
    if (m_readOnly || m_record.isReadOnly())
        return;
    // Closing the list without a choice leaves the record as it was and emits nothing.
    if (const auto k = pickFromList(listkind::Kassa, this)) {
        m_record.setRef(QStringLiteral("id_kassa"), k->ID, k->Name);
        showKassa();
        emit edited();
    }
}

bool PaymentBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_stKassa && event->type() == QEvent::MouseButtonDblClick) {
        stKassaDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lv::documents
