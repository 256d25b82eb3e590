/*
 * Edits one currency with the word forms used to write amounts. The constructor builds the form
 * and ties each input to a column of tValuta, and the base class then drives loading and saving
 * through the overrides here. Loading passes through fillFields(), which keeps the code, and
 * afterLoad(), which uses it to decide what may be edited. On an insert, columnValues() picks the
 * new code and leaves it in m_newKod, where the caller reads it after the dialog has closed.
 */
#include "refbooks/UnitEditVal.h"

#include "core/services/Numbering.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementDialog::Setup valSetup() {
    return {.table = QStringLiteral("tValuta"), .caption = QStringLiteral("Денежная единица"), .closeAfterSave = true};
}

// Every name of a currency is at most this long; its designation shorter.
constexpr int kNameLength = 20;
constexpr int kDesignationLength = 5;

// The designation is written in capitals, the word forms in small letters.
void keepCase(QLineEdit* e, bool upper) {
    // textEdited fires for typing but not for setText(), so the correction below can't call this
    // handler again. The edit is also the context object, which ends the connection when the edit
    // is destroyed.
    QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString& t) {
        const QString c = upper ? t.toUpper() : t.toLower();
        if (c != t) {
            // setText() moves the cursor to the end. Without restoring the position, a letter
            // typed in the middle of a word would throw the user out of place.
            const int pos = e->cursorPosition();
            e->setText(c);
            e->setCursorPosition(pos);
        }
    });
}
} // namespace

TfrmEditVal::TfrmEditVal(QWidget* parent) : TfrmElementDialog(valSetup(), parent) {
    setObjectName(QStringLiteral("frmEditVal"));
    auto* lay = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    // One helper makes the inputs of all three forms, so that none misses its length limit or its
    // case rule.
    auto edit = [](QFormLayout* form, const char* name, const char* caption, int length, bool upper) {
        QLineEdit* e = ui::addLabeledEdit(form, QString::fromLatin1(name), QString::fromUtf8(caption));
        e->setMaxLength(length);
        keepCase(e, upper);
        return e;
    };
    leMO = edit(head, "leMO", "Обозначение*:", kDesignationLength, true);
    cbRod = new QComboBox(this);
    cbRod->setObjectName(QStringLiteral("cbRod"));
    cbRod->addItems({QStringLiteral("Мужской"), QStringLiteral("Женский"), QStringLiteral("Средний")});
    lblRod = new QLabel(QStringLiteral("Род*:"), this);
    lblRod->setBuddy(cbRod);
    head->addRow(lblRod, cbRod);
    lay->addLayout(head);

    auto* whole = new QGroupBox(QStringLiteral("Целые"), this);
    auto* wf = new QFormLayout(whole);
    leSokr = edit(wf, "leSokr", "Сокр.наим*:", kNameLength, false);
    leNameCel = edit(wf, "leNameCel", "Наименование (целые):", kNameLength, false);
    leRPCel = edit(wf, "leRPCel", "Родительный падеж:", kNameLength, false);
    leMCCel = edit(wf, "leMCCel", "Множественное число:", kNameLength, false);
    auto* parts = new QGroupBox(QStringLiteral("Сотые"), this);
    auto* pf = new QFormLayout(parts);
    leSokrNameKop = edit(pf, "leSokrNameKop", "Сокр.наим*:", kNameLength, false);
    leNameSot = edit(pf, "leNameSot", "Наименование (сотые):", kNameLength, false);
    leRodSot = edit(pf, "leRodSot", "Родительный падеж:", kNameLength, false);
    leMCSot = edit(pf, "leMCSot", "Множественное число:", kNameLength, false);
    auto* groups = new QHBoxLayout;
    groups->addWidget(whole);
    groups->addWidget(parts);
    lay->addLayout(groups);
    lay->addStretch();
    addButtonRow(lay);

    // From here on the base class knows which column belongs to which control. A new input has to
    // be registered here as well as created above.
    field(leMO, QStringLiteral("engName")).required();
    field(leSokr, QStringLiteral("wNameKurc")).required();
    field(leSokrNameKop, QStringLiteral("wSokrKopName"));
    field(cbRod, QStringLiteral("wRod"));
    field(leNameCel, QStringLiteral("wIP"));
    field(leRPCel, QStringLiteral("wRP"));
    field(leMCCel, QStringLiteral("wMC"));
    field(leNameSot, QStringLiteral("wKopIP"));
    field(leRodSot, QStringLiteral("wKopRP"));
    field(leMCSot, QStringLiteral("wKopMC"));
    setPreferredSize({560, 260});
}

void TfrmEditVal::fillFields(const QSqlRecord& row) {
    TfrmElementDialog::fillFields(row);
    // Kod has no control on the form, so it is kept aside for afterLoad(). A NULL reads as 0 and
    // therefore counts as built-in.
    m_kod = row.value(QStringLiteral("Kod")).toInt();
}

void TfrmEditVal::afterLoad() {
    // The rouble and the first built-in currency keep their names and
    // grammar: only their short names are the user's.
    const bool builtIn = !record().isNew() && m_kod < 2;
    // The isNew() test matters because m_kod starts at 0, which would otherwise lock a new
    // currency too. With Kod 1 these nine widgets are disabled; with Kod 2 they stay open.
    for (QWidget* w : std::initializer_list<QWidget*>{leMO, cbRod, lblRod, leNameCel, leRPCel, leMCCel, leNameSot,
                                                      leRodSot, leMCSot})
        w->setEnabled(!builtIn);
}

void TfrmEditVal::rowMissing() {
    ShowMessage(QStringLiteral("Ошибка при передаче параметра!"));
    // From now on the form holds a new currency, so a save goes through the isNew() branch of
    // columnValues() and gives it a fresh code.
    elementRecord().becomeNew();
}

ColumnValues TfrmEditVal::columnValues() const {
    ColumnValues v = TfrmElementDialog::columnValues();
    // The code of a stored currency never changes; a new one takes the next.
    if (record().isNew()) {
        // The code is taken while the save is being put together, not when the form opens.
        // m_newKod is mutable because this method is const.
        m_newKod = GetNewValutaKod(record().rows());
        v.emplace_back(QStringLiteral("Kod"), m_newKod);
    }
    return v;
}

void TfrmEditVal::afterSave(bool wasNew) {
    // Changing an existing currency must not report a new code; after an insert the value stays
    // for newKod().
    if (!wasNew)
        m_newKod = 0;
}

QString TfrmEditVal::saveFailedMessage(bool wasNew, const QString&) const {
    return wasNew ? QStringLiteral("Ошибка при добавлении валюты!")
                  : QStringLiteral("Ошибка при редактировании валюты!");
}

} // namespace lv::refbooks
