/*
 * Shows a document's price type and VAT label and opens the price dialog. The dialog works on the
 * record directly; the bar then refreshes its labels and tells the window through pricesChosen().
 */
#include "documents/PriceBar.h"

#include "core/documents/DocumentRecord.h"
#include "documents/UnitCenaDoc.h"
#include "platform/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lv::documents {

PriceBar::PriceBar(DocumentRecord& record, QWidget* parent) : QWidget(parent), m_record(record) {
    m_lay = new QHBoxLayout(this);
    m_lay->setContentsMargins(0, 0, 0, 0);
    m_btnCenaDoc = ui::namedButton(QStringLiteral("btnCenaDoc"), QStringLiteral("Цены"), this);
    m_btnCenaDoc->setToolTip(QStringLiteral("Цены прихода"));
    m_btnCenaDoc->setAutoDefault(false);
    m_labTypeCen = new QLabel(this);
    m_labTypeCen->setObjectName(QStringLiteral("labTypeCen"));
    m_labNDS = new QLabel(this);
    m_labNDS->setObjectName(QStringLiteral("labNDS"));
    m_lay->addWidget(m_btnCenaDoc);
    m_lay->addWidget(m_labTypeCen, 1);
    m_lay->addWidget(m_labNDS);
    connect(m_btnCenaDoc, &QPushButton::clicked, this, &PriceBar::btnCenaDocClick);
}

void PriceBar::showRecord() {
    m_labTypeCen->setText(m_record.priceType() > 0 ? m_record.refName(QStringLiteral("id_typeCena")) : QString());
    m_labNDS->setText(m_record.vatText());
}

// The three settings are copied before the dialog because it changes the record in place. The
// signal goes out when one of them differs or repricing is asked for: VAT mode 0 turned to 1
// without repricing emits pricesChosen(false), while a dialog that changes nothing emits none.
// Labels are refreshed first, so listeners find them current.
void PriceBar::btnCenaDocClick() {
    if (m_record.isReadOnly())
        return;
    const int type = m_record.priceType();
    const int vat = m_record.vatMode();
    const int inSum = m_record.vatInSum();
    const bool reprice = editDocPrices(m_record, this);
    showRecord();
    if (reprice || type != m_record.priceType() || vat != m_record.vatMode() || inSum != m_record.vatInSum())
        emit pricesChosen(reprice);
}

} // namespace lv::documents
