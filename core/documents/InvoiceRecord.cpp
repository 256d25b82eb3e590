#include "core/documents/InvoiceRecord.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/BaseDocument.h"
#include "core/documents/LinePricing.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"

namespace lv {

InvoiceRecord::InvoiceRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Schet), c) {}

void InvoiceRecord::newDefaults() {
    setValue(kBaseKind, 0);
    setValue(kBaseId, 0);
    m_baseText.clear();
}

void InvoiceRecord::loaded(const QSqlRecord&) {
    // A price type that is gone prices nothing.
    if (priceType() > 0 &&
        !db::scalar(QStringLiteral("SELECT 1 FROM tTypeCena WHERE ID=%1").arg(priceType()), {}, connection()).isValid())
        setRef(QStringLiteral("id_typeCena"), 0, QString());
    m_baseText = baseDocText(baseKind(), baseId(), connection());
    // An order that is gone is no base any more.
    if (m_baseText.isEmpty() && baseId() > 0)
        setValue(kBaseId, 0);
}

// ---------------------------------------------------------------------------
// Base document

bool InvoiceRecord::FillFromBaseDoc(int docKind, int id) {
    return docKind == kind::ZakPro && FillFromProdOrder(id);
}

bool InvoiceRecord::FillFromProdOrder(int orderId) {
    const std::optional<ProdOrderHead> order = readProdOrderHead(orderId, connection());
    if (!order)
        return false;
    {
        // Every made product of the order, or none.
        db::Transaction tr(connection());
        for (const auto& [line, kolvo] : prodOrderItems(orderId, connection()))
            addProduct(line, kolvo);
        tr.commit();
    }
    // The order's customer is the buyer; without one the invoice keeps its
    // own. So do the warehouse and the project where the order has none.
    if (order->customer > 0)
        setRef(QStringLiteral("id_kontra"), order->customer, order->customerName);
    if (order->skladGP > 0)
        setRef(QStringLiteral("id_sklad"), order->skladGP, order->skladGPName);
    if (order->project > 0)
        setRef(QStringLiteral("id_proect"), order->project, order->projectName);
    setValue(kBaseKind, int(kind::ZakPro));
    setValue(kBaseId, orderId);
    m_baseText = baseDocText(kind::ZakPro, order->number, order->date);
    markChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Lines

QString InvoiceRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Product ? doctext::kProductRefused : QString();
}

QString InvoiceRecord::addGoods(int goods) {
    if (QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    addLine(pricedNewLine(*this, goods));
    return {};
}

QString InvoiceRecord::replaceGoods(int key, int goods) {
    if (QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const auto old = line(key);
    if (!old || old->value(QStringLiteral("vid_tov")).toInt() == 1)
        return {};
    updateLine(key, pricedReplacement(*this, *old, goods));
    return {};
}

QString InvoiceRecord::addProduct(int orderLine, double kolvo) {
    addLine(pricedProduct(*this, orderLine, kolvo));
    return {};
}

QString InvoiceRecord::editLine(int key, const QString& field, double v) {
    // A quantity of 0 stays 0: the line is kept for the user to mend.
    if (const auto old = line(key))
        if (const db::ColumnValues values = pricedEdit(*this, *old, field, v); !values.empty())
            updateLine(key, values);
    return {};
}

bool InvoiceRecord::isProductLine(int key) const {
    const auto l = line(key);
    return l && l->value(QStringLiteral("vid_tov")).toInt() == 1;
}

void InvoiceRecord::ReCalcTablCena() {
    repriceLines(*this);
}

} // namespace lv
