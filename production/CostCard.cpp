/*
 * Builds the costing card from two price queries and a set of text parameters. Both queries take
 * the same day, so the materials and the price list agree with each other. The materials run
 * first, because an empty result ends the work with a message and a null pointer before the price
 * list is queried.
 */
#include "production/CostCard.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

namespace lv::production {

// `line` picks the materials by tPRMDocSakMat.id_product, while `product` is a tTovar ID used for
// the price list and the goods parameters, so the two IDs are not interchangeable.
std::unique_ptr<ui::ReportProject> costCardReport(int line, int product, const QString& productName, int priceType) {
    // The card shows today's prices, whatever the day the line was costed on.
    const db::ParamList today{{QStringLiteral(":pDateCena"), db::dayStart(QDate::currentDate())}};
    const QString price =
        priceAtSql(QStringLiteral("T1.id_tovar"), QString::number(priceType), QStringLiteral(":pDateCena"));
    // The inner select names the computed price so that the outer one can multiply it: 2.5 units
    // at 40 give a SumTovar of 100. The left joins keep a material whose goods or unit is not
    // found.
    db::Query materials(
        QStringLiteral("SELECT X.kod, X.TovarName, X.EdISM, X.kolvo, X.CenaTovar, X.kolvo*X.CenaTovar AS SumTovar FROM "
                       "(SELECT T1.ID, tTovar.kod, tTovar.name AS TovarName, tOKEI.name AS EdISM, T1.kolvo, ") +
        price +
        QStringLiteral(" AS CenaTovar FROM (tPRMDocSakMat T1 LEFT JOIN tTovar ON T1.id_tovar=tTovar.ID) "
                       "LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID WHERE T1.id_product=") +
        QString::number(line) + QStringLiteral(") X ORDER BY X.ID"));
    materials.bind(today);
    materials.exec();
    auto rep = std::make_unique<ui::ReportProject>(PathApl + QStringLiteral("RepProizvod.html"));
    rep->selectReport(QStringLiteral("RepCalcCadr_F5"));
    rep->bindQuery(QStringLiteral("RvDS_CalcCadr"), materials);
    // The count is taken from the bound dataset, so this test has to follow bindQuery.
    if (rep->data().rowCount(QStringLiteral("RvDS_CalcCadr")) == 0) {
        ShowMessage(QStringLiteral("Нет строк для печати!"));
        return nullptr;
    }

    // The price is computed in the inner select so that the outer WHERE can drop price types that
    // have none for this product.
    db::Query prices(QStringLiteral("SELECT X.Cena, X.name FROM (SELECT TC.ID, TC.name, ") +
                     priceAtSql(QString::number(product), QStringLiteral("TC.ID"), QStringLiteral(":pDateCena")) +
                     QStringLiteral(" AS Cena FROM tTypeCena TC) X WHERE X.Cena IS NOT NULL ORDER BY X.ID"));
    prices.bind(today);
    prices.exec();
    rep->bindQuery(QStringLiteral("RvDS_ListCena"), prices);

    rep->setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName));
    rep->setParam(QStringLiteral("NameUser"), gUser.FullName);
    rep->setParam(QStringLiteral("DateReport"), formatDate(QDate::currentDate()));
    rep->setParam(QStringLiteral("ProduktName"), productName);
    const int names[] = {par::GoodsParam1Caption, par::GoodsParam2Caption, par::GoodsParam3Caption};
    db::Query card(QStringLiteral("SELECT Param_1, Param_2, Param_3 FROM tTovar WHERE ID=") + QString::number(product));
    card.exec();
    // Without a goods row the three values are set to empty text, while their captions are still
    // filled.
    const bool found = card.next();
    for (int i = 0; i < 3; ++i) {
        rep->setParam(QStringLiteral("NameParam%1").arg(i + 1), parAplText(names[i]));
        rep->setParam(QStringLiteral("SnachParam%1").arg(i + 1), found ? card.value(i).toString() : QString());
    }
    rep->setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep->setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    return rep;
}

} // namespace lv::production
