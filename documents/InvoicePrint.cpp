/*
 * Builds the printable invoice from an invoice record and returns it without executing it, which
 * is left to the caller. The lines are queried and bound as the master data set, the firm's bank
 * details become a header row, and the rest goes in as named parameters. Totals, VAT mode and
 * amount payable come from the record, the firm's details from the application parameters, and the
 * currency from the global gValuta. The data set, column and parameter names are the link to the
 * Schet.html template, so renaming one here means changing it there too.
 */
#include "documents/InvoicePrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/BaseDocument.h"
#include "core/documents/InvoiceRecord.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "core/services/Requisites.h"
#include "core/util/Format.h"

namespace lv::documents {

ui::ReportProject invoiceReport(const InvoiceRecord& r) {
    db::Connection& c = r.connection();
    ui::ReportProject rep(PathApl + QStringLiteral("Schet.html"));
    rep.selectReport(QStringLiteral("RepSchetF1"));

    // The two SQL fragments go in through one arg call, so a percent sign inside one is not taken
    // for a place marker of the other; the document's ID then fills %3. linesWithProductsFrom
    // supplies the FROM part, and ordering by ID keeps the row order stable.
    db::Query lines(
        QStringLiteral("SELECT T1.ID, tTovar.kod AS Kod, %1 AS NameTov, tOKEI.name AS EdIsm, T1.kolvo, T1.cena, "
                       "T1.summa %2 WHERE T1.id_doc=%3 ORDER BY T1.ID")
            .arg(lineNameSql(), linesWithProductsFrom(r.linesTable()))
            .arg(r.id()),
        c);
    lines.exec();
    rep.bindQuery(QStringLiteral("RvDSConMaster"), lines);
    const int count = rep.data().rowCount(QStringLiteral("RvDSConMaster"));

    // If no bank account can be read, an empty one stands in and the invoice is still built, with
    // its bank fields blank.
    const BankAccount firm = readBankAccount(GetParApl(par::OwnBankAccount, c).toInt(), c).value_or(BankAccount{});
    rep.data().setHeaderRow(QStringLiteral("RvDSConFirma"), {{{QStringLiteral("name")}, firm.name},
                                                             {{QStringLiteral("scet")}, firm.scet},
                                                             {{QStringLiteral("rekv_plat")}, firm.rekvPlat},
                                                             {{QStringLiteral("BankName")}, firm.bankNameAndAddress()},
                                                             {{QStringLiteral("BankBIK")}, firm.bik},
                                                             {{QStringLiteral("BankSchet")}, firm.korScet}});

    const LineTotals t = r.totals();
    // vatMode 1 with vatInSum 1 prints the VAT as included in the sum, vatMode 1 with any other
    // vatInSum as a total of its own; any other vatMode prints the no-tax text and 0.
    if (r.vatMode() == 1) {
        rep.setParam(QStringLiteral("NDS_Str"),
                     r.vatInSum() == 1 ? QStringLiteral("В том числе НДС:") : QStringLiteral("Итого НДС:"));
        rep.setParam(QStringLiteral("NDS_SUM"), formatMoney(t.ndsSumma));
    } else {
        rep.setParam(QStringLiteral("NDS_Str"), QStringLiteral("Без налога НДС."));
        rep.setParam(QStringLiteral("NDS_SUM"), QStringLiteral("0"));
    }
    // The buyer pays the VAT on top too: the amount payable, in figures and
    // in words, includes it.
    const double payable = r.payable();
    rep.setParam(QStringLiteral("SUM_DOC"), formatMoney(t.summa));
    rep.setParam(QStringLiteral("SUM_OPL"), formatMoney(payable));
    rep.setParam(QStringLiteral("SUM_DOC_Propis"), SumToWords(gValuta.Kod, true, payable));
    rep.setParam(QStringLiteral("CountSTR"), QString::number(count));
    rep.setParam(QStringLiteral("MyNameOrg"), parAplText(par::OrgName, c));
    rep.setParam(QStringLiteral("MyAdress"), parAplText(par::OrgAddress, c));
    rep.setParam(QStringLiteral("MyINN"), parAplText(par::OrgINN, c));
    rep.setParam(QStringLiteral("MyKPP"), parAplText(par::OrgKPP, c));
    const int buyer = r.refId(QStringLiteral("id_kontra"));
    // The last two letters of this parameter name are Cyrillic, unlike the Latin KA_ of the names
    // below; retyped in Latin it would be a different parameter.
    rep.setParam(QStringLiteral("NameКА"), r.refName(QStringLiteral("id_kontra")));
    rep.setParam(QStringLiteral("KA_INN"), GetKontraINN(buyer, c));
    rep.setParam(QStringLiteral("KA_KPP"), GetKontraKPP(buyer, c));
    rep.setParam(QStringLiteral("KA_Adres"), GetKontraAddress(buyer, c));
    rep.setParam(QStringLiteral("NameDir"),
                 QStringLiteral("Руководитель ____________ / ") + parAplText(par::Director, c) + QStringLiteral(" /"));
    // A blank accountant name drops the whole signature line, while the director's line is printed
    // in any case.
    const QString accountant = parAplText(par::ChiefAccountant, c);
    rep.setParam(QStringLiteral("NameBUH"),
                 accountant.trimmed().isEmpty()
                     ? QString()
                     : QStringLiteral("Бухгалтер ____________ / ") + accountant + QStringLiteral(" /"));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(r.number()));
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    return rep;
}

} // namespace lv::documents
