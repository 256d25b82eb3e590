/*
 * Fills the printed forms of a sale: receipts, café bill, work act, waybill and tax invoice.
 * saleReport() picks the branch for the form, which loads the lines under one connection name,
 * selects the report and sets its parameters through shared helpers. Receipts, bill and act bind
 * their query directly, while the waybill and invoice rows are built one by one because they need
 * extra text columns. Where a report or a text depends on the number of lines, the lines must be
 * loaded first. tillReceiptReport() reuses the ordinary receipt and adapts it to a narrow roll.
 */
#include "documents/SalePrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/BaseDocument.h"
#include "core/documents/SaleRecord.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "core/services/Requisites.h"
#include "core/util/Format.h"

namespace lv::documents {

namespace {

const char* const kLines = "RvDSTablReal";

// An application parameter as a form prints it: a missing one, and the "0"
// a text parameter was stored as, print as nothing.
QString par(int code, const SaleRecord& s) {
    // Trimmed before the comparison, so " 0 " is blanked too, while a text such as "10" stays.
    const QString t = parAplText(code, s.connection()).trimmed();
    return t == QLatin1String("0") ? QString() : t;
}

// Blank parts are skipped and the rest trimmed, so no separator is doubled or left hanging: "A",
// "" and " B " joined with ", " give "A, B". If every part is blank, the result is empty.
QString joined(const QStringList& parts, const QString& separator) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

// "Код" or "Арт." over the column the receipts print: the article where
// application parameter 18 asks for it ("Печать артикула на чеке").
bool printsArticle(const SaleRecord& s) {
    // A value that is missing or not a number converts to 0, so the code is printed unless the
    // parameter is exactly 1.
    return GetParApl(par::PrintArticleOnCheck, s.connection()).toInt() == 1;
}

// The lines of the receipts, the café bill and the act: goods and produced
// items in the order entered.
QString receiptLinesSql(const SaleRecord& s, bool vat) {
    // `vat` adds the ndsSumma column, which the act asks for and the receipts do not. KodArt holds
    // the article or the code, chosen by the same test that sets the column heading in
    // receiptParams(), so the two agree. The last fragment brings the FROM with the aliases used
    // here.
    return QStringLiteral(
               "SELECT T1.ID as idStr, tTovar.kod as Kod, (CASE WHEN T1.vid_tov=1 THEN '-' ELSE tTovar.artikul END) as "
               "Artik, %1 as NameTov, tOKEI.name as EdIsm, T1.kolvo, T1.cena, T1.summa%2, %3 as KodArt %4 WHERE "
               "T1.id_doc=%5 ORDER BY T1.ID")
        .arg(lineNameSql(), vat ? QStringLiteral(", T1.ndsSumma") : QString(),
             printsArticle(s) ? QStringLiteral("(CASE WHEN T1.vid_tov=1 THEN '-' ELSE tTovar.artikul END)")
                              : QStringLiteral("tTovar.kod"),
             linesWithProductsFrom(s.linesTable()))
        .arg(s.id());
}

// Goods first, then produced items, then services.
QString cafeLinesSql(const SaleRecord& s) {
    // ORDER BY 1 sorts by the computed VidTovar. A goods line gets 0, or 3 when its vid_nom is 1;
    // a produced item (vid_tov=1) takes the vid_nom of its tTovar row, or 2 when that is NULL,
    // which places it between the two.
    return QStringLiteral(
               "SELECT (CASE WHEN T1.vid_tov=1 THEN COALESCE(tTovar.vid_nom,2) WHEN tTovar.vid_nom=1 THEN 3 ELSE 0 "
               "END) as VidTovar, %1 as NameTov, T1.kolvo, T1.cena, T1.summa %2 WHERE T1.id_doc=%3 ORDER BY "
               "1, T1.ID")
        .arg(lineNameSql(), linesWithProductsFrom(s.linesTable()))
        .arg(s.id());
}

// The waybill's and the tax invoice's lines: prices and sums without VAT,
// the VAT and the sum with it, whatever the sale's VAT mode.
QString waybillLinesSql(const SaleRecord& s) {
    // Each variant must yield the same five columns in the same order, as bindWaybillLines() reads
    // them by position. With VAT inside the prices, quantity 2, sum 120 and VAT 20 give price 50,
    // sum 100 and total 120; a quantity of 0 keeps the stored price to avoid dividing by it. With
    // VAT on top, sum 100 and VAT 20 give total 120.
    QString prices;
    if (s.vatMode() == 1 && s.vatInSum() == 1)
        prices =
            QStringLiteral("(CASE WHEN T1.kolvo<>0 THEN (T1.summa-T1.ndsSumma)/T1.kolvo ELSE T1.cena END) as cena, "
                           "(T1.summa-T1.ndsSumma) as summa, T1.ndsStavka as StNDS, T1.ndsSumma as SumNDS, "
                           "T1.summa as SumAll");
    else if (s.vatMode() == 1)
        prices = QStringLiteral("T1.cena, T1.summa, T1.ndsStavka as StNDS, T1.ndsSumma as SumNDS, "
                                "(T1.summa+T1.ndsSumma) as SumAll");
    else
        prices = QStringLiteral("T1.cena, T1.summa, T1.ndsSumma as StNDS, T1.ndsSumma as SumNDS, T1.summa as SumAll");
    // Seven columns stand before the five in `prices`, which makes the twelve that
    // bindWaybillLines() copies. A column added or moved here has to be matched there.
    return QStringLiteral(
               "SELECT T1.ID as idStr, tTovar.kod as Kod, (CASE WHEN T1.vid_tov=1 THEN '-' ELSE tTovar.artikul END) as "
               "Artik, %1 as NameTov, tOKEI.name as NameEI, tOKEI.kod as KodEI, T1.kolvo, %2 %3 WHERE T1.id_doc=%4 "
               "ORDER BY T1.ID")
        .arg(lineNameSql(), prices, linesWithProductsFrom(s.linesTable()))
        .arg(s.id());
}

QString kopecks(double v) {
    return formatFloat(QStringLiteral("0.00"), v);
}

// The waybill's and the tax invoice's lines, with what the forms print
// beside the numbers: the name with its article, the rate as "20%" and "без
// НДС" in both VAT columns of a sale without VAT.
void bindWaybillLines(ui::ReportProject& rep, const SaleRecord& s) {
    // Everything that prints "без НДС" hangs on this flag, so the rows and the total below cannot
    // disagree.
    const bool vat = s.vatMode() == 1;
    db::Query q(waybillLinesSql(s), s.connection());
    q.exec();
    ui::ReportData& d = rep.data();
    const QString conn = QString::fromLatin1(kLines);
    // The first twelve names follow the column order of waybillLinesSql(); the last three belong
    // to the texts appended to each row in the loop. Names and values are matched by position
    // alone.
    static const QStringList names{QStringLiteral("idStr"),   QStringLiteral("Kod"),      QStringLiteral("Artik"),
                                   QStringLiteral("NameTov"), QStringLiteral("NameEI"),   QStringLiteral("KodEI"),
                                   QStringLiteral("kolvo"),   QStringLiteral("cena"),     QStringLiteral("summa"),
                                   QStringLiteral("StNDS"),   QStringLiteral("SumNDS"),   QStringLiteral("SumAll"),
                                   QStringLiteral("NameArt"), QStringLiteral("RateText"), QStringLiteral("SumNDSText")};
    QList<ui::ReportColumn> columns;
    for (const QString& n : names)
        columns.append({n, 0});
    // The columns are declared before the loop, outside it, so they are known to the report even
    // when the sale has no lines.
    d.declareColumns(conn, columns);
    double nds = 0;
    while (q.next()) {
        QVariantList row;
        // Copies the query's own columns unchanged; the numeric VAT values stay in the row beside
        // their text versions.
        for (int i = 0; i < 12; ++i)
            row << q.value(i);
        const QString article = q.value(2).toString().trimmed();
        const QString name = q.value(3).toString();
        // "-" is what the SQL returns as the article of a produced item, so it counts as no
        // article. A name "Стол" with article "A5" becomes "Стол, арт. A5".
        row << (article.isEmpty() || article == QLatin1String("-") ? name : name + QStringLiteral(", арт. ") + article);
        const double rate = q.value(9).toDouble();
        const double sum = q.value(10).toDouble();
        nds += sum;
        // The format drops needless decimals: a rate of 20 prints as "20%" and 7.5 keeps its one
        // decimal place.
        row << (vat ? formatFloat(QStringLiteral("#0.##"), rate) + QLatin1Char('%') : QStringLiteral("без НДС"));
        row << (vat ? formatMoney(sum) : QStringLiteral("без НДС"));
        d.addRow(conn, row);
    }
    q.finish();
    // The total is gathered from the same rows that are printed, not taken from the sale's totals.
    rep.setParam(QStringLiteral("NdsTotal"), vat ? formatMoney(nds) : QStringLiteral("без НДС"));
}

QString discountText(const SaleRecord& s) {
    // Without a discount the whole text is empty, label included, rather than showing a zero.
    const double skd = s.totals().sumSkd;
    return skd > 0 ? QStringLiteral("Скидка: ") + kopecks(skd) + QStringLiteral(" руб") : QString();
}

QString buyerName(const SaleRecord& s) {
    return s.refName(QStringLiteral("id_kontra"));
}

// The requisites line of a counterparty on the waybill: name, INN, address,
// bank details (the own firm: its name, INN and address from the parameters).
QString ownRequisites(const SaleRecord& s) {
    // The "ИНН " label is added only to a number that exists; joined() would otherwise keep the
    // bare label as a part. The 0 stands where buyerRequisites() passes the buyer's ID and selects
    // the own firm's bank details.
    return joined({par(par::OrgName, s),
                   par(par::OrgINN, s).isEmpty() ? QString() : QStringLiteral("ИНН ") + par(par::OrgINN, s),
                   par(par::OrgAddress, s), GetBankDetails(0, s.connection())},
                  QStringLiteral(", "));
}

QString buyerRequisites(const SaleRecord& s) {
    const int buyer = s.refId(QStringLiteral("id_kontra"));
    db::Connection& c = s.connection();
    const QString inn = GetKontraINN(buyer, c);
    return joined({GetKontraFullName(buyer, c), inn.isEmpty() ? QString() : QStringLiteral("ИНН ") + inn,
                   GetKontraAddress(buyer, c), GetBankDetails(buyer, c)},
                  QStringLiteral(", "));
}

// Without a KPP the slash goes too, and the INN stands alone.
QString innKpp(const QString& inn, const QString& kpp) {
    return kpp.trimmed().isEmpty() ? inn : inn + QStringLiteral(" / ") + kpp;
}

// The accounting currency as the tax invoice names it, with its code.
QString currencyText() {
    // The cases are the program's own currency numbers, not the ISO 4217 codes, which appear in
    // the texts. A currency outside these three prints the name it carries itself, without a code.
    switch (gValuta.Kod) {
    case 0:
        return QStringLiteral("Российский рубль, 643");
    case 1:
        return QStringLiteral("Доллар США, 840");
    case 2:
        return QStringLiteral("Евро, 978");
    default:
        return gValuta.wIP;
    }
}

// Header values shared by the receipts, bill, act and waybill. The tax invoice does not call this
// and sets its own number and date.
void saleFormParams(ui::ReportProject& rep, const SaleRecord& s) {
    rep.setParam(QStringLiteral("NameOrg"), par(par::OrgName, s));
    rep.setParam(QStringLiteral("AdresOrg"), par(par::OrgAddress, s));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(s.number()));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(s.date()));
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
}

