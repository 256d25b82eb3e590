#include "refbooks/UnitEdTC.h"

#include "platform/FormParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementDialog::Setup tcSetup() {
    return {.table = QStringLiteral("tTypeCena"),
            .caption = QStringLiteral("Тип цены"),
            .closeAfterSave = true,
            .markModified = true};
}
} // namespace

TfrmEdTC::TfrmEdTC(QWidget* parent) : TfrmElementDialog(tcSetup(), parent) {
    setObjectName(QStringLiteral("frmEdTC"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leName = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("1. Наименование:"));
    leName->setMaxLength(250);
    lay->addLayout(form);
    cbNDSinCena = new QCheckBox(QStringLiteral("НДС включен в цену"), this);
    cbNDSinCena->setObjectName(QStringLiteral("cbNDSinCena"));
    lay->addWidget(cbNDSinCena);
    lay->addStretch();
    addButtonRow(lay);
    // A new type is stored even before it has a name; the user names it
    // afterwards through "Редактировать тип цены".
    field(leName, QStringLiteral("name"));
    field(cbNDSinCena, QStringLiteral("ndsVSumme"));
    leName->setFocus();
    setPreferredSize({340, 130});
}

void TfrmEdTC::modifiedChanged() {
    const bool isNew = record().isNew();
    if (isNew && !isModified())
        setWindowTitle(QStringLiteral("Тип цены: НОВЫЙ"));
    // A new type can always be saved, a stored one once it was changed.
    saveButton()->setEnabled(!isReadOnly() && (isNew || isModified()));
}

} // namespace lv::refbooks
