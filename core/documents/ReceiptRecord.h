#pragma once

#include "core/documents/DocumentRecord.h"
#include "core/services/Rights.h"

#include <QDateTime>
#include <QString>

namespace lv {

// A goods receipt (kind 1) without a screen: its batch, the lines' prices
// and VAT, the planned sale prices of the working copy, and the prices it
// can store in the price list. The receipt window, the import of receipts
// and the tests share it.
class ReceiptRecord : public DocumentRecord {
public:
    explicit ReceiptRecord(db::Connection& c = db::current());

    // ---- header ----
    int batch() const { return value(QStringLiteral("NumPart")).toInt(); }

    // ---- planned sale prices (kept in the working copy only) ----
    struct Planning {
        TElementRef saleType;      // price type of the planned prices (user default 6 at first)
        double markup = 0;         // percent over the purchase price; 0: the sale price list
        QDateTime date;            // the day SetNewCenaR stores them for
        bool purchaseOnce = false; // the next filling takes the purchase prices
    };
    Planning& planning() { return m_planning; }
    const Planning& planning() const { return m_planning; }

    // Fills the planned price of every working line: the purchase price
    // (once, after the dialog confirmed a markup of 0), the purchase price
    // with the markup rounded at `digit`, or the sale price list's price on
    // the document's date.
    void CalcCenaR(int digit);
    // Stores the planned prices in the price list of the sale price type on
    // the planning date, where they are above 0 and differ from it. Returns
    // how many were stored; -1 without a sale price type (nothing stored).
    int SetNewCenaR();
    // Stores the purchase prices (to kopecks) in the price list of the
    // document's price type on its day, where they differ. Returns the count;
    // -1 without a price type.
    int setPurchasePrices();
    // Prices every line again from the document's price type, VAT mode and
    // the markup; the document counts as changed.
    void ReCalcTablCena();

    // ---- lines ----
    // Appends one goods line priced from the document's price type, with its
    // VAT (rate and sum) and its planned price. "" when added, else the
    // refusal (a product is never a receipt line).
    QString addGoods(int goods) override;
    // Puts other goods on a line, keeping its quantity.
    QString replaceGoods(int key, int goods) override;
    // What the in-grid editor writes: a quantity (0 counts as 1), a price, a
    // sum (the price follows it; refused on a line without quantity) or a
    // planned price. "" when written, else the refusal.
    QString editLine(int key, const QString& field, double value) override;
    // A line of a supplier's invoice read from a file: the goods at the
    // quantity and price it states, the sum to kopecks as the invoice states
    // it, the goods' VAT rate and the VAT of the sum as this document counts
    // VAT, and the planned price. "" when added, else the refusal.
    QString addInvoiceLine(int goods, double kolvo, double price);

    static const QString kProductRefused;
    static const QString kNoQuantity;
    static const QString kNoPriceType;

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;
    void workingCopyColumns(QStringList& columns, QStringList& values, db::ParamList& params) const override;
    void workingCopyFilled() override;

private:
    // The planned price of a working or stored line (its table or alias), as
    // the planning says, and the statement's parameters for it.
    QString plannedPriceOf(const QString& row, int digit) const;
    db::ParamList plannedPriceParams() const;
    QString goodsRefusal(int goods) const override;
    double plannedPrice(int goods, double price) const;

    Planning m_planning;
};

} // namespace lv
