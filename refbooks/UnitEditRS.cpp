/*
 * Edits one bank account in a modal window on behalf of an owner supplied by the caller. The owner
 * is kept in two members rather than in a widget: its name seeds the requisites of a new account,
 * its ID is added to the saved columns. The call order is therefore setOwner, then LoadElement,
 * then showing the window. Both bank fields get their value from the same selection dialog, and
 * their names are read by the joined query in selectSql.
 */
#include "refbooks/UnitEditRS.h"

#include "core/kinds/Kinds.h"
#include "core/services/Requisites.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SelectionEdit.h"
#include "refbooks/UnitSelSpr.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementDialog::Setup rsSetup() {
    return {.table = QStringLiteral("tBankRS"),
            .lockKind = spr::BankRS,
            .caption = QStringLiteral("Расчетный счет"),
            .closeAfterSave = true};
}
} // namespace

TfrmEditRS::TfrmEditRS(QWidget* parent) : TfrmElementDialog(rsSetup(), parent) {
    setObjectName(QStringLiteral("frmEditRS"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leName = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("Наименование расчетного счета:"));
    leScet = ui::addLabeledEdit(form, QStringLiteral("leScet"), QStringLiteral("Номер счета:"));
    leBank = ui::SelectionEdit::field(QStringLiteral("leBank"), this);
    leBank->setClearable(false);
    form->addRow(QStringLiteral("Банк, в котором открыт счет:"), leBank);
    leBankKor = ui::SelectionEdit::field(QStringLiteral("leBankKor"), this);
    leBankKor->edit()->setToolTip(QStringLiteral("Удалить банк-корреспондент: DEL"));
    form->addRow(QStringLiteral("Банк-корреспондент:"), leBankKor);
    lay->addLayout(form);
    auto* rekvLabel = new QLabel(QStringLiteral("Реквизиты корреспондента:"), this);
    MemoRekv = new QPlainTextEdit(this);
    MemoRekv->setObjectName(QStringLiteral("MemoRekv"));
    MemoRekv->setTabChangesFocus(true);
    rekvLabel->setBuddy(MemoRekv);
    lay->addWidget(rekvLabel);
    lay->addWidget(MemoRekv, 1);
    addButtonRow(lay);
    leName->setMaxLength(250);
    leScet->setMaxLength(50);

    field(leName, QStringLiteral("name")).required().defaultValue(QStringLiteral("Основной р/с"));
    field(leScet, QStringLiteral("scet")).required();
    field(leBank, QStringLiteral("id_bank"), QStringLiteral("BankName")).required();
    field(leBankKor, QStringLiteral("id_bank_kor"), QStringLiteral("BankKorName"));
    field(MemoRekv, QStringLiteral("rekv_plat"));
    // The callback receives the current state in both directions, so the button comes back as soon
    // as the number is short enough again.
    ui::redWhenLonger(leScet, kAccountLength, [this](bool tooLong) { m_btnSave->setHidden(tooLong); });
    connect(leBank, &ui::SelectionEdit::selectRequested, this, [this] { chooseBank(leBank); });
    connect(leBankKor, &ui::SelectionEdit::selectRequested, this, [this] { chooseBank(leBankKor); });
    setPreferredSize({480, 300});
}

// Nothing on screen changes here; a name set after the load would no longer reach the requisites
// of a new account.
void TfrmEditRS::setOwner(int id, const QString& name) {
    m_ownerId = id;
    m_ownerName = name;
}

QString TfrmEditRS::selectSql(int id) const {
    // The bank is joined, so an account whose bank row is missing returns no row at all. The
    // correspondent bank is a subquery instead: if it is missing or was never chosen, its name is
    // NULL and the account still loads.
    return QStringLiteral("SELECT tBankRS.*, tBank.name AS BankName, (SELECT K.name FROM tBank K WHERE "
                          "K.ID=tBankRS.id_bank_kor) AS BankKorName FROM tBankRS, tBank WHERE "
                          "tBankRS.id_bank=tBank.ID AND tBankRS.ID=%1")
        .arg(id);
}

void TfrmEditRS::clearForNew() {
    TfrmElementDialog::clearForNew();
    MemoRekv->setPlainText(m_ownerName);
}

void TfrmEditRS::fillFields(const QSqlRecord& row) {
    TfrmElementDialog::fillFields(row);
    // A correspondent bank that is gone is no correspondent bank.
    if (row.value(QStringLiteral("BankKorName")).isNull())
        leBankKor->clear();
}

void TfrmEditRS::rowMissing() {
    // Also when its bank is gone.
    ShowMessage(QStringLiteral("Ошибка при передаче параметра!"));
}

ColumnValues TfrmEditRS::columnValues() const {
    ColumnValues v = TfrmElementDialog::columnValues();
    // The owner is written on every save, not just the first. Opening an existing account without
    // setOwner would store owner 0, the own firm.
    v.emplace_back(QStringLiteral("id_ka"), m_ownerId);
    return v;
}

void TfrmEditRS::chooseBank(ui::SelectionEdit* edit) {
    TfrmSelSpr dlg(this);
    dlg.SetKindSpr(listkind::Banks);
    // Cancelling the selection leaves the field with its previous bank.
    if (ui::execDialog(dlg) == QDialog::Accepted)
        edit->choose(dlg.ChosenID(), dlg.ChosenText());
}

} // namespace lv::refbooks