// The totals under the lines: their sum ("Itogo"), what the buyer pays
// ("ItogoAll"), and the VAT: its own line between the two when it is on top
// of the prices ("NdsOnTop", "NdsSum"), a note when it is inside them
// ("NdsInside").
void totalParams(ui::ReportProject& rep, const SaleRecord& s) {
    // The VAT counts only when the sale has it switched on and its amount is above zero. For VAT
    // of 20 on top, NdsOnTop is "1", NdsSum holds 20 and NdsInside is empty; for 20 inside the
    // prices, NdsOnTop is empty and NdsInside carries the note, with NdsSum still set.
    const LineTotals t = s.totals();
    const bool vat = s.vatMode() == 1 && t.ndsSumma > 0;
    const bool onTop = vat && s.vatInSum() != 1;
    rep.setParam(QStringLiteral("Itogo"), formatMoney(t.summa));
    rep.setParam(QStringLiteral("ItogoAll"), formatMoney(s.payable()));
    rep.setParam(QStringLiteral("NdsOnTop"), onTop ? QStringLiteral("1") : QString());
    rep.setParam(QStringLiteral("NdsSum"), vat ? formatMoney(t.ndsSumma) : QString());
    rep.setParam(QStringLiteral("NdsInside"),
                 vat && !onTop ? QStringLiteral("В том числе НДС: ") + formatMoney(t.ndsSumma) : QString());
}

