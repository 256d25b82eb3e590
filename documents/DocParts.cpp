/*
 * Runs the modal list picker for document windows and builds the small buttons and the price type
 * field that go with it. Both pickFromList forms end in one dialog run that yields a positive ID
 * with its text, or nullopt. PriceTypeField sits on top of that: a pick goes through set(), which
 * keeps the ID in the edit's tag and the name in its text, and get() reads both back.
 */
#include "documents/DocParts.h"

#include "core/documents/DocumentRecord.h"
#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/UnitSelSpr.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace lv::documents {

// An invalid date or a daysBack of 0 or less is not copied, so the default that Inputs has for it
// stands.
std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const QDateTime& date, int daysBack) {
    refbooks::selspr::Inputs in;
    if (date.isValid())
        in.date = date;
    if (daysBack > 0)
        in.daysBack = daysBack;
    return pickFromList(listKind, parent, in);
}

std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const refbooks::selspr::Inputs& inputs) {
    refbooks::TfrmSelSpr dlg(parent);
    dlg.inputs() = inputs;
    dlg.SetKindSpr(listKind);
    // Accepting with no row chosen (an ID of 0 or less) counts as a cancel.
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.ChosenID() <= 0)
        return std::nullopt;
    return TElementRef{dlg.ChosenID(), dlg.ChosenText()};
}

void checkCashDeskOnce(const DocumentRecord& r, bool& checked) {
    if (checked)
        return;
    // Set before the desk is looked at, so a desk found on the first call is not checked again
    // either.
    checked = true;
    if (r.refName(QStringLiteral("id_kassa")).isEmpty())
        ShowMessage(QStringLiteral("Не определена касса!"));
}

QToolButton* pickButton(const QString& name, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    // Reached by Tab but not focused by a click, so clicking leaves the focus in the field.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QToolButton* calendarButton(const QString& name, const QString& hint, QWidget* parent,
                            std::function<void(const QDate&)> chosen) {
    QToolButton* b = pickButton(name, hint, parent);
    auto* menu = new QMenu(b);
    auto* calendar = new QCalendarWidget(menu);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(calendar, &QCalendarWidget::clicked, b, [menu, chosen = std::move(chosen)](const QDate& d) {
        // The popup goes first, so whatever `chosen` opens does not compete with it.
        menu->close();
        chosen(d);
    });
    return b;
}

PriceTypeField::PriceTypeField(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("leTC"));
    m_edit->setReadOnly(true);
    m_edit->setMinimumWidth(240);
    m_button = pickButton(QStringLiteral("btnAddTC"), QStringLiteral("Выбрать тип цен"), this);
    lay->addWidget(m_edit, 1);
    lay->addWidget(m_button);
    setFocusProxy(m_button);
    connect(m_button, &QToolButton::clicked, this, &PriceTypeField::pick);
}

void PriceTypeField::set(const TElementRef& type) {
    ui::setTag(m_edit, type.ID);
    m_edit->setText(type.Name);
}

TElementRef PriceTypeField::get() const {
    // A name of 300 characters comes back as its first 250; the edit itself keeps the full text.
    return {ui::tagOf(m_edit), m_edit->text().left(250)};
}

void PriceTypeField::pick() {
    if (const auto t = pickFromList(listkind::TypeCena, this))
        set(*t);
}

} // namespace lv::documents
