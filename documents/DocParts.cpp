#include "documents/DocParts.h"

#include "core/documents/DocumentRecord.h"
#include "core/kinds/Kinds.h"
#include "documents/UnitCenaDoc.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/UnitSelSpr.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace lv::documents {

std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const QDateTime& date) {
    refbooks::TfrmSelSpr dlg(parent);
    if (date.isValid())
        dlg.setDate(date);
    dlg.SetKindSpr(listKind);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.ChosenID() <= 0)
        return std::nullopt;
    return TElementRef{dlg.ChosenID(), dlg.ChosenText()};
}

std::optional<bool> editDocPrices(DocumentRecord& r, QWidget* parent) {
    const QString typeColumn = QStringLiteral("id_typeCena");
    const int vatInSum = r.value(QStringLiteral("ndsInSumma")).toInt();
    const int type = r.refId(typeColumn);
    TfrmParCenaDoc dlg(parent);
    dlg.SetNDSinSumma(vatInSum);
    dlg.SetNDSinDOC(r.vatMode());
    dlg.SetTypeCena({type, type > 0 ? r.refName(typeColumn) : QString()});
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    const TElementRef chosen = dlg.GetTypeCena();
    const bool changed = dlg.ndsInSumma() != vatInSum || dlg.ndsInDoc() != r.vatMode() || chosen.ID != type;
    r.setValue(QStringLiteral("ndsInSumma"), dlg.ndsInSumma());
    r.setVatMode(dlg.ndsInDoc());
    r.setRef(typeColumn, chosen.ID, chosen.Name);
    return changed;
}

QToolButton* pickButton(const QString& name, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::TabFocus);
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
    return {ui::tagOf(m_edit), m_edit->text().left(250)};
}

void PriceTypeField::pick() {
    if (const auto t = pickFromList(listkind::TypeCena, this))
        set(*t);
}

} // namespace lv::documents