// Common to the receipts and the act, which add their own parameters afterwards;
// tillReceiptReport() sets two of these names again.
void receiptParams(ui::ReportProject& rep, const SaleRecord& s) {
    saleFormParams(rep, s);
    totalParams(rep, s);
    // The last two letters of the name are Cyrillic; a Latin spelling would name another
    // parameter.
    rep.setParam(QStringLiteral("NameКА"), buyerName(s));
    rep.setParam(QStringLiteral("F2"), printsArticle(s) ? QStringLiteral("Арт.") : QStringLiteral("Код"));
    rep.setParam(QStringLiteral("OrgStr1"), par(par::CheckHeader1, s));
    rep.setParam(QStringLiteral("OrgStr2"), par(par::CheckHeader2, s));
    rep.setParam(QStringLiteral("OrgStr3"), par(par::CheckHeader3, s));
    rep.setParam(QStringLiteral("SkidkaSUM"), discountText(s));
    // Spelled out from payable(), the same amount as "ItogoAll", so the words and the figures
    // agree.
    rep.setParam(QStringLiteral("SummaPropis"), SumToWords(gValuta.Kod, true, s.payable()));
}

// A requisites text of the waybill and the length from which it is long.
struct MemoPlace {
    const char* name; // "MemoMyFRM" shipper, "MemoPost" supplier, "MemoGP" consignee, "MemoPlat" payer
    int longFrom;
};

