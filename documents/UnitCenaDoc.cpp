#include "documents/UnitCenaDoc.h"

#include "core/kinds/Kinds.h"
#include "documents/DocParts.h"
#include "platform/FormParts.h"
#include "shell/Dispatch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

TfrmParCenaDoc::TfrmParCenaDoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmParCenaDoc"));
    setWindowTitle(QStringLiteral("Парамеры цен документа"));
    auto* lay = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Тип цен:"), this);
    m_leTC = new QLineEdit(this);
    m_leTC->setObjectName(QStringLiteral("leTC"));
    m_leTC->setReadOnly(true);
    m_leTC->setMinimumWidth(260);
    typeLabel->setBuddy(m_leTC);
    m_btnAddTC = pickButton(QStringLiteral("btnAddTC"), QStringLiteral("Выбрать тип цен"), this);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_leTC, 1);
    typeRow->addWidget(m_btnAddTC);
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

    connect(m_btnAddTC, &QToolButton::clicked, this, &TfrmParCenaDoc::btnAddTCClick);
    connect(m_cbNDSinDOC, &QCheckBox::clicked, this, &TfrmParCenaDoc::cbNDSinDOCClick);
    connect(ok, &QPushButton::clicked, this, &TfrmParCenaDoc::btnSaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_cbNDSinDOC->setFocus();
}

void TfrmParCenaDoc::SetTypeCena(const TElementRef& type) {
    shell::setTag(m_leTC, type.ID);
    m_leTC->setText(type.Name);
}

TElementRef TfrmParCenaDoc::GetTypeCena() const {
    return {shell::tagOf(m_leTC), m_leTC->text().left(250)};
}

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

void TfrmParCenaDoc::btnSaveClick() {
    m_ndsInDoc = m_cbNDSinDOC->isChecked() ? 1 : 0;
    m_ndsInSumma = m_cbNDSinSumma->isChecked() ? 1 : 0;
    accept();
}

void TfrmParCenaDoc::btnAddTCClick() {
    if (const auto t = pickFromList(listkind::TypeCena, this))
        SetTypeCena(*t);
}

} // namespace lv::documents
