/*
 * Edits one warehouse: fields are bound to columns of tSklad and a new row gets a proposed code.
 * The tax mode is bound like the other fields although its group is disabled, so its value is
 * still loaded and takes part in the record. The buttons are placed by hand in a row of their own.
 */
#include "refbooks/UnitEditSclad.h"

#include "core/kinds/Kinds.h"
#include "core/services/Numbering.h"
#include "platform/FormParts.h"
#include "platform/RadioGroup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementEditor::Setup scladSetup() {
    return {
        .table = QStringLiteral("tSklad"), .lockKind = spr::Sklad, .caption = QStringLiteral("Редактирование склада")};
}
} // namespace

TfrmEditSclad::TfrmEditSclad(QWidget* parent) : TfrmElementEditor(scladSetup(), parent) {
    setObjectName(QStringLiteral("frmEditSclad"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    leKod = ui::addLabeledEdit(form, QStringLiteral("leKod"), QStringLiteral("Код:"));
    leName = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("Наименование:"));
    leZavSclad = ui::addLabeledEdit(form, QStringLiteral("leZavSclad"), QStringLiteral("Заведующий складом:"));
    ModeNalog = new ui::RadioGroup(QStringLiteral("ModeNalog"), QStringLiteral("Режим налогооблажения"),
                                   {QStringLiteral("ЕНВД"), QStringLiteral("Учет НДС")}, this);
    // The tax mode of a warehouse is not changed here: an existing one keeps
    // its own, a new one is "ЕНВД".
    ModeNalog->setEnabled(false);
    form->addRow(ModeNalog);
    leKoment = ui::addLabeledEdit(form, QStringLiteral("leKoment"), QStringLiteral("Коментарий:"));
    lay->addLayout(form);
    lay->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);
    lay->addLayout(buttons);
    m_btnSave->setDefault(true);
    // Room for ten digits plus 16 pixels, measured in the field's own font, so the code fits
    // whatever font is in use.
    leKod->setMaximumWidth(leKod->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    setMinimumWidth(440);
    // Nine digits end at 999999999, which fits a 32-bit int; ten digits could exceed 2147483647.
    leKod->setMaxLength(9);
    for (QLineEdit* e : {leName, leZavSclad, leKoment})
        e->setMaxLength(250);

    // While another user edits the warehouse, its code, name and comment are
    // read-only (and "Сохранить" disabled).
    field(leKod, QStringLiteral("kod")).required().wholeNumber();
    field(leName, QStringLiteral("name")).required();
    field(leZavSclad, QStringLiteral("zavsklad")).lockable(false);
    // The default 0 is the position of "ЕНВД" in the list given to the group above, so the order
    // of those captions must match the stored values.
    field(ModeNalog, QStringLiteral("ModeNalog")).lockable(false).defaultValue(0);
    field(leKoment, QStringLiteral("koment"));
    setPreferredSize({460, 280});
}

void TfrmEditSclad::clearForNew() {
    TfrmElementEditor::clearForNew();
    // Set after the base call so that the proposed code is not overwritten by the clearing; the
    // user can still change it.
    leKod->setText(QString::number(GetNewKod(spr::Sklad)));
}

} // namespace lv::refbooks
