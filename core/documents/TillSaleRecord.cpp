#include "core/documents/TillSaleRecord.h"

#include "core/app/AplConf.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/LinePricing.h"
#include "core/services/Locks.h"
#include "core/util/Rounding.h"

namespace lv {

const QString TillSaleRecord::kQuantityNotPositive = doctext::kQuantityNotPositive;

TillSaleRecord::TillSaleRecord(db::Connection& c) : SaleRecord(tillSaleSpec(), c) {}

void TillSaleRecord::newDefaults() {
    SaleRecord::newDefaults();
    setVatMode(0);
}

void TillSaleRecord::loaded(const QSqlRecord& row) {
    SaleRecord::loaded(row);
    setVatMode(0);
}

ReadOnlyReason TillSaleRecord::kindBlock() const {
    return IsBlocked(lock::Document, entry().kind, id(), connection()) ? ReadOnlyReason::LockedElsewhere
                                                                       : ReadOnlyReason::None;
}

void TillSaleRecord::beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) {
    SaleRecord::beforeWrite(header, date, isNew);
    // Paid in full into this workstation's cash desk; the cash tendered and
    // the change are never stored.
    header.insert(QStringLiteral("SumOplata"), header.value(QStringLiteral("summadoc")));
    header.insert(QStringLiteral("id_kassa"), gDefKassa);
    header.insert(QStringLiteral("ndsSummaDoc"), header.value(QStringLiteral("ndsSummaDoc"), 0.0));
}

QString TillSaleRecord::addGoods(int goods, double kolvo) {
    if (!(kolvo > 0))
        return kQuantityNotPositive;
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const double price = documentPrice(*this, goods);
    db::ColumnValues v{{QStringLiteral("id_tovar"), goods}, {QStringLiteral("kolvo"), kolvo},
                       {QStringLiteral("cena"), price},     {QStringLiteral("summa"), roundTo(price * kolvo, 4)},
                       {QStringLiteral("vid_tov"), 0},      {QStringLiteral("sum_skd"), 0.0}};
    db::Transaction tr(connection());
    addLine(v);
    if (discountPercent() != 0)
        ReCalcSkidka(0);
    tr.commit();
    return {};
}

} // namespace lv
