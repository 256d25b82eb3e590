#pragma once

#include "core/documents/LinePricing.h"
#include "core/documents/ReserveOwner.h"

#include <optional>

namespace lv {

// A reserve (kind 5) without a screen: goods of one warehouse set aside for
// a buyer at sale prices. Its line sums are quantity × price as they come
// (never rounded); only the VAT amounts are rounded to kopecks. Once a sale
// made from it posts, the reserve belongs to that sale: it opens read-only,
// no save changes it, and a save never clears the sale it names.
class ReserveRecord : public PricedRecord {
public:
    explicit ReserveRecord(db::Connection& c = db::current());

    // ---- the owning sale ----
    // The sale the stored reserve names (id_DocReal); 0 none.
    int ownerSaleId() const { return value(QStringLiteral("id_DocReal")).toInt(); }
    // That sale as found when the reserve was opened; nullopt when the
    // reserve names none, or names one that is gone.
    const std::optional<ReserveOwner>& owner() const { return m_owner; }
    // The owner label: empty when the reserve names no sale.
    QString ownerText() const;

    // ---- lines ----
    // Priced as the documents of a supplier are (the price type's price,
    // sums never rounded, VAT to kopecks); a service is never reserved.
    // A picker's multiple choice (selection `code` of tTmpSELECT) about to
    // become lines: its services are taken out. The refusal to show when
    // there were any, else "".
    QString dropServices(int code);

    static const QString kServiceRefused;
    static const QString kOwned;

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    ReadOnlyReason kindBlock() const override;
    QString validateKind() const override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;
    QString goodsRefusal(int goods) const override;

private:
    std::optional<ReserveOwner> m_owner;
};

} // namespace lv
