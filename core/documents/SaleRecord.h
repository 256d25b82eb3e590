#pragma once

#include "core/documents/DocumentRecord.h"
#include "core/services/Prices.h"

#include <QString>

#include <optional>

namespace lv {

// A discount card as a sale applies it.
struct DiscountCard {
    int ID = 0;
    QString number;
    double percent = 0;
    QString holder; // the card holder's name
    int kontra = 0; // a card of the main database: its counterparty (0 none)
};

// Reads a card by its ID: from the shared discount database while it is open
// (gShareDK), else from the main database. nullopt when there is no such card.
std::optional<DiscountCard> readDiscountCard(int id, db::Connection& main = db::current());

// ---------------------------------------------------------------------------
// A sale (kind 4) without a screen: its lines of goods and of produced items
// (production-order lines, vid_tov 1), their pricing from the price list,
// the discount of a card with the total rounded, the payment, the invoice
// data and the filling from a reserve, an invoice or a production order. The
// sale window, the till and the tests share it.
class SaleRecord : public DocumentRecord {
public:
    explicit SaleRecord(db::Connection& c = db::current());
    // The till's sale runs on its own entry (tillSaleSpec()).
    SaleRecord(const DocSpec& entry, db::Connection& c);

    // ---- discount ----
    double discountPercent() const { return value(QStringLiteral("ProcentSk")).toDouble(); }
    QString cardNumber() const { return value(QStringLiteral("NumDiskCard")).toString(); }
    QString cardHolder() const { return value(QStringLiteral("KA_DiskCard")).toString(); }
    // Prices every line again from the price list with one discount percent
    // (the percent becomes the sale's) and rounds the total at application
    // parameter 71's digit by moving the difference onto one discounted line.
    // Percent 0 also removes the card.
    void ReCalcSkidka(double percent);
    // A sale taken over from another database (the exchange import) brings
    // its discount sum, but not the discounts of its lines: that sum is
    // stored as given while the lines carry none of their own.
    void keepDiscountSum(double summa) { m_givenDiscountSum = summa; }
    // Applies a card (its ID from a picker, the number shown for it): the
    // card's number, percent and holder are recorded, a card of the main
    // database makes its owner the buyer, and a sale with lines is priced
    // again with the card's percent. "" when applied, else the refusal (no
    // price type).
    QString applyCard(int cardId, const QString& number);
    // The same with a card already read (the till's lookup).
    QString applyCard(const DiscountCard& card);
    // The card taken off: the discount goes with it.
    void dropCard();

    // ---- lines ----
    // A line added to a sale with a card is discounted too: every line is
    // priced again with the card's percent (the till's sale drops the card
    // instead). A line changed by hand drops a discount: every line is then
    // priced from the list again and the card goes.
    // Appends one goods line priced from the sale's price type (quantity 1
    // when it has a price), with its VAT. "" when added, else the refusal (a
    // product is sold only as a produced item).
    QString addGoods(int goods) override;
    // Puts other goods on a goods line, keeping its quantity.
    QString replaceGoods(int key, int goods) override;
    // Appends a produced item (a production-order line) of `kolvo` units,
    // priced from its goods' price type, else at its computed price.
    QString addProduct(int orderLine) override { return addProduct(orderLine, 1); }
    QString addProduct(int orderLine, double kolvo);
    // What the in-grid editor writes: a quantity (0 counts as 1) or a price
    // (only where the user may change sale prices, user default 9); the sum
    // is rounded to kopecks.
    QString editLine(int key, const QString& field, double value) override;
    // After lines were taken over from a multiple choice: a discount stays
    // and covers them.
    void linesTakenOver() override;
    // The user may change sale prices (user default 9 is 1).
    bool mayChangePrice() const { return m_mayChangePrice; }

    // ---- the base document ----
    int baseKind() const { return value(QStringLiteral("typeDocOsn")).toInt(); }
    int baseId() const { return value(QStringLiteral("id_DocOsn")).toInt(); }
    // " РЕЗЕРВ № 5 от 01.02.2026 г."; empty without a base document.
    const QString& baseText() const { return m_baseText; }
    // Fills the sale from a posted reserve (5), an invoice (11) or a
    // production order (12): its lines replace the sale's, its header fields
    // are taken over and the link is recorded. False for another kind or a
    // document that does not exist (nothing changed).
    bool FillFromDocOsn(int docKind, int id);
    // The link dropped; the lines stay.
    void dropBase();

    // ---- invoice data (the extra parameters) ----
    // The invoice type as text: "Товары", "Услуги" or "Аванс".
    QString modeSFText() const;
    // The shipment basis the waybill prints: "Основной договор" for an
    // empty one.
    QString waybillBasis() const;
    // The waybill is printed: an empty basis becomes the one it printed and
    // is kept so from then on, so that the sale is saved with the basis its
    // waybill named (an edit of the sale like any other).
    void keepWaybillBasis();

    static const QString kProductRefused;
    static const QString kNoPriceType;
    static const QString kDefaultBasis; // "Основной договор"

protected:
    // A base product is never sold as goods: its made products are.
    QString goodsRefusal(int goods) const override;
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;

    // Price, VAT rate and discount flag of a line: goods by the sale's price
    // type; a produced item by its goods' price, else its computed price.
    virtual LinePricing priceOf(int vidTov, int id) const;
    // The values of a new line of a made item (a production-order line) of
    // `kolvo` units, priced as priceOf() prices it.
    virtual db::ColumnValues productLine(int orderLine, double kolvo) const;
    // The lines carry a VAT rate and sum, which a new pricing writes anew.
    virtual bool linesCarryVat() const { return true; }

private:
    // After a line was added, replaced or edited by hand: a discount is
    // dropped and every line priced from the list again.
    void afterLineChange();
    // After a line was added: the card's percent covers it (see above).
    void afterLineAdded();
    int appendProduct(int orderLine, double kolvo);
    bool fillFromReserveOrInvoice(int docKind, int id);
    bool fillFromProductionOrder(int id);
    void setBase(int docKind, int id, int number, const QDateTime& date);

    bool m_mayChangePrice = false;
    bool m_cardCoversAddedLines = true;
    std::optional<double> m_givenDiscountSum;
    QString m_baseText;
};

} // namespace lv
