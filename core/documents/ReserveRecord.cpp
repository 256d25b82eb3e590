#include "core/documents/ReserveRecord.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/services/Selection.h"

namespace lv {

const QString ReserveRecord::kServiceRefused = QStringLiteral("Нельзя ввести резервирование услуги!");
const QString ReserveRecord::kOwned = QStringLiteral("Имеются документы владельцы!\rИзменение запрещено!");

namespace {
const QString kOwnerColumn = QStringLiteral("id_DocReal");
}

ReserveRecord::ReserveRecord(db::Connection& c) : PricedRecord(docSpec(kind::Reserv), c) {}

void ReserveRecord::newDefaults() {
    m_owner.reset();
    setValue(kOwnerColumn, 0);
}

void ReserveRecord::loaded(const QSqlRecord& row) {
    m_owner = findReserveOwner(row.value(kOwnerColumn).toInt(), connection());
}

QString ReserveRecord::ownerText() const {
    return ownerSaleId() > 0 ? reserveOwnerText(m_owner) : QString();
}

ReadOnlyReason ReserveRecord::kindBlock() const {
    return m_owner ? ReadOnlyReason::Owned : ReadOnlyReason::None;
}

QString ReserveRecord::validateKind() const {
    // A sale may have realised the reserve since it was opened here.
    if (!isNew() && ownerOfReserve(id(), connection()))
        return kOwned;
    return {};
}

void ReserveRecord::beforeWrite(QVariantMap& header, const QDateTime&, bool isNew) {
    // The owner is written by the sale's posting alone: a save keeps the
    // one stored now, even one whose sale is gone, so that an owned reserve
    // is never posted twice.
    header.insert(kOwnerColumn,
                  isNew ? QVariant(0)
                        : db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(id()), {},
                                     connection()));
}

QString ReserveRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Service ? kServiceRefused : QString();
}

QString ReserveRecord::dropServices(int code) {
    return deleteSelectedOfGoodsKind(code, vidnom::Service, connection()) > 0 ? kServiceRefused : QString();
}

} // namespace lv
