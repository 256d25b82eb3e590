/*
 * Edits a discount card kept either in the main database or in a shared one. SetModeDK chooses
 * between them and has to run before a card is loaded, because the record's connection and the
 * SELECT depend on it. The base editor drives the rest through the overrides: rows are read with
 * selectSql and fillFields, checked by validate, turned into columns by columnValues and logged by
 * saveAlso. The two databases differ mainly in the holder: an ID in the main one, a plain name in
 * the shared one.
 */
#include "refbooks/UnitEditDiskont.h"

#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "refbooks/SprSelect.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::refbooks {

using namespace shell;

namespace {
TfrmElementEditor::Setup diskontSetup() {
    return {.table = QStringLiteral("tDiskont"),
            .lockKind = spr::Diskont,
            .caption = QStringLiteral("Редактирование дисконтной карты")};
}
// A card's date of issue when it was stored without one.
const QDate kNoIssueDate(2007, 1, 1);
} // namespace

TfrmEditDiskont::TfrmEditDiskont(QWidget* parent) : TfrmElementEditor(diskontSetup(), parent) {
    setObjectName(QStringLiteral("frmEditDiskont"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leNumCard = ui::addLabeledEdit(form, QStringLiteral("leNumCard"), QStringLiteral("Номер карты:"));
    leNumCard->setMaxLength(50);
    leProcentSk = ui::addLabeledEdit(form, QStringLiteral("leProcentSk"), QStringLiteral("Скидка, %"));
    leProcentSk->setMaxLength(10);
    leKA = ui::SelectionEdit::field(QStringLiteral("leKA"), this);
    leKA->selectButton()->setObjectName(QStringLiteral("btnAddSclad"));
    leKA->setClearable(false);
    form->addRow(QStringLiteral("Контрагент:"), leKA);
    leKoment = ui::addLabeledEdit(form, QStringLiteral("leKoment"), QStringLiteral("Коментарий:"));
    leKoment->setMaxLength(250);
    DT_Start = new ui::DateEdit(QStringLiteral("DT_Start"), this);
    form->addRow(QStringLiteral("Дата выдачи:"), DT_Start);
    leSumItog = new QLineEdit(this);
    leSumItog->setObjectName(QStringLiteral("leSumItog"));
    leSumItog->setToolTip(QStringLiteral("Сумма, накоторую купил контрагент, перед выдачей данной карты"));
    btnRefreshSumKA =
        ui::toolButton(QStringLiteral("btnRefreshSumKA"), QStringLiteral("Обновить"), QStyle::SP_BrowserReload, this);
    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(leSumItog, 1);
    sumRow->addWidget(btnRefreshSumKA);
    form->addRow(QStringLiteral("Нарастающий итог, руб"), sumRow);
    lay->addLayout(form);
    cbNapomin = new QCheckBox(QStringLiteral("Напоминать о возможности смены ДК"), this);
    cbNapomin->setObjectName(QStringLiteral("cbNapomin"));
    lay->addWidget(cbNapomin);
    lay->addStretch();
    addButtonRow(lay);

    field(leNumCard, QStringLiteral("NumCard")).required();
    field(leProcentSk, QStringLiteral("Procent")).number(ui::numberFieldsMessage()).defaultValue(QStringLiteral("0"));
    // Two columns feed this field, the holder's ID and the name shown, so both queries in
    // selectSql must return idKA and KontrName.
    field(leKA, QStringLiteral("idKA"), QStringLiteral("KontrName")).required().lockable(false);
    field(leKoment, QStringLiteral("Koment"));
    field(DT_Start, QStringLiteral("dt_card")).lockable(false);
    field(leSumItog, QStringLiteral("sum_start"))
        .number(ui::numberFieldsMessage())
        .defaultValue(QStringLiteral("0"))
        .lockable(false);
    // New cards start with the reminder on; fillFields treats a stored NULL the same way.
    field(cbNapomin, QStringLiteral("napominanie")).defaultValue(1).lockable(false);
    connect(leKA, &ui::SelectionEdit::selectRequested, this,
            [this] { askForSelection(leKA->edit(), spr::Kontra, mode::SelectOne); });
    connect(btnRefreshSumKA, &QToolButton::clicked, this, &TfrmEditDiskont::btnRefreshSumKAClick);
    setPreferredSize({460, 300});
}

void TfrmEditDiskont::SetModeDK(int mode) {
    // Any value other than Shared is taken as Main.
    m_mode = mode == form::diskontBase::Shared ? form::diskontBase::Shared : form::diskontBase::Main;
    if (m_mode != form::diskontBase::Shared)
        return;
    // The shared cards live in the other file; their locks stay in ours,
    // under a kind of their own, so that card 5 there and card 5 here do not
    // lock each other.
    if (db::Connection* c = discountConnection())
        elementRecord().configure(spr::ShareDiskont, *c);
    // The total is summed by the holder's ID over our own sales, and a shared card has only a
    // name, so there is nothing to recalculate from.
    btnRefreshSumKA->hide();
    leSumItog->setFixedWidth(140);
    cbNapomin->hide();
}

QString TfrmEditDiskont::selectSql(int id) const {
    // A shared card has no holder ID, so its own ID stands in: card 5 loads with idKA 5. That lets
    // the "holder chosen" test in validate pass, but the number is no counterparty, and
    // columnValues keeps it from being stored.
    if (m_mode == form::diskontBase::Shared)
        return QStringLiteral("SELECT tDiskont.*, tDiskont.ID AS idKA, tDiskont.KontraName AS KontrName FROM tDiskont "
                              "WHERE tDiskont.ID=%1")
            .arg(id);
    // The tables are joined on the holder, so a card whose holder is not in tKontra gives no row.
    return QStringLiteral("SELECT tDiskont.*, tKontra.name AS KontrName FROM tDiskont, tKontra WHERE "
                          "tDiskont.idKA=tKontra.ID AND tDiskont.ID=%1")
        .arg(id);
}

void TfrmEditDiskont::clearForNew() {
    TfrmElementEditor::clearForNew();
    // Set after the base has cleared the fields, so that today's date is what remains.
    DT_Start->setDate(QDate::currentDate());
}

void TfrmEditDiskont::fillFields(const QSqlRecord& row) {
    // The base fills the fields first; the lines below then replace what a NULL column would
    // leave: the date becomes kNoIssueDate, the total 0 and the reminder ticked. A stored total is
    // also rewritten with two decimals.
    TfrmElementEditor::fillFields(row);
    if (row.value(QStringLiteral("dt_card")).isNull())
        DT_Start->setDate(kNoIssueDate);
    const QVariant sum = row.value(QStringLiteral("sum_start"));
    leSumItog->setText(formatFloat(QStringLiteral("0.00"), sum.isNull() ? 0.0 : sum.toDouble()));
    cbNapomin->setChecked(row.value(QStringLiteral("napominanie")).isNull() ||
                          row.value(QStringLiteral("napominanie")).toInt() != 0);
}

QString TfrmEditDiskont::validate() {
    // An empty discount means none, so it becomes "0" before the checks run and is not reported as
    // missing.
    if (leProcentSk->text().trimmed().isEmpty())
        leProcentSk->setText(QStringLiteral("0"));
    // The message names what is missing: a user does not see at once that
    // the holder is required.
    QStringList missing;
    // Both fields are tested before anything is returned, so a card with neither number nor holder
    // gets one message naming both.
    if (leNumCard->text().trimmed().isEmpty())
        missing << QStringLiteral("Номер карты");
    if (leKA->elementId() <= 0)
        missing << QStringLiteral("Контрагент");
    if (!missing.isEmpty())
        return ui::requiredFieldsMessage() + QLatin1Char('\r') + missing.join(QLatin1Char('\r'));
    if (const QString p = TfrmElementEditor::validate(); !p.isEmpty())
        return p;
    // The range comes last, once the base has passed the fields. Both ends are allowed: 0 and 100
    // pass, 100.5 does not.
    const double percent = parseNumber(leProcentSk->text());
    if (percent < 0 || percent > 100)
        return QStringLiteral("Ошибка заполнения полей!");
    return {};
}

ColumnValues TfrmEditDiskont::columnValues() const {
    ColumnValues v = TfrmElementEditor::columnValues();
    // The pairs are bound by reference, so these assignments change v itself. A total without a
    // value is stored as 0, and the reminder as exactly 0 or 1.
    for (auto& [column, value] : v) {
        if (column == QLatin1String("sum_start") && value.isNull())
            value = 0.0;
        if (column == QLatin1String("napominanie"))
            value = value.toInt() != 0 ? 1 : 0;
    }
    // The shared database keeps the holder's name as it is now, no reference.
    if (m_mode == form::diskontBase::Shared) {
        for (auto& [column, value] : v)
            if (column == QLatin1String("idKA")) {
                column = QStringLiteral("KontraName");
                value = leKA->text();
            }
    }
    return v;
}

void TfrmEditDiskont::saveAlso(int, bool wasNew) {
    const bool shared = m_mode == form::diskontBase::Shared;
    // The log line tells a new card from a changed one, and "(Вн)" marks a shared card. A new main
    // card 17 with 5 percent reads "СОЗДАНА дисконтная карта №17 (holder), Скидка - 5%".
    QString text = wasNew ? QStringLiteral("СОЗДАНА дисконтная карта ") : QStringLiteral("СОХРАНЕНА дисконтная карта ");
    if (shared)
        text += QStringLiteral("(Вн) ");
    text += QStringLiteral("№") + leNumCard->text() + QStringLiteral(" (") + leKA->text() +
            QStringLiteral("), Скидка - ") + leProcentSk->text() + QLatin1Char('%');
    LogAction(action::DiscountCardSaved, 0, text, leNumCard->text(), record().main());
}

void TfrmEditDiskont::btnRefreshSumKAClick() {
    // Without a chosen holder there are no sales to add up, and the field keeps its value.
    if (m_mode != form::diskontBase::Main || leKA->elementId() <= 0)
        return;
    // Every sale of the holder before the day the card was issued counts,
    // posted or not, the till's included; the till counts those from that
    // day on, so a sale at its first moment is counted once.
    const double sum = db::scalar(QStringLiteral("SELECT COALESCE(SUM(summadoc), 0) FROM tDocRaschod WHERE "
                                                 "dt_doc<:pDateCard AND id_kontra=%1")
                                      .arg(leKA->elementId()),
                                  {{":pDateCard", db::dayStart(DT_Start->date())}})
                           .toDouble();
    // Only the field changes; the total reaches the card when it is saved.
    leSumItog->setText(formatFloat(QStringLiteral("0.00"), sum));
}

} // namespace lv::refbooks
