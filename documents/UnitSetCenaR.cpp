/*
 * Collects a price type, a markup, a date and a rounding, and tells the caller by the dialog's
 * result code which of two actions to run on them. No price is set here. The values stay in the
 * widgets after closing, where the caller reads them.
 */
#include "documents/UnitSetCenaR.h"

#include "documents/DocParts.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::documents {

TfrmSCR::TfrmSCR(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSCR"));
    setWindowTitle(QStringLiteral("Установка цены реализации"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    m_type = new PriceTypeField(this);
    form->addRow(QStringLiteral("Тип цены реализации:"), m_type);

    m_leNacenka = new QLineEdit(this);
    m_leNacenka->setObjectName(QStringLiteral("leNacenka"));
    form->addRow(QStringLiteral("Наценка, %"), m_leNacenka);
    m_date = new ui::DateEdit(QStringLiteral("DateSetCena"), this);
    form->addRow(QStringLiteral("На дату:"), m_date);
    // The rounding is plain text, like the markup: the caller gets what was typed and has to turn
    // it into a number.
    m_digits = new QLineEdit(this);
    m_digits->setObjectName(QStringLiteral("CountDigitsRound"));
    m_digits->setToolTip(QStringLiteral("-2 до копеек, -1 до десятых, 0 до целых"));
    form->addRow(QStringLiteral("Округление:"), m_digits);
    lay->addLayout(form);

    auto* buttons = new QHBoxLayout;
    QPushButton* set = ui::namedButton(QStringLiteral("btnSetCena"), QStringLiteral("Установить цены"), this);
    QPushButton* fill = ui::namedButton(QStringLiteral("btnFill"), QStringLiteral("Заполнить таблицу"), this);
    QPushButton* cancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отменить"), this);
    set->setDefault(true);
    buttons->addWidget(set);
    buttons->addWidget(fill);
    buttons->addStretch();
    buttons->addWidget(cancel);
    lay->addLayout(buttons);

    // The code 2 differs from Rejected (0) and Accepted (1). With it QDialog emits finished() but
    // neither accepted() nor rejected(), so the caller must look at the result of exec().
    connect(set, &QPushButton::clicked, this, [this] { done(kSetPrices); });
    connect(fill, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_leNacenka->setFocus();
}

// The type is kept in the field widget alone, and GetTypeCena() reads it back from there.
void TfrmSCR::SetTypeCena(const TElementRef& type) {
    m_type->set(type);
}

TElementRef TfrmSCR::GetTypeCena() const {
    return m_type->get();
}

void TfrmSCR::btnAddTCClick() {
    m_type->pick();
}

} // namespace lv::documents
