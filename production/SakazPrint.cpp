/*
 * Prepares the printed forms of a production order from a SakazPrintHeader, which can be read from
 * the database by stored(). sakazForm picks one of four builders: the two materials forms share
 * one master/detail routine, and the two order forms share their header parameters. Lines and
 * materials are read from the database by order ID, while the title, sums and discount come from
 * the header, so the header's values are printed even where they differ from the stored order.
 */
#include "production/SakazPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/production/NumberText.h"
#include "core/production/ProdCalc.h"
#include "core/production/TextCalc.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

namespace lv::production {

namespace {

// Both materials forms and the first order form fill kMaster; kSlave holds the materials linked
// under it, and kFree is filled row by row by the second order form.
const QString kMaster = QStringLiteral("RvDSSakaz");
const QString kSlave = QStringLiteral("RvDSSlave");
const QString kFree = QStringLiteral("RvFreeList");

QString title(const SakazPrintHeader& h) {
    return QStringLiteral("ЗАКАЗ №") + h.number + QStringLiteral(" от ") + formatDate(h.date.date()) +
           QStringLiteral(" г.");
}

ui::ReportProject newForm(const QString& report) {
    ui::ReportProject rep(sakazProjectFile());
    rep.selectReport(report);
    return rep;
}

// The lines with their materials for the line's quantity; a material whose
// goods have no unit is listed all the same.
ui::ReportProject materials(const SakazPrintHeader& h, const QString& report, bool priced) {
    ui::ReportProject rep = newForm(report);
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName));
    rep.setParam(QStringLiteral("NameRep"), title(h));
    rep.setParam(QStringLiteral("DateReport"), formatDate(QDate::currentDate()));
    rep.setParam(QStringLiteral("NameUser"), gUser.FullName);

    // ID is selected for the link with the detail rows below as well as for the order of the
    // lines.
    db::Query master(QStringLiteral("SELECT T1.ID, T1.name_prod AS name, T1.str_dop_info AS DopInfo, T1.kolvo FROM "
                                    "tPRMDocSakTab T1 WHERE T1.id_doc=") +
                     num(h.orderId) + QStringLiteral(" ORDER BY T1.ID"));
    master.exec();
    rep.bindQuery(kMaster, master);

    // The price type is that of the line and the date that of the stored order, not h.date, which
    // reaches this form through the title alone.
    const QString price =
        priceAtSql(QStringLiteral("T1.id_tovar"), QStringLiteral("T2.id_type_cena"), QStringLiteral("T5.dt_doc"));
    // T1.kolvo is the amount for one product and T2.kolvo the line's quantity: 0.5 for each of 4
    // products gives kolvoM 2, and at a price of 30 summaM 60. The price expression is written out
    // twice, since a column alias cannot be used elsewhere in the same select list. The inner join
    // with tTovar leaves out materials whose goods row does not exist.
    db::Query detail(
        QStringLiteral(
            "SELECT T1.id_product, tTovar.kod, tTovar.name, T2.kolvo*T1.kolvo AS kolvoM, tOKEI.name AS EdIzm") +
        (priced ? QStringLiteral(", ") + price + QStringLiteral(" AS cena, T2.kolvo*T1.kolvo*") + price +
                      QStringLiteral(" AS summaM")
                : QString()) +
        QStringLiteral(" FROM (((tPRMDocSakMat T1 INNER JOIN tPRMDocSakTab T2 ON T1.id_product=T2.ID) "
                       "INNER JOIN tPRMDocSakaz T5 ON T2.id_doc=T5.ID) "
                       "INNER JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID "
                       "WHERE T1.id_doc=") +
        num(h.orderId) + QStringLiteral(" ORDER BY T1.id_product, T1.ID"));
    detail.exec();
    rep.bindQuery(kSlave, detail);
    // Hangs each material under its line by matching id_product to the master's ID; both columns
    // must therefore stay in the selects above.
    rep.data().link(kSlave, kMaster, QStringLiteral("id_product"), QStringLiteral("ID"));
    return rep;
}

