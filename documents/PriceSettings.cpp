/*
 * Shows the price type and VAT label of a document and opens the price dialog from its button.
 * Repricing goes through a callback handed in by the owner, and applied() announces that the
 * dialog is done.
 */
#include "documents/PriceSettings.h"

#include "core/documents/DocumentRecord.h"
#include "documents/UnitCenaDoc.h"
#include "platform/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lv::documents {

// `reprice` may be empty; it is tested before each call. The record is kept by reference and must
// outlive the panel.
PriceSettings::PriceSettings(DocumentRecord& record, std::function<void()> reprice, QWidget* parent)
    : QWidget(parent), m_record(record), m_reprice(std::move(reprice)) {
    setObjectName(QStringLiteral("PanCena"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_btnCenaDoc = ui::namedButton(QStringLiteral("btnCenaDoc"), QStringLiteral("Цены"), this);
    m_btnCenaDoc->setToolTip(QStringLiteral("Тип цен и НДС документа"));
    m_btnCenaDoc->setAutoDefault(false);
    m_labTypeCen = new QLabel(this);
    m_labTypeCen->setObjectName(QStringLiteral("labTypeCen"));
    m_labNDS = new QLabel(this);
    m_labNDS->setObjectName(QStringLiteral("labNDS"));
    lay->addWidget(m_btnCenaDoc);
    lay->addWidget(m_labTypeCen, 1);
    lay->addWidget(m_labNDS);
    connect(m_btnCenaDoc, &QPushButton::clicked, this, &PriceSettings::btnCenaDocClick);
}

void PriceSettings::showRecord() {
    // The name is shown only for a positive price type; otherwise the label is cleared.
    m_labTypeCen->setText(m_record.priceType() > 0 ? m_record.refName(QStringLiteral("id_typeCena")) : QString());
    m_labNDS->setText(m_record.vatText());
}

// The order matters to listeners: labels first, then the repricing, then applied(), so whoever
// handles the signal runs after the callback has finished. The signal follows every return from
// the dialog, with or without repricing.
void PriceSettings::btnCenaDocClick() {
    const bool reprice = editDocPrices(m_record, this);
    showRecord();
    if (reprice && m_reprice)
        m_reprice();
    emit applied();
}

} // namespace lv::documents
