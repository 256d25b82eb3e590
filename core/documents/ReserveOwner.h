#pragma once

#include "core/db/Database.h"

#include <QDateTime>

#include <optional>

namespace lv {

// The sale that realised a reserve: posting a sale made from a reserve
// writes the sale's ID into the reserve's id_DocReal, and from then on the
// reserve belongs to that sale.
struct ReserveOwner {
    int id = 0;
    int number = 0;
    QDateTime date;
};

// The sale `saleId` as the owner of a reserve, when it exists. A sale names
// its base reserve with the base kind 5, or with 0 when it was stored before
// sales kept their base kind; a sale based on an invoice or a production
// order never owns a reserve.
std::optional<ReserveOwner> findReserveOwner(int saleId, db::Connection& c = db::current());

// The sale that owns the stored reserve `reserveId`, read from the reserve's
// row as it is now.
std::optional<ReserveOwner> ownerOfReserve(int reserveId, db::Connection& c = db::current());

// What the reserve window shows of its owner: "ВЛАДЕЛЕЦ:  РЕАЛИЗАЦИЯ № 12 от
// 03.02.2026 г.", or that the owner is gone.
QString reserveOwnerText(const std::optional<ReserveOwner>& owner);

} // namespace lv