// Sets three parameters for each place: the text itself and the flags "...Long" and "...Short", of
// which exactly one is "1" and the other empty.
void waybillMemos(ui::ReportProject& rep, const SaleRecord& s, bool landscape) {
    const QString own = ownRequisites(s);
    const QString buyer = buyerRequisites(s);
    static const MemoPlace places[] = {{"MemoMyFRM", 131}, {"MemoPost", 121}, {"MemoGP", 121}, {"MemoPlat", 121}};
    for (const MemoPlace& m : places) {
        const QString name = QString::fromLatin1(m.name);
        // The condition groups as (shipper or supplier) ? own : buyer, so the first two places
        // show the own firm and the other two the buyer. The texts are built once before the loop,
        // as they need database lookups.
        const QString& text = name == QLatin1String("MemoMyFRM") || name == QLatin1String("MemoPost") ? own : buyer;
        rep.setParam(name, text);
        // The portrait form's lines are shorter: it counts as long sooner.
        const int limit = landscape ? m.longFrom : m.longFrom * 3 / 4;
        // In portrait the whole-number division gives 131*3/4 = 98 and 121*3/4 = 90. A text of 95
        // characters is therefore long for three of the places but still short for "MemoMyFRM".
        rep.setParam(name + QStringLiteral("Long"), isLongMemo(text, limit) ? QStringLiteral("1") : QString());
        rep.setParam(name + QStringLiteral("Short"), isLongMemo(text, limit) ? QString() : QStringLiteral("1"));
    }
}

} // namespace

