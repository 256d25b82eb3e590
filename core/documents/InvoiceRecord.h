#pragma once

#include "core/documents/DocumentRecord.h"

#include <QString>

namespace lv {

// An invoice for payment (kind 11) without a screen: the bill the firm sends
// a buyer before the goods are paid for and shipped. Its lines are goods and
// services, and made products (vid_tov 1: id_tovar is a production-order
// line), priced from the invoice's price type with their VAT; a new invoice
// can be filled from a production order, which it then names as its base.
// It is never posted. The invoice window and the tests share it.
class InvoiceRecord : public DocumentRecord {
public:
    explicit InvoiceRecord(db::Connection& c = db::current());

    // ---- the base document ----
    int baseKind() const { return value(QStringLiteral("typeDocOsn")).toInt(); }
    int baseId() const { return value(QStringLiteral("id_DocOsn")).toInt(); }
    // " ЗАКАЗ № 3 от 01.02.2026 г."; empty without a base document.
    const QString& baseText() const { return m_baseText; }
    // Fills the invoice from a base document: a production order (kind 12)
    // adds its made products with the order's quantities and gives its
    // customer, finished-goods warehouse and project. False for another kind
    // or an order that does not exist (nothing changed).
    bool FillFromBaseDoc(int docKind, int id);
    bool FillFromProdOrder(int orderId);

    // ---- lines ----
    // Appends one goods line priced from the price type (quantity 1 when it
    // has a price), with its VAT. "" when added, else the refusal (a product
    // is billed only as a made product).
    QString addGoods(int goods) override;
    // Puts other goods on a goods line, keeping its quantity.
    QString replaceGoods(int key, int goods) override;
    // Appends a made product (a production-order line) of `kolvo` units,
    // priced from its goods' price type, else at its own computed price.
    QString addProduct(int orderLine, double kolvo = 1);
    // What the in-grid editor writes: a quantity (0 stays 0) or a price; the
    // sum and its VAT follow.
    QString editLine(int key, const QString& field, double value) override;
    // The line is a made product (its goods cannot be replaced).
    bool isProductLine(int key) const;
    // Prices every line again from the price type and the VAT mode (a made
    // product whose goods have no price takes its own).
    void ReCalcTablCena();

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;

private:
    QString goodsRefusal(int goods) const override;

    QString m_baseText;
};

} // namespace lv
