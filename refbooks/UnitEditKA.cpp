/*
 * Edits one counterparty and keeps its list of bank accounts in step with the account window. The
 * constructor binds each widget to a column of tKontra, and the overrides add what the plain
 * bindings lack: a freshly read account list, a proposed code and the group of a new row. The
 * account combo holds account IDs as item data, with 0 for "НЕТ" at index 0, and the lookups here
 * count on that. The list has to be loaded before an account can be selected, so both the new and
 * the stored path call LoadRSList first.
 */
#include "refbooks/UnitEditKA.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Numbering.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/UnitEditRS.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
const QString kSaveFirst =
    QStringLiteral("Расчетные счета добавляются сохраненному контрагенту:\rсохраните его и откройте снова.");

TfrmElementEditor::Setup kaSetup() {
    return {.table = QStringLiteral("tKontra"),
            .lockKind = spr::Kontra,
            .caption = QStringLiteral("Контрагент"),
            .refreshKind = spr::Kontra,
            .closeAfterSave = true,
            .markModified = true,
            .closeQuestion = kAskSaveElement,
            .closeSaveFailed = kElementSaveFailed};
}
} // namespace

TfrmEditKA::TfrmEditKA(QWidget* parent) : TfrmElementEditor(kaSetup(), parent) {
    setObjectName(QStringLiteral("frmEditKA"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto edit = [form](const char* name, const char* caption, int maxLength) {
        QLineEdit* e = ui::addLabeledEdit(form, QString::fromLatin1(name), QString::fromUtf8(caption));
        e->setMaxLength(maxLength);
        return e;
    };
    leKod = edit("leKod", "Код:", 9);
    leName = edit("leName", "Наименование:", 250);
    leFulName = edit("leFulName", "Полное наименование:", 250);
    leINN = edit("leINN", "ИНН:", 50);
    leKPP = edit("leKPP", "КПП:", 50);
    lePhone = edit("lePhone", "Телефон:", 50);
    leAdres = edit("leAdres", "Адрес регистрации:", 250);
    leRealADR = edit("leRealADR", "Фактический адрес:", 250);
    leKoment = edit("leKoment", "Комментарий:", 250);
    cbRS = new QComboBox(this);
    cbRS->setObjectName(QStringLiteral("cbRS"));
    btnNewRS = ui::toolButton(QStringLiteral("btnNewRS"), QStringLiteral("Новый/Изменить"),
                              QStyle::SP_FileDialogDetailedView, this);
    auto* rsRow = new QHBoxLayout;
    rsRow->addWidget(cbRS, 1);
    rsRow->addWidget(btnNewRS);
    auto* rsLabel = new QLabel(QStringLiteral("Расчетный счет:"), this);
    rsLabel->setBuddy(cbRS);
    form->addRow(rsLabel, rsRow);
    lay->addLayout(form);
    lay->addStretch();
    addButtonRow(lay);
    cbRS->addItem(QStringLiteral("НЕТ"), 0);

    field(leKod, QStringLiteral("kod")).required().wholeNumber();
    field(leName, QStringLiteral("name")).required();
    field(leFulName, QStringLiteral("fulName"));
    field(leINN, QStringLiteral("INN"));
    field(leKPP, QStringLiteral("KPP"));
    field(lePhone, QStringLiteral("phone"));
    field(leAdres, QStringLiteral("adres"));
    field(leRealADR, QStringLiteral("RealADR"));
    field(leKoment, QStringLiteral("koment"));
    // The main account: 0 for "НЕТ" (and for an account no longer listed).
    field(cbRS, QStringLiteral("id_rs"),
          ui::Field::Access{[this] { return QVariant(cbRS->currentData().toInt()); },
                            [this](const QVariant& v) {
                                // A null column counts as 0 and finds "НЕТ". If id_rs is 17 and
                                // account 17 is not in the list, findData gives -1 and index 0 is
                                // chosen instead.
                                const int at = cbRS->findData(v.isNull() ? 0 : v.toInt());
                                cbRS->setCurrentIndex(at < 0 ? 0 : at);
                            },
                            [] { return false; },
                            {},
                            [this](bool ro) { cbRS->setEnabled(!ro); }});
    watch(cbRS);
    connect(btnNewRS, &QToolButton::clicked, this, &TfrmEditKA::btnNewRSClick);
    setPreferredSize({520, 400});
}

void TfrmEditKA::LoadRSList() {
    // Clearing and refilling would emit index changes for a choice the user did not make, so the
    // combo stays silent until the list is complete. "НЕТ" is current afterwards; the caller
    // selects the right account.
    const QSignalBlocker block(cbRS);
    cbRS->clear();
    cbRS->addItem(QStringLiteral("НЕТ"), 0);
    if (record().isNew())
        return;
    db::Query q(QStringLiteral("SELECT ID, name FROM tBankRS WHERE id_ka=%1 ORDER BY ID").arg(elementId()));
    q.exec();
    while (q.next())
        cbRS->addItem(q.toString("name"), q.toInt("ID"));
}

void TfrmEditKA::clearForNew() {
    LoadRSList();
    // The proposed code is set after the base call, so it is what remains in the field.
    TfrmElementEditor::clearForNew();
    leKod->setText(QString::number(GetNewKod(spr::Kontra)));
}

void TfrmEditKA::fillFields(const QSqlRecord& row) {
    // The id_rs binding selects by searching the combo, so the accounts must be in it before the
    // base class fills the fields; otherwise the search would end at "НЕТ".
    LoadRSList();
    TfrmElementEditor::fillFields(row);
}

void TfrmEditKA::rowMissing() {
    ShowMessage(QStringLiteral("Ошибка при передаче параметра!"));
}

void TfrmEditKA::afterLoad() {
    // Accounts belong to a stored counterparty; on a new one the button says so.
    btnNewRS->setEnabled(!isReadOnly());
}

ColumnValues TfrmEditKA::columnValues() const {
    ColumnValues v = TfrmElementEditor::columnValues();
    // Both columns are sent with the first save only. Later saves leave them out, so editing a
    // counterparty does not move it to another group.
    if (record().isNew()) {
        v.emplace_back(QStringLiteral("typefields"), 1);
        v.emplace_back(QStringLiteral("ParentID"), record().newGroup());
    }
    return v;
}

void TfrmEditKA::btnNewRSClick() {
    if (isReadOnly())
        return;
    if (record().isNew()) {
        ShowMessage(kSaveFirst);
        return;
    }
    const int index = cbRS->currentIndex();
    const bool creating = cbRS->currentData().toInt() <= 0;
    TfrmEditRS dlg(this);
    // The owner goes in before the load, because a new account copies the owner's name while it is
    // being cleared. The name is the text now in the field, saved or not.
    dlg.setOwner(elementId(), leName->text());
    dlg.LoadElement(cbRS->currentData().toInt());
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    // Selecting an entry below changes the watched combo, so the flag is read beforehand and set
    // explicitly at the end. Editing an existing account therefore does not mark the counterparty
    // as changed.
    const bool wasModified = isModified();
    LoadRSList();
    // A new account is the one the user made it for: it is chosen (and the
    // counterparty has a change to save).
    const int made = creating ? cbRS->findData(dlg.elementId()) : -1;
    // Index 0 is "НЕТ", so a found new account is at 1 or higher. With accounts 5 and 9 listed, a
    // new account 12 lands at index 3 and is chosen. After an edit made is -1 and the former
    // position is kept, or "НЕТ" if the list has become shorter than that.
    cbRS->setCurrentIndex(made > 0 ? made : index < cbRS->count() ? index : 0);
    setModified(wasModified || made > 0);
}

} // namespace lv::refbooks
