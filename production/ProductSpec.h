#pragma once

#include "core/db/Database.h"

#include <QString>

#include <optional>

namespace lv::production {

// The product columns of a goods item that only the product card's
// "Сохранить" writes: the price formula and its rounding, the two variable
// groups, the extra price conditions, the price type of the cost
// calculation and the cost last computed.
struct ProductSpec {
    QString fCena;
    int roundCena = 0;
    int groupIDpA = 0;
    int groupIDpB = 0;
    QString CenaDopUSL;
    int CalcIDTC = 0;
    double Sebestoimost = 0;
    // Read with them, never written by the card.
    QString name;
    int kod = 0;
};

// nullopt when there is no goods item of that ID.
std::optional<ProductSpec> loadProductSpec(int goodsId, db::Connection& c = db::current());

// Writes the product columns and notes the save in the event log (action
// 610), in one transaction.
void saveProductSpec(int goodsId, const ProductSpec& spec, db::Connection& c = db::current());

} // namespace lv::production
