#pragma once

#include "core/documents/DocumentRecord.h"

#include <QDateTime>
#include <QString>

namespace lv {

// A return from a buyer (kind 10) without a screen. Its lines are goods
// (vid_tov 0, id_tovar a goods ID) or made products (vid_tov 1, id_tovar a
// production-order line); it may be filled from a sale, and keeps that sale
// and the sale's date, by which posting finds the batches the goods go back
// into. The window, the tests and any import price its lines alike.
class ReturnRecord : public DocumentRecord {
public:
    explicit ReturnRecord(db::Connection& c = db::current());

    // ---- the sale the goods come from ----
    // The base sale (tDocRaschod.ID); 0 none.
    int baseSale() const { return value(QStringLiteral("id_doc_real")).toInt(); }
    // " РЕАЛИЗАЦИЯ № <number>" of the base sale; "" without one.
    QString baseSaleTitle() const;
    void forgetBaseSale();
    // The moment of the sale; invalid when none is given (stored as NULL).
    QDateTime saleDate() const;
    void setSaleDate(const QDateTime& moment);
    // A day the user names counts to its end: a sale made that day is found.
    void setSaleDay(const QDate& day);
    // Replaces every line by the lines of the sale, as sold, and takes its
    // buyer, warehouse, project, price type, VAT and date. The sale becomes
    // the base. False when the sale's header (or one of its references) is
    // missing: then only its lines were taken.
    bool fillFromSale(int saleId);

    // ---- lines ----
    // A goods line priced by the price type on the document's date ("" when
    // added, else the refusal: a product is returned as a made product).
    QString addGoods(int goods) override;
    // One made product (a production-order line), quantity 1.
    QString addProduct(int orderLine) override;
    // Other goods on a goods line, keeping its quantity.
    QString replaceGoods(int key, int goods) override;
    // What the in-grid editor writes: a quantity (0 counts as 1) or a price;
    // the sum is rounded to kopecks and the VAT follows.
    QString editLine(int key, const QString& field, double value) override;
    bool isProductLine(int key) const;
    // Prices every line again by the price type, on the sale's date when one
    // is given, else on the document's; made products without a price of the
    // type keep the price they were made at.
    void ReCalcTablCena();

    static const QString kNegativeQuantity;

protected:
    // A base product is never returned as goods.
    QString goodsRefusal(int goods) const override;
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
};

} // namespace lv
