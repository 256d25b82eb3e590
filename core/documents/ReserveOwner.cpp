/*
 * Looks up the sale that a reserve belongs to and words it for display. ownerOfReserve reads the
 * sale's ID from the reserve's row and hands it to findReserveOwner, so both answer by the same
 * rule about which sales count as owners.
 */
#include "core/documents/ReserveOwner.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"

namespace lv {

std::optional<ReserveOwner> findReserveOwner(int saleId, db::Connection& c) {
    if (saleId < 1)
        return std::nullopt;
    // A NULL base kind counts as 0 and is accepted.
    db::Query q(QStringLiteral("SELECT ID, numdoc, dt_doc FROM tDocRaschod WHERE ID=%1 AND "
                               "COALESCE(typeDocOsn, 0) IN (0, %2)")
                    .arg(saleId)
                    .arg(int(kind::Reserv)),
                c);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return ReserveOwner{q.value(0).toInt(), q.value(1).toInt(), db::fromDbDateTime(q.value(2))};
}

std::optional<ReserveOwner> ownerOfReserve(int reserveId, db::Connection& c) {
    if (reserveId < 1)
        return std::nullopt;
    // A missing reserve or a NULL id_DocReal becomes 0, which findReserveOwner answers with
    // nullopt before querying.
    const int sale =
        db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserveId), {}, c).toInt();
    return findReserveOwner(sale, c);
}

QString reserveOwnerText(const std::optional<ReserveOwner>& owner) {
    if (!owner)
        return QStringLiteral("ВЛАДЕЛЕЦ:  Документ владелец не обнаружен!");
    return QStringLiteral("ВЛАДЕЛЕЦ:  РЕАЛИЗАЦИЯ № ") + QString::number(owner->number) + QStringLiteral(" от ") +
           formatDate(owner->date) + QStringLiteral(" г.");
}

} // namespace lv