// The header parameters the two order forms share.
void orderParams(ui::ReportProject& rep, const SakazPrintHeader& h) {
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName));
    rep.setParam(QStringLiteral("AdresOrg"), parAplText(par::OrgAddress));
    rep.setParam(QStringLiteral("INN"), parAplText(par::OrgINN));
    rep.setParam(QStringLiteral("OGRN"), parAplText(par::OrgOGRN));
    rep.setParam(QStringLiteral("PhoneORG"), parAplText(par::OrgPhone));
    rep.setParam(QStringLiteral("Pometka"), h.pometka);
    // The parameter is set either way; with printing of the comment turned off it is empty text.
    rep.setParam(QStringLiteral("KomentDOC"), h.printKoment ? h.koment : QString());
    // With no customer chosen, or none found by that ID, the three customer parameters are left
    // unset rather than set to empty text.
    if (h.ka > 0) {
        db::Query q(QStringLiteral("SELECT fulName, adres, phone FROM tKontra WHERE ID=") + num(h.ka));
        q.exec();
        if (q.next()) {
            rep.setParam(QStringLiteral("NameKA"), q.value(0).toString());
            rep.setParam(QStringLiteral("AdresKA"), q.value(1).toString());
            rep.setParam(QStringLiteral("PhoneKA"), q.value(2).toString());
        }
    }
    rep.setParam(QStringLiteral("NameRep"), title(h));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(h.date.date()));
    rep.setParam(QStringLiteral("NameUser"), gUser.FullName);
    // Both sums arrive as finished text and are not recalculated from the lines.
    rep.setParam(QStringLiteral("SummaDOC"), h.summaText);
    rep.setParam(QStringLiteral("SummaOPL"), h.prepayText);
}

} // namespace

// When the order is not found the result carries just orderId, with the other fields at their
// defaults, so a caller cannot tell a failure from the return type. printKoment is not read from
// the database and keeps its default too.
SakazPrintHeader SakazPrintHeader::stored(int orderId) {
    SakazPrintHeader h;
    h.orderId = orderId;
    db::Query q(QStringLiteral("SELECT numdoc, dt_doc, pometka, koment, id_ka, summadoc, predoplata, skidka FROM "
                               "tPRMDocSakaz WHERE ID=") +
                num(orderId));
    q.exec();
    if (!q.next())
        return h;
    h.number = q.value(0).toString();
    h.date = q.value(1).toDateTime();
    h.pometka = q.value(2).toString();
    h.koment = q.value(3).toString();
    h.ka = q.value(4).toInt();
    h.summaText = formatFloat(QStringLiteral("0.00"), q.value(5).toDouble());
    const double prepay = q.value(6).toDouble();
    // A zero prepayment, which is also what a null column converts to, becomes empty text instead
    // of a printed zero.
    h.prepayText = prepay == 0 ? QString() : formatNumber(prepay);
    h.discount = q.value(7).toDouble();
    return h;
}

QString sakazProjectFile() {
    return PathApl + QStringLiteral("SakazRep.html");
}

ui::ReportProject sakazMaterialsForm(const SakazPrintHeader& h) {
    return materials(h, QStringLiteral("Material_F2"), false);
}

ui::ReportProject sakazMaterialsPriceForm(const SakazPrintHeader& h) {
    return materials(h, QStringLiteral("MaterialCenaF4"), true);
}

// Binds the stored prices and sums of the lines directly, with nothing computed per line, unlike
// the second form.
ui::ReportProject sakazForm1(const SakazPrintHeader& h) {
    ui::ReportProject rep = newForm(QStringLiteral("Sakaz_F1"));
    orderParams(rep, h);
    db::Query q(QStringLiteral("SELECT name_prod, kolvo, cena, summa, str_dop_info FROM tPRMDocSakTab WHERE id_doc=") +
                num(h.orderId) + QStringLiteral(" ORDER BY ID"));
    q.exec();
    rep.bindQuery(kMaster, q);
    return rep;
}

