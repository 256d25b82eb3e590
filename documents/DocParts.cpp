#include "documents/DocParts.h"

#include "core/kinds/Kinds.h"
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

std::vector<ui::QueryRowsModel::Column> pricedLineColumns(bool working, bool vat, int nameWidth, VatCaptions captions) {
    static const QString money = QStringLiteral("#,##0.00");
    const bool shortCaptions = captions == VatCaptions::Short;
    std::vector<ui::QueryRowsModel::Column> c;
    c.push_back({working ? QStringLiteral("idStrTMP") : QStringLiteral("idStr"), {}, 0, {}, true});
    if (working)
        c.push_back({QStringLiteral("ID_Str_tab"), {}, 0, {}, true});
    c.push_back({QStringLiteral("idTov"), {}, 0, {}, true});
    c.push_back({QStringLiteral("kod"), QStringLiteral("Код"), 8});
    c.push_back({QStringLiteral("TovarName"), QStringLiteral("Наименование товара"), nameWidth});
    c.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), shortCaptions ? 9 : 8, QStringLiteral("#0.000")});
    c.push_back({QStringLiteral("NameEI"), QStringLiteral("Ед.изм"), 7, {}, false, false, Qt::AlignCenter});
    c.push_back({QStringLiteral("cena"), QStringLiteral("Цена"), 10, money});
    c.push_back({QStringLiteral("summa"), QStringLiteral("Сумма"), 10, money});
    c.push_back({QStringLiteral("ndsStavka"), shortCaptions ? QStringLiteral("НДС,%") : QStringLiteral("НДС, %"),
                 shortCaptions ? 6 : 10, QStringLiteral("#0.##"), !vat});
    c.push_back({QStringLiteral("ndsSumma"), shortCaptions ? QStringLiteral("СуммаНДС") : QStringLiteral("Сумма НДС"),
                 shortCaptions ? 9 : 10, money, !vat});
    return c;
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
