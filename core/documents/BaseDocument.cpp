/*
 * Reads what a document needs from the document it is based on, and builds the label that names
 * that base. A production order is read in two steps, its head and then its product lines, while
 * the label comes from a small table of kinds. The two SQL builders at the end return text to be
 * used together, since the name expression relies on the aliases the FROM clause sets up.
 */
#include "core/documents/BaseDocument.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"

namespace lv {

// The left joins keep the order when its customer, warehouse or project row is gone; a NULL then
// reads as 0 or an empty string. Values are fetched by position, so the column list and the
// indexes below must change together.
std::optional<ProdOrderHead> readProdOrderHead(int orderID, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT T1.numdoc, T1.dt_doc, T1.id_ka, K.name, T1.id_sklad_gp, S.name, T1.id_proect, "
                               "P.name FROM ((tPRMDocSakaz T1 LEFT JOIN tKontra K ON T1.id_ka=K.ID) LEFT JOIN tSklad S "
                               "ON T1.id_sklad_gp=S.ID) LEFT JOIN tProect P ON T1.id_proect=P.ID WHERE T1.ID=%1")
                    .arg(orderID),
                c);
    q.exec();
    if (!q.next())
        return std::nullopt;
    ProdOrderHead h;
    h.ID = orderID;
    h.number = q.value(0).toInt();
    h.date = db::fromDbDateTime(q.value(1));
    h.customer = q.value(2).toInt();
    h.customerName = q.value(3).toString();
    h.skladGP = q.value(4).toInt();
    h.skladGPName = q.value(5).toString();
    h.project = q.value(6).toInt();
    h.projectName = q.value(7).toString();
    return h;
}

// An order without lines and an order that does not exist both give an empty vector.
std::vector<std::pair<int, double>> prodOrderItems(int orderID, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT ID, kolvo FROM tPRMDocSakTab WHERE id_doc=%1 ORDER BY ID").arg(orderID), c);
    q.exec();
    std::vector<std::pair<int, double>> items;
    while (q.next())
        items.emplace_back(q.value(0).toInt(), q.value(1).toDouble());
    return items;
}

namespace {

struct BaseKind {
    const char* table;
    const char* prefix;
};

// The kinds that have a label, each with its table and prefix. The prefix begins with a space, so
// the label can be appended straight to other text.
std::optional<BaseKind> baseKind(int docKind) {
    switch (docKind) {
    case kind::Reserv:
        return BaseKind{"tDocReserv", " РЕЗЕРВ № "};
    case kind::Schet:
        return BaseKind{"tDocSchet", " СЧЕТ № "};
    case kind::ZakPro:
        return BaseKind{"tPRMDocSakaz", " ЗАКАЗ № "};
    default:
        return std::nullopt;
    }
}

} // namespace

QString baseDocText(int docKind, int number, const QDateTime& date) {
    const auto k = baseKind(docKind);
    if (!k)
        return {};
    return QString::fromUtf8(k->prefix) + QString::number(number) + QStringLiteral(" от ") + formatDate(date) +
           QStringLiteral(" г.");
}

QString baseDocText(int docKind, int id, db::Connection& c) {
    const auto k = baseKind(docKind);
    // An ID below 1 means no base document, so no query is run.
    if (!k || id < 1)
        return {};
    db::Query q(QStringLiteral("SELECT numdoc, dt_doc FROM %1 WHERE ID=%2").arg(QLatin1String(k->table)).arg(id), c);
    q.exec();
    if (!q.next())
        return {};
    return baseDocText(docKind, q.value(0).toInt(), db::fromDbDateTime(q.value(1)));
}

// With vid_tov 1 the goods are reached through the order line: id_tovar 7 finds P 7, and its
// id_product_bas 40 finds tTovar 40. With another vid_tov P stays NULL and id_tovar 7 is tTovar 7
// itself.
QString linesWithProductsFrom(const QString& table) {
    return QStringLiteral("FROM ((%1 T1 LEFT JOIN tPRMDocSakTab P ON (T1.vid_tov=1 AND T1.id_tovar=P.ID)) LEFT JOIN "
                          "tTovar ON tTovar.ID=(CASE WHEN T1.vid_tov=1 THEN P.id_product_bas ELSE T1.id_tovar END)) "
                          "LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID")
        .arg(table);
}

// Valid only in a query whose FROM has the aliases T1, P and tTovar.
QString lineNameSql() {
    return QStringLiteral("(CASE WHEN T1.vid_tov=1 THEN P.name_prod ELSE tTovar.Name END)");
}

} // namespace lv