// Three of the columns are formulas and two more need lookups per line, so the rows are assembled
// in memory instead of being bound from a query. The formulas and their settings are read once,
// before the loop.
ui::ReportProject sakazForm2(const SakazPrintHeader& h) {
    ui::ReportProject rep = newForm(QStringLiteral("Sakaz_F3"));
    orderParams(rep, h);
    const int fields[] = {par::F2Col1Caption, par::F2Col2Caption, par::F2Col3Caption, par::F2ChoiceCaption,
                          par::F2ExtraSumCaption};
    for (int i = 0; i < 5; ++i)
        rep.setParam(QStringLiteral("Field_%1").arg(i + 1), parAplText(fields[i]));

    const int exprs[] = {par::F2Col1Expr, par::F2Col2Expr, par::F2Col3Expr};
    const int digits[] = {par::F2Col1Round, par::F2Col2Round, par::F2Col3Round};
    QString formula[3];
    int digit[3];
    for (int i = 0; i < 3; ++i) {
        formula[i] = parAplText(exprs[i]);
        // A blank or non-numeric setting converts to 0, which is then passed on as the rounding
        // digit.
        digit[i] = parAplText(digits[i]).trimmed().toInt();
    }
    const int choice = parAplText(par::F2ChoiceParam).trimmed().toInt();
    const QString codes = parAplText(par::MaterialCostCodes);

    // The rows added below are positional, so this order must match theirs: name, quantity, price,
    // sum, three formula results, chosen variant, extra sum.
    rep.data().declareColumns(kFree, {{QStringLiteral("NameProd"), 45},
                                      {QStringLiteral("kolvo"), 45},
                                      {QStringLiteral("cena"), 45},
                                      {QStringLiteral("summa"), 45},
                                      {QStringLiteral("PA_1"), 10},
                                      {QStringLiteral("PA_2"), 10},
                                      {QStringLiteral("PA_3"), 10},
                                      {QStringLiteral("PSelect"), 20},
                                      {QStringLiteral("PDopSum"), 20}});
    db::Query q(QStringLiteral("SELECT T1.ID, T1.name_prod, T1.kolvo, T1.cena, T1.summa, T1.id_product_bas, "
                               "T1.id_type_cena FROM tPRMDocSakTab T1 WHERE id_doc=") +
                num(h.orderId) + QStringLiteral(" ORDER BY ID"));
    q.exec();
    while (q.next()) {
        // `line` is the order line, whose variable values and choices are looked up; `product` is
        // the goods item it is based on, which determines the set of variables.
        const int line = q.value(0).toInt();
        const int product = q.value(5).toInt();
        const double kolvo = q.value(2).toDouble();
        QVariantList row{q.value(1).toString(), kolvo, q.value(3).toDouble(), q.value(4).toDouble()};
        for (int i = 0; i < 3; ++i)
            row << GetProductVarsAA(product, line, formula[i], digit[i]).left(10);
        row << GetVariantName(line, choice).left(30);
        // The chosen materials at this order's own discount.
        const double extra = kolvo * CalcMaterialsPrice(line, q.value(6).toInt(), codes, h.date, h.discount);
        row << floatToText(roundAtDigit(extra, -2)).left(20);
        rep.data().addRow(kFree, row);
    }
    return rep;
}

ui::ReportProject sakazForm(int item, const SakazPrintHeader& h) {
    switch (item) {
    case sakazform::Order1:
        return sakazForm1(h);
    case sakazform::Order2:
        return sakazForm2(h);
    case sakazform::MaterialsPriced:
        return sakazMaterialsPriceForm(h);
    // An item number that matches none of the cases above also gets the materials form without
    // prices.
    default:
        return sakazMaterialsForm(h);
    }
}

// Evaluates a formula with the variables of the product's first group (groupIDpA), taking their
// values from the given order line. The result is empty text when the formula is not accepted or
// does not yield a number.
QString GetProductVarsAA(int product, int line, const QString& formula, int digit) {
    if (!IsFormulaText(formula))
        return {};
    TVarArray vars;
    // The value is fetched by a subselect, so a variable without one for this line still gives a
    // row, with a null. LIMIT 1 keeps the subselect to a single value if several are stored.
    db::Query q(QStringLiteral("SELECT T2.bukva, (SELECT TZD.znach FROM tZnPerAADoc TZD WHERE ((TZD.id_produkt=") +
                num(line) +
                QStringLiteral(") AND (TZD.id_perem=T2.ID)) LIMIT 1) AS ZnachAA FROM tTovar T1, tPRMperemA T2 WHERE "
                               "((T1.ID=") +
                num(product) + QStringLiteral(") AND (T1.groupIDpA=T2.id_group)) ORDER BY T2.ID"));
    q.exec();
    while (q.next())
        vars.push_back(
            {q.value(0).toString(), q.value(1).isNull() ? QStringLiteral("0") : floatToText(q.value(1).toDouble())});
    TTextCalc calc;
    calc.SetFormula(formula);
    calc.SetVars(vars);
    bool ok = false;
    // The calculator returns text, so `ok` is what separates a real zero from a result that cannot
    // be read as a number.
    const double v = textToFloat(calc.Calculate(), kDecimalSeparator, &ok);
    return ok ? floatToText(roundAtDigit(v, digit)) : QString();
}

// If several variants are stored for the line and parameter, the one with the lowest ID is taken;
// with none the text is empty.
QString GetVariantName(int line, int parameter) {
    return db::scalar(QStringLiteral("SELECT T2.name FROM tZnPerBBDoc T1 INNER JOIN tPRMVarSelect T2 ON "
                                     "T1.id_VarSelect=T2.ID WHERE ((T1.id_produkt=") +
                      num(line) + QStringLiteral(") AND (T1.id_NameBB=") + num(parameter) +
                      QStringLiteral(")) ORDER BY T1.ID LIMIT 1"))
        .toString();
}

} // namespace lv::production
