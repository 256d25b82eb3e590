#include "core/documents/ReserveRecord.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"

namespace lv {

const QString ReserveRecord::kServiceRefused = QStringLiteral("Нельзя ввести резервирование услуги!");
const QString ReserveRecord::kOwned = QStringLiteral("Имеются документы владельцы!\rИзменение запрещено!");

namespace {
const QString kOwnerColumn = QStringLiteral("id_DocReal");
}

ReserveRecord::ReserveRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Reserv), c) {}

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
    const int vidNom =
        db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=%1").arg(goods), {}, connection()).toInt();
    return vidNom == 1 ? kServiceRefused : QString();
}

double ReserveRecord::priceOf(int goods) const {
    const double price = priceType() > 0 ? GetPrice(goods, priceType(), date(), connection()) : 0;
    return price > 0 ? price : 0;
}

QString ReserveRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const double rate = vatMode() == 1 ? GetNDSStavka(goods, connection()) : 0;
    addLine({{QStringLiteral("id_tovar"), goods},
             {QStringLiteral("kolvo"), 0.0},
             {QStringLiteral("cena"), priceOf(goods)},
             {QStringLiteral("summa"), 0.0},
             {QStringLiteral("ndsStavka"), rate > 0 ? rate : 0.0},
             {QStringLiteral("ndsSumma"), 0.0}});
    return {};
}

QString ReserveRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const auto old = line(key);
    if (!old)
        return {};
    const double price = priceOf(goods);
    const double summa = old->value(QStringLiteral("kolvo")).toDouble() * price;
    double rate = vatMode() == 1 ? GetNDSStavka(goods, connection()) : 0;
    if (rate < 0)
        rate = 0;
    updateLine(key, {{QStringLiteral("id_tovar"), goods},
                     {QStringLiteral("cena"), price},
                     {QStringLiteral("summa"), summa},
                     {QStringLiteral("ndsStavka"), rate},
                     {QStringLiteral("ndsSumma"), vatOf(summa, rate)}});
    return {};
}

QString ReserveRecord::editLine(int key, const QString& field, double v) {
    const auto old = line(key);
    if (!old)
        return {};
    if (field == QLatin1String("kolvo"))
        setQuantityAndPrice(key, *old, v, old->value(QStringLiteral("cena")).toDouble());
    else if (field == QLatin1String("cena"))
        setQuantityAndPrice(key, *old, old->value(QStringLiteral("kolvo")).toDouble(), v);
    return {};
}

QString ReserveRecord::dropServices(int code) {
    db::Query q(QStringLiteral("DELETE FROM tTmpSELECT WHERE kod=%1 AND id_element IN (SELECT ID FROM tTovar WHERE "
                               "vid_nom=1)")
                    .arg(code),
                connection());
    q.exec();
    return q.numRowsAffected() > 0 ? kServiceRefused : QString();
}

void ReserveRecord::ReCalcTablCena() {
    updateEachLine([&](const QSqlRecord& line) {
        const int goods = line.value(QStringLiteral("id_tovar")).toInt();
        const double price = priceOf(goods);
        const double summa = line.value(QStringLiteral("kolvo")).toDouble() * price;
        // Without VAT a line keeps its rate, so that VAT counted again finds it.
        const double rate =
            vatMode() == 1 ? GetNDSStavka(goods, connection()) : line.value(QStringLiteral("ndsStavka")).toDouble();
        return db::ColumnValues{{QStringLiteral("cena"), price},
                                {QStringLiteral("summa"), summa},
                                {QStringLiteral("ndsStavka"), rate},
                                {QStringLiteral("ndsSumma"), vatOf(summa, rate)}};
    });
}

} // namespace lv
