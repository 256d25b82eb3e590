#pragma once

#include <QString>

namespace lv::reports {

// The condition that joins tCena to the price of type `typeId` of the goods
// in `goodsColumn` (such as "tTovar.ID") valid at the moment :pDate: the
// latest one set on or before it. Goods without such a price find no row.
QString latestPriceCondition(const QString& goodsColumn, int typeId);

} // namespace lv::reports