// The limit itself already counts as long: with 121, a text of 120 characters is short and one of
// 121 is long.
bool isLongMemo(const QString& text, int longFrom) {
    return text.size() >= longFrom;
}

QString saleFormCaption(SaleForm form) {
    // The enum value is used as the index below, so the captions must stand in the order of
    // SaleForm's values; a new form needs its caption at the matching place.
    static const QString captions[kSaleFormCount] = {QStringLiteral("Товарный чек - 1хА4"),
                                                     QStringLiteral("Товарный чек - 3хА4"),
                                                     QStringLiteral("ТОРГ-12 (Альбом)"),
                                                     QStringLiteral("ТОРГ-12 (Портрет)"),
                                                     QStringLiteral("Счет-фактура (Альбом)"),
                                                     QStringLiteral("Счет-фактура (Портрет)"),
                                                     QStringLiteral("Счет-КАФЕ"),
                                                     QStringLiteral("Акт выполненных работ")};
    return captions[int(form)];
}

// Each branch ends with a report that has its lines bound, its layout selected and its parameters
// set. A form that no branch handles would come back with none of these.
ui::ReportProject saleReport(const SaleRecord& s, SaleForm form) {
    ui::ReportProject rep(PathApl + QStringLiteral("RepRealTov.html"));
    db::Connection& c = s.connection();
    const QString lines = QString::fromLatin1(kLines);
    switch (form) {
    case SaleForm::Receipt:
    case SaleForm::Receipt3: {
        db::Query q(receiptLinesSql(s, false), c);
        q.exec();
        // Bound before the layout is chosen, because rowCount() below counts the rows under this
        // connection name.
        rep.bindQuery(lines, q);
        // Three receipts to a page hold ten lines each.
        const bool three = form == SaleForm::Receipt3 && rep.data().rowCount(lines) <= 10;
        // Receipt3 with 10 lines gets the three-to-a-page layout; with 11 it falls back to the
        // ordinary receipt without a message.
        rep.selectReport(three ? QStringLiteral("Rep3xCheks") : QStringLiteral("RepTovChek"));
        receiptParams(rep, s);
        const QString kod =
            db::scalar(QStringLiteral("SELECT kod FROM tSklad WHERE ID=%1").arg(s.refId(QStringLiteral("id_sklad"))),
                       {}, c)
                .toString();
        // The label is printed only with a code; a sale whose warehouse has none, or is not found,
        // leaves the place empty.
        rep.setParam(QStringLiteral("SkladКod"), kod.isEmpty() ? QString() : QStringLiteral("Склад: ") + kod);
        rep.setParam(QStringLiteral("NameUser"),
                     QStringLiteral("Продавец __________ /") + gUser.FullName + QStringLiteral("/"));
        break;
    }
    case SaleForm::CafeBill: {
        db::Query q(cafeLinesSql(s), c);
        q.exec();
        rep.bindQuery(lines, q);
        rep.selectReport(QStringLiteral("RepKafeSchet"));
        // The bill takes just the basic header and calls totalParams() itself further down, since
        // it does not go through receiptParams().
        saleFormParams(rep, s);
        rep.setParam(QStringLiteral("NameUser"), gUser.FullName);
        rep.setParam(QStringLiteral("NameProect"), s.refName(QStringLiteral("id_proect")));
        rep.setParam(QStringLiteral("DateTimeDoc"), QStringLiteral("Дата: ") + formatDate(s.date()) +
                                                        QStringLiteral("   Время: ") +
                                                        s.date().time().toString(QStringLiteral("HH:mm:ss")));
        rep.setParam(QStringLiteral("OrgStr1"), par(par::CheckHeader1, s));
        rep.setParam(QStringLiteral("OrgStr2"), par(par::CheckHeader2, s));
        rep.setParam(QStringLiteral("Koment"), s.value(QStringLiteral("koment")).toString());
        const double skd = s.totals().sumSkd;
        // Unlike discountText(), this names the accounting currency, cut to 40 characters, and
        // words the discount as already included in the total.
        rep.setParam(QStringLiteral("SkidkaSUM"), skd > 0 ? QStringLiteral("В том числе скидка, ") +
                                                                gValuta.wNameKurc.left(40) + QStringLiteral(":      ") +
                                                                kopecks(skd)
                                                          : QString());
        totalParams(rep, s);
        break;
    }
    case SaleForm::WorkAct: {
        // `true` adds the ndsSumma column to the lines.
        db::Query q(receiptLinesSql(s, true), c);
        q.exec();
        rep.bindQuery(lines, q);
        rep.selectReport(QStringLiteral("RepAKT_F7"));
        receiptParams(rep, s);
        rep.setParam(QStringLiteral("NameUser"), gUser.FullName);
        rep.setParam(QStringLiteral("NameDIR"), par(par::Director, s));
        rep.setParam(QStringLiteral("NdsInSUMMA"), QString::number(s.vatInSum()));
        // The VAT line under the total: inside the sum, on top of it, or none.
        const LineTotals t = s.totals();
        // The same test as in totalParams(), so the label here and the VAT amount set there appear
        // or vanish together.
        const bool vat = s.vatMode() == 1 && t.ndsSumma > 0;
        rep.setParam(QStringLiteral("NdsLabel"), !vat                ? QStringLiteral("Без налога (НДС)")
                                                 : s.vatInSum() == 1 ? QStringLiteral("В том числе НДС:")
                                                                     : QStringLiteral("НДС:"));
        break;
    }
    case SaleForm::Torg12Landscape:
    case SaleForm::Torg12Portrait: {
        // The lines go in first, because the row count below is read from the report and not from
        // the database.
        bindWaybillLines(rep, s);
        const bool landscape = form == SaleForm::Torg12Landscape;
        rep.selectReport(landscape ? QStringLiteral("TORG12_F1") : QStringLiteral("TORG12_F2"));
        saleFormParams(rep, s);
        waybillMemos(rep, s, landscape);
        const int rows = rep.data().rowCount(lines);
        rep.setParam(QStringLiteral("EndNumRec"), QString::number(rows));
        // A count of lines, not money, so the variant without a currency spells it out.
        rep.setParam(QStringLiteral("KolvoRecPropis"), SumToWordsNoCurrency(rows).trimmed());
        rep.setParam(QStringLiteral("SummaPropis"), SumToWords(gValuta.Kod, true, s.payable()));
        rep.setParam(QStringLiteral("GlBuch"), par(par::ChiefAccountant, s));
        rep.setParam(QStringLiteral("NameDIR"), par(par::Director, s));
        rep.setParam(QStringLiteral("Dogovor"), s.waybillBasis());
        break;
    }
    case SaleForm::InvoiceLandscape:
    case SaleForm::InvoicePortrait: {
        // This branch leaves out saleFormParams(), so every header value the invoice needs has to
        // be set here.
        bindWaybillLines(rep, s);
        rep.selectReport(form == SaleForm::InvoiceLandscape ? QStringLiteral("SF_F1") : QStringLiteral("SF_F2"));
        const int buyer = s.refId(QStringLiteral("id_kontra"));
        const QString shortName = par(par::OrgShortName, s);
        // The short name in brackets, where it is another than the full one.
        const QString fullName = par(par::OrgName, s);
        rep.setParam(QStringLiteral("Prodavec"), shortName.isEmpty() || shortName == fullName
                                                     ? fullName
                                                     : fullName + QStringLiteral(" (") + shortName + QLatin1Char(')'));
        rep.setParam(QStringLiteral("AdresProd"),
                     joined({par(par::OrgAddress, s), par(par::OrgPhone, s)}, QStringLiteral(", ")));
        rep.setParam(QStringLiteral("InnKppProd"), innKpp(par(par::OrgINN, s), par(par::OrgKPP, s)));
        // "Адрес: " is part of the separator, so joined() drops the label by itself when the
        // address is blank. The short name is preferred and the full one fills in for it.
        rep.setParam(QStringLiteral("GrusOTPRAV"),
                     joined({shortName.isEmpty() ? par(par::OrgName, s) : shortName, par(par::OrgAddress, s)},
                            QStringLiteral(", Адрес: ")));
        rep.setParam(QStringLiteral("GrusPOLUCH"),
                     joined({GetKontraFullName(buyer, c), GetKontraAddress(buyer, c)}, QStringLiteral(", Адрес: ")));
        const QString payDoc = s.value(QStringLiteral("PrDOC")).toString().trimmed();
        // Without a payment document a ruled blank is printed, to be filled in by hand.
        rep.setParam(QStringLiteral("PrDOCUM"), payDoc.isEmpty() ? QStringLiteral("_______ от ___________") : payDoc);
        rep.setParam(QStringLiteral("Pokupatel"), GetKontraFullName(buyer, c));
        rep.setParam(QStringLiteral("AdresPokup"), GetKontraAddress(buyer, c));
        rep.setParam(QStringLiteral("InnKppPokup"), innKpp(GetKontraINN(buyer, c), GetKontraKPP(buyer, c)));
        rep.setParam(QStringLiteral("ModeSF"), s.modeSFText());
        rep.setParam(QStringLiteral("GlBuch"), par(par::ChiefAccountant, s));
        rep.setParam(QStringLiteral("NameDIR"), par(par::Director, s));
        // The invoice has a date of its own, apart from the date of the sale that appears in
        // "DocOtgruz".
        rep.setParam(QStringLiteral("DateDoc"), formatDate(s.value(QStringLiteral("DateDocSF")).toDateTime()));
        // An invoice nobody numbered goes out under the sale's own number.
        const QString invoiceNumber = s.value(QStringLiteral("NumDocSF")).toString().trimmed();
        // A stored "0" counts as no number, just like an empty text.
        rep.setParam(QStringLiteral("NomerDoc"), invoiceNumber.isEmpty() || invoiceNumber == QLatin1String("0")
                                                     ? QString::number(s.number())
                                                     : invoiceNumber);
        rep.setParam(QStringLiteral("Valuta"), currencyText());
        rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
        // The shipping document the invoice goes with: the sale itself,
        // unless the invoice is for an advance.
        const int rows = rep.data().rowCount(lines);
        // For sale number 15 with 3 lines this reads "№ п/п 1-3 № 15 от" and the sale's date. The
        // arguments follow the marker order: rows, number, date.
        rep.setParam(QStringLiteral("DocOtgruz"),
                     s.value(QStringLiteral("ModeSF")).toInt() == 2
                         ? QStringLiteral("—")
                         : QStringLiteral("№ п/п 1-%1 № %2 от %3").arg(rows).arg(s.number()).arg(formatDate(s.date())));
        break;
    }
    }
    return rep;
}

// Both variants start as the complete ordinary receipt, with lines and parameters in place;
// without the 58 roll it is returned just so.
ui::ReportProject tillReceiptReport(const SaleRecord& s, bool roll58) {
    ui::ReportProject rep = saleReport(s, SaleForm::Receipt);
    if (!roll58)
        return rep;
    // Selected after saleReport(), which has already chosen the A4 layout; the lines bound there
    // serve the roll as well.
    rep.selectReport(QStringLiteral("RepTermPrint58"));
    const QString buyer = db::scalar(QStringLiteral("SELECT tKontra.name FROM tKontra WHERE tKontra.ID=%1")
                                         .arg(s.refId(QStringLiteral("id_kontra"))),
                                     {}, s.connection())
                              .toString();
    // Replaces the bare buyer name and, below, the bare date set by saleReport() with labelled
    // ones, so these calls must stay after it. Without a buyer the label is dropped as well.
    rep.setParam(QStringLiteral("NameКА"), buyer.isEmpty() ? QString() : QStringLiteral("Получатель: ") + buyer);
    rep.setParam(QStringLiteral("DateDoc"), QStringLiteral("Дата: ") + formatDate(s.date()));
    return rep;
}

} // namespace lv::documents
