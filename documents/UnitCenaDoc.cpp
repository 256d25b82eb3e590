/*
 * Lets the user change the price type and the VAT flags of a document in a modal dialog and keeps
 * the choice in its record. The setters fill the controls and the result fields together; after
 * that only OK copies the ticks into the result fields, while the price type is read straight from
 * its control. editDocPrices drives the whole round: preset, run, compare, store and ask. It
 * prices nothing itself but tells its caller through the return value whether to do so.
 */
#include "documents/UnitCenaDoc.h"

#include "core/documents/DocumentRecord.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::documents {

TfrmParCenaDoc::TfrmParCenaDoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmParCenaDoc"));
    setWindowTitle(QStringLiteral("Парамеры цен документа"));
    auto* lay = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Тип цен:"), this);
    m_type = new PriceTypeField(this);
    typeLabel->setBuddy(m_type);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_type, 1);
    lay->addLayout(typeRow);

    auto* vat = new QGroupBox(QStringLiteral("НДС"), this);
    auto* vatLay = new QHBoxLayout(vat);
    m_cbNDSinDOC = new QCheckBox(QStringLiteral("Учитывать"), vat);
    m_cbNDSinDOC->setObjectName(QStringLiteral("cbNDSinDOC"));
    m_cbNDSinSumma = new QCheckBox(QStringLiteral("Включен в сумму"), vat);
    m_cbNDSinSumma->setObjectName(QStringLiteral("cbNDSinSumma"));
    vatLay->addWidget(m_cbNDSinDOC);
    vatLay->addWidget(m_cbNDSinSumma);
    lay->addWidget(vat);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("OK"), this);
    QPushButton* close = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    lay->addLayout(buttons);

    connect(m_cbNDSinDOC, &QCheckBox::clicked, this, &TfrmParCenaDoc::cbNDSinDOCClick);
    connect(ok, &QPushButton::clicked, this, &TfrmParCenaDoc::btnSaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_cbNDSinDOC->setFocus();
}

void TfrmParCenaDoc::SetTypeCena(const TElementRef& type) {
    m_type->set(type);
}

TElementRef TfrmParCenaDoc::GetTypeCena() const {
    return m_type->get();
}

// setChecked does not emit clicked, so cbNDSinDOCClick does not run here and the dependent box has
// to be enabled or disabled explicitly. Any mode other than 1 shows as unticked.
void TfrmParCenaDoc::SetNDSinDOC(int mode) {
    m_ndsInDoc = mode;
    m_cbNDSinDOC->setChecked(mode == 1);
    m_cbNDSinSumma->setEnabled(mode == 1);
}

void TfrmParCenaDoc::SetNDSinSumma(int flag) {
    m_ndsInSumma = flag;
    m_cbNDSinSumma->setChecked(flag == 1);
}

void TfrmParCenaDoc::cbNDSinDOCClick() {
    // The tick of "Включен в сумму" stays while it is disabled.
    m_cbNDSinSumma->setEnabled(m_cbNDSinDOC->isChecked());
}

// The second tick is read even while its box is disabled, so switching VAT off can give the
// results 0 and 1.
void TfrmParCenaDoc::btnSaveClick() {
    m_ndsInDoc = m_cbNDSinDOC->isChecked() ? 1 : 0;
    m_ndsInSumma = m_cbNDSinSumma->isChecked() ? 1 : 0;
    accept();
}

void TfrmParCenaDoc::btnAddTCClick() {
    m_type->pick();
}

// The choice is stored whether or not the user agrees to recalculate. False therefore covers four
// cases: the dialog was cancelled, nothing changed, there are no lines, or the answer was no.
bool editDocPrices(DocumentRecord& r, QWidget* parent) {
    TfrmParCenaDoc dlg(parent);
    dlg.SetNDSinSumma(r.vatInSum());
    dlg.SetNDSinDOC(r.vatMode());
    // The name is looked up only for a price type that is set; an ID of 0 goes in with an empty
    // name.
    dlg.SetTypeCena({r.priceType(), r.priceType() > 0 ? r.refName(QStringLiteral("id_typeCena")) : QString()});
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return false;
    const TElementRef type = dlg.GetTypeCena();
    // Has to be worked out before the record is written: after the three calls below the record
    // would match the dialog and no change would be found.
    const bool changed = dlg.ndsInSumma() != r.vatInSum() || dlg.ndsInDoc() != r.vatMode() || type.ID != r.priceType();
    r.setValue(QStringLiteral("ndsInSumma"), dlg.ndsInSumma());
    r.setVatMode(dlg.ndsInDoc());
    r.setRef(QStringLiteral("id_typeCena"), type.ID > 0 ? type.ID : 0, type.Name);
    // A document without lines has nothing to price again: no question.
    return changed && r.lineCount() > 0 && AskYesNo(doctext::kAskRecalc, MsgType::Warning);
}

} // namespace lv::documents
