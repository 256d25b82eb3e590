#include "documents/UnitSetCenaR.h"

#include "core/kinds/Kinds.h"
#include "documents/DocParts.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "shell/Dispatch.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

TfrmSCR::TfrmSCR(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSCR"));
    setWindowTitle(QStringLiteral("Установка цены реализации"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    auto* typeRow = new QHBoxLayout;
    m_leTC = new QLineEdit(this);
    m_leTC->setObjectName(QStringLiteral("leTC"));
    m_leTC->setReadOnly(true);
    m_leTC->setMinimumWidth(240);
    m_btnAddTC = pickButton(QStringLiteral("btnAddTC"), QStringLiteral("Выбрать тип цены"), this);
    typeRow->addWidget(m_leTC, 1);
    typeRow->addWidget(m_btnAddTC);
    form->addRow(QStringLiteral("Тип цены реализации:"), typeRow);

    m_leNacenka = new QLineEdit(this);
    m_leNacenka->setObjectName(QStringLiteral("leNacenka"));
    form->addRow(QStringLiteral("Наценка, %"), m_leNacenka);
    m_date = new ui::DateEdit(QStringLiteral("DateSetCena"), this);
    form->addRow(QStringLiteral("На дату:"), m_date);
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

    connect(m_btnAddTC, &QToolButton::clicked, this, &TfrmSCR::btnAddTCClick);
    connect(set, &QPushButton::clicked, this, [this] { done(kSetPrices); });
    connect(fill, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_leNacenka->setFocus();
}

void TfrmSCR::SetTypeCena(const TElementRef& type) {
    shell::setTag(m_leTC, type.ID);
    m_leTC->setText(type.Name);
}

TElementRef TfrmSCR::GetTypeCena() const {
    return {shell::tagOf(m_leTC), m_leTC->text().left(250)};
}

void TfrmSCR::btnAddTCClick() {
    if (const auto t = pickFromList(listkind::TypeCena, this))
        SetTypeCena(*t);
}

} // namespace lv::documents
