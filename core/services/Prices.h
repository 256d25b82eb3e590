#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>

namespace lv {

// Price of goods for a price type at a moment: the price history row (tCena)
// with the latest DateSet not after the moment, so a price set on a day counts
// at any time of it. 0 when there is none, and for a price type of 0 or less.
double GetPrice(int goodsID, int priceTypeID, const QDateTime& moment, db::Connection& c = db::current());

// The same price inside a statement. Every statement that reads the price
// history builds on these two, so reports, forms, postings and GetPrice find
// the same row. The goods, type and moment are the statement's own columns
// ("T1.id_tovar"), named parameters (":pDate") or integer texts, never a
// user's text.
//
// A sub-select of the price of the goods at the moment; NULL when there is none.
QString priceAtSql(const QString& goodsExpr, const QString& typeExpr, const QString& momentExpr);
// The condition that makes the tCena row under `alias` the one priceAtSql
// reads for the price type `typeId`: a join on it drops goods without a price
// of the type at the moment.
QString priceRowCondition(const QString& goodsExpr, int typeId, const QString& momentExpr = QStringLiteral(":pDate"),
                          const QString& alias = QStringLiteral("tCena"));

// Stores a price for the day of `date`: the row of that goods, price type and
// day is updated, or inserted when the day has none. A price that is not a
// number throws db::DbError (Kind::Value) and writes nothing.
void SetPrice(int goodsID, int priceTypeID, double price, const QDateTime& date, db::Connection& c = db::current());

// Sets `name` to the price type's name; leaves it as it is for an ID of 0 or
// less or a missing row.
void GetTypeCenaName(int priceTypeID, QString& name, db::Connection& c = db::current());

// What a goods item of the goods book is (tTovar.vid_nom).
namespace vidnom {
enum : int { Missing = -1, Goods = 0, Service = 1, Product = 2 };
}
// The item's kind; vidnom::Missing when there is no such item.
int goodsKind(int goodsID, db::Connection& c = db::current());

// VAT rate of goods in percent; 0 when the goods is missing.
double GetNDSStavka(int goodsID, db::Connection& c = db::current());

// False only when the goods is marked "no discount" (no_skidka = 1).
bool IsDiscountAllowed(int goodsID, db::Connection& c = db::current());

// The same facts of a production-order line sold as a made product
// (vid_tov 1): the goods it is made as, its computed price, that goods' VAT
// rate and discount flag. 0 (allowed) when the line is missing.
int GetProductBaseID(int orderLineID, db::Connection& c = db::current());
double GetProductPrice(int orderLineID, db::Connection& c = db::current());
double GetProductNDSStavka(int orderLineID, db::Connection& c = db::current());
bool IsDiscountAllowedProd(int orderLineID, db::Connection& c = db::current());

// The price of a made product in a document priced by a price type: the
// price of the goods it is made as, by that type at the moment, or, where
// that goods has none, the product's own computed price.
double madeProductPrice(int orderLineID, int priceTypeID, const QDateTime& moment, db::Connection& c = db::current());

// Price, VAT rate and discount flag of a document line: goods (vid_tov 0) by
// price type and moment, made products (vid_tov 1) from their order line.
struct LinePricing {
    double price = 0;
    double ndsStavka = 0;
    bool discountAllowed = true;
};
LinePricing priceOfLine(int vidTov, int id, int priceTypeID, const QDateTime& moment,
                        db::Connection& c = db::current());

} // namespace lv
