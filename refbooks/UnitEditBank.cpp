/*
 * Edits one bank through fields tied to columns of tBank, while loading and saving are left to the
 * base editor. What is added here is a length check on the BIK and the correspondent account,
 * which takes the save button away while either is too long.
 */
#include "refbooks/UnitEditBank.h"

#include "core/kinds/Kinds.h"
#include "core/services/Requisites.h"
#include "platform/FormParts.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementEditor::Setup bankSetup() {
    return {.table = QStringLiteral("tBank"), .lockKind = spr::Bank, .caption = QStringLiteral("Банк")};
}
// A BIK has nine digits.
constexpr int kBikLength = 9;
} // namespace

TfrmEditBank::TfrmEditBank(QWidget* parent) : TfrmElementEditor(bankSetup(), parent) {
    setObjectName(QStringLiteral("frmEditBank"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leName = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("Наименование:"));
    leBIK = ui::addLabeledEdit(form, QStringLiteral("leBIK"), QStringLiteral("БИК:"));
    leKorSchet = ui::addLabeledEdit(form, QStringLiteral("leKorSchet"), QStringLiteral("Корр. счет:"));
    leAdres = ui::addLabeledEdit(form, QStringLiteral("leAdres"), QStringLiteral("Местоположение:"));
    lay->addLayout(form);
    lay->addStretch();
    addButtonRow(lay);
    leName->setMaxLength(250);
    // The limit is wider than nine on purpose of the check below: a BIK that is too long stays
    // visible in red instead of being cut off.
    leBIK->setMaxLength(50);
    leKorSchet->setMaxLength(50);
    leAdres->setMaxLength(250);

    field(leName, QStringLiteral("name")).required();
    field(leBIK, QStringLiteral("bik")).required();
    field(leKorSchet, QStringLiteral("kor_scet"));
    field(leAdres, QStringLiteral("adres"));
    ui::redWhenLonger(leBIK, kBikLength, [this](bool tooLong) {
        m_bikTooLong = tooLong;
        updateSaveButton();
    });
    ui::redWhenLonger(leKorSchet, kAccountLength, [this](bool tooLong) {
        m_korTooLong = tooLong;
        updateSaveButton();
    });
    setPreferredSize({460, 200});
}

void TfrmEditBank::updateSaveButton() {
    // Each callback knows only its own field, hence two flags. With both fields too long,
    // shortening the BIK alone leaves the button hidden.
    m_btnSave->setHidden(m_bikTooLong || m_korTooLong);
}

} // namespace lv::refbooks
