/*
 * Edits one cash desk by binding three text fields to columns of tKassa; loading, locking and
 * saving are left to the base editor, so there are no overrides here.
 */
#include "refbooks/UnitEditKassa.h"

#include "core/kinds/Kinds.h"
#include "platform/FormParts.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementEditor::Setup kassaSetup() {
    return {.table = QStringLiteral("tKassa"), .lockKind = spr::Kassa, .caption = QStringLiteral("Касса")};
}
} // namespace

TfrmEditKassa::TfrmEditKassa(QWidget* parent) : TfrmElementEditor(kassaSetup(), parent) {
    setObjectName(QStringLiteral("frmEditKassa"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leNum = ui::addLabeledEdit(form, QStringLiteral("leNum"), QStringLiteral("Номер:"));
    leName = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("Наименование:"));
    leKoment = ui::addLabeledEdit(form, QStringLiteral("leKoment"), QStringLiteral("Комментарий:"));
    lay->addLayout(form);
    lay->addStretch();
    addButtonRow(lay);
    leNum->setMaxLength(50);
    leName->setMaxLength(250);
    leKoment->setMaxLength(250);
    // The number and the comment may stay empty; the name alone is marked as required. The length
    // limits above are set on the widgets, so longer text cannot be typed in.
    field(leNum, QStringLiteral("numkassa"));
    field(leName, QStringLiteral("name")).required();
    field(leKoment, QStringLiteral("koment"));
    setPreferredSize({420, 170});
}

} // namespace lv::refbooks
