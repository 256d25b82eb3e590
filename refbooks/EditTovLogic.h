#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv::refbooks {

// What the goods card asks of the database, without a screen.

// The producer and base unit of the goods card saved last in this run: a
// new card starts with them.
extern QString gLastTovarProisvod;
extern int gLastTovarBasEdID;
extern QString gLastTovarBasEdName;

namespace goods {

// Kinds of goods (tTovar.vid_nom): the items of the card's "Вид:" list.
enum Kind : int { Goods = 0, Service = 1, Product = 2 };

// The name of a goods group; "" when there is none.
QString groupName(int groupId, db::Connection& c = db::current());

// Whether a production-order line makes the product: it cannot stop being one.
bool usedInProduction(int goodsId, db::Connection& c = db::current());
// Whether a goods line of a receipt, transfer, write-off, sale (its goods
// lines), reserve, return to supplier, return from buyer, invoice or purchase
// order refers to the item: it cannot become a product.
bool usedInGoodsLines(int goodsId, db::Connection& c = db::current());

// Whether another item than `ownId` carries the barcode.
bool barcodeTaken(const QString& barcode, int ownId, db::Connection& c = db::current());

// "Цена реализации: " and today's sale price of the item for the user's
// sale price type with the currency's short name, or "НЕ УСТАНОВЛЕНА!"
// (in Latin letters when the configured character set is not Cyrillic).
QString salePriceText(int goodsId, db::Connection& c = db::current());

} // namespace goods
} // namespace lv::refbooks
