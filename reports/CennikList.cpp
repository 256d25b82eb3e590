/*
 * Maintains the rows of tListCeniks, where vid_tov says what id_tovar refers to: 0 for goods, 1
 * for a line of a production order. The adding methods store a price in the row, so printing the
 * list later uses that price and not a fresh one. Typed numbers are parsed, checked and rounded
 * before the update, and a refused text leaves the row untouched.
 */
#include "reports/CennikList.h"

#include "core/db/Query.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "core/util/Rounding.h"
#include "reports/CennikLogic.h"

namespace lv::reports {

// Each half joins the table that its vid_tov value points to. The joins are inner ones, so a row
// appears only while the goods or order line it refers to exists.
QString CennikList::selectSql() {
    return QStringLiteral(
        "SELECT T1.ID as StrID, tTovar.Name as TovarName, T1.kolvo, T1.cena FROM tListCeniks T1, tTovar "
        "WHERE ((T1.id_tovar=tTovar.ID) AND (T1.vid_tov=0)) "
        "UNION ALL SELECT T1.ID as StrID, T2.name_prod as TovarName, T1.kolvo, T1.cena "
        "FROM tListCeniks T1, tPRMDocSakTab T2 WHERE ((T1.id_tovar=T2.ID) AND (T1.vid_tov=1)) ORDER BY StrID");
}

int CennikList::rowCount(db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListCeniks"), {}, c).toInt();
}

void CennikList::addProduct(int orderLineId, db::Connection& c) {
    db::exec(QStringLiteral("INSERT INTO tListCeniks (id_tovar, kolvo, cena, vid_tov) VALUES (:pIDProd, 1, "
                            ":pCenaProd, 1)"),
             {{":pIDProd", orderLineId}, {":pCenaProd", GetProductPrice(orderLineId, c)}}, c);
}

// The date bound to :pDate does not occur in the text assembled here; it belongs to the fragment
// from priceRowCondition.
int CennikList::addReceiptLines(int receiptId, int typeCen, const QDateTime& moment, db::Connection& c) {
    // Quantities become whole numbers of tags as the list keeps them.
    db::Query q(QStringLiteral("INSERT INTO tListCeniks (id_tovar, vid_tov, kolvo, cena) "
                               "SELECT DR1.id_tovar, 0, CAST(") +
                    db::roundSql(QStringLiteral("DR1.kolvo"), 0, c) +
                    QStringLiteral(" AS INTEGER), tCena.Cena FROM tTabPrichod DR1, tCena WHERE ((DR1.id_doc=:pDocID) "
                                   "AND ") +
                    priceRowCondition(QStringLiteral("DR1.id_tovar"), typeCen) + QStringLiteral(") ORDER BY DR1.ID"),
                c);
    q.exec({{":pDocID", receiptId}, {":pDate", moment}});
    return q.numRowsAffected();
}

void CennikList::deleteRow(int rowId, db::Connection& c) {
    db::exec(QStringLiteral("DELETE FROM tListCeniks WHERE ID=") + QString::number(rowId), {}, c);
}

void CennikList::deleteAll(db::Connection& c) {
    db::exec(QStringLiteral("DELETE FROM tListCeniks"), {}, c);
}

QString CennikList::notANumberText(const QString& text) {
    return QStringLiteral("Значение \"") + text + QStringLiteral("\" не является числом!");
}

// The bound is tested on the absolute value before the conversion to int. "2.5" is stored as 2 and
// "3.5" as 4. A negative number passes as well; CennikLogic::build prints no tags for such a row
// unless the extra count lifts it above zero.
bool CennikList::setQuantity(int rowId, const QString& text, db::Connection& c) {
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok || std::abs(v) > CennikLogic::kMaxTags) {
        ShowMessage(notANumberText(text));
        return false;
    }
    db::exec(QStringLiteral("UPDATE tListCeniks SET kolvo=:pKolvo WHERE ID=") + QString::number(rowId),
             {{":pKolvo", int(roundTo(v, 0))}}, c);
    return true;
}

// A number that fails the check against kMaxPrice gets the same message as a text that cannot be
// parsed. "12,347" is stored as 12.35.
bool CennikList::setPrice(int rowId, const QString& text, db::Connection& c) {
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok || !isSaneNumber(v, kMaxPrice)) {
        ShowMessage(notANumberText(text));
        return false;
    }
    db::exec(QStringLiteral("UPDATE tListCeniks SET cena=:pCena WHERE ID=") + QString::number(rowId),
             {{":pCena", roundTo(v, 2)}}, c);
    return true;
}

} // namespace lv::reports
