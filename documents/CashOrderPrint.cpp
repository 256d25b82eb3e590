/*
 * Fills the parameters of a cash order form from one money record and returns the report project
 * ready for its caller. The record's direction picks the report and its form number, code and
 * title; after that both directions go through the same parameter list. Order fields come from the
 * record, the organisation's details and signatories from application parameters read over the
 * record's own connection, and the currency from the global gValuta.
 */
#include "documents/CashOrderPrint.h"

#include "core/app/Globals.h"
#include "core/documents/MoneyRecord.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "core/util/Format.h"

#include <cmath>

namespace lv::documents {

namespace {

// "Основание: ..." for a text, nothing at all for none (a form prints no
// bare caption).
QString captioned(const QString& caption, const QString& text) {
    return text.isEmpty() ? QString() : caption + text;
}

} // namespace

ui::ReportProject cashOrderReport(const MoneyRecord& order) {
    db::Connection& c = order.connection();
    ui::ReportProject rep(PathApl + QStringLiteral("KassaOrd.html"));
    // Direction 1 is the outgoing order; any other value prints as the incoming one.
    const bool out = order.direction() == 1;
    rep.selectReport(out ? QStringLiteral("RKO") : QStringLiteral("PKO"));
    rep.setParam(QStringLiteral("FormKO"), out ? QStringLiteral("КО-2") : QStringLiteral("КО-1"));
    rep.setParam(QStringLiteral("FormOKUD"), out ? QStringLiteral("0310002") : QStringLiteral("0310001"));
    rep.setParam(QStringLiteral("FormTitle"),
                 out ? QStringLiteral("РАСХОДНЫЙ КАССОВЫЙ ОРДЕР") : QStringLiteral("ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР"));
    const double amount = order.amount();
    const QString istPol = order.value(QStringLiteral("istpol")).toString();
    const QString osnov = order.value(QStringLiteral("osnov")).toString();
    const QString prilog = order.value(QStringLiteral("prilog")).toString();
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName, c));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(order.number()));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(order.date()));
    rep.setParam(QStringLiteral("SummaDoc"),
                 QString::number(amount, 'f', 2).replace(QLatin1Char('.'), kDecimalSeparator));
    // Rounding to whole kopecks comes before the split, because a product such as 0.29 * 100 can
    // land just under 29 and truncation would lose a kopeck. For 1234.05 this gives 123405, so
    // SummaRub is "1234" and SummaKop, padded to two digits, is "05".
    const qint64 kopecks = std::llround(amount * 100);
    rep.setParam(QStringLiteral("SummaRub"), QString::number(kopecks / 100));
    rep.setParam(QStringLiteral("SummaKop"), QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0')));
    // Unlike Osnov and Prilog, this caption stays even when istpol is empty.
    rep.setParam(QStringLiteral("Vidat"), QStringLiteral("Выдать: ") + istPol);
    rep.setParam(QStringLiteral("IstPol"), istPol);
    rep.setParam(QStringLiteral("Osnov"), captioned(QStringLiteral("Основание: "), osnov));
    rep.setParam(QStringLiteral("OsnovText"), osnov);
    rep.setParam(QStringLiteral("SummaPropis"), SumToWords(gValuta.Kod, true, amount));
    rep.setParam(QStringLiteral("Prilog"), captioned(QStringLiteral("Приложение: "), prilog));
    rep.setParam(QStringLiteral("PrilogText"), prilog);
    rep.setParam(QStringLiteral("Director"), parAplText(par::Director, c));
    rep.setParam(QStringLiteral("GlBuch"), parAplText(par::ChiefAccountant, c));
    rep.setParam(QStringLiteral("DocPoluch"), order.value(QStringLiteral("document")).toString());
    rep.setParam(QStringLiteral("Kassir"), parAplText(par::Cashier, c));
    rep.setParam(QStringLiteral("InnOrg"), captioned(QStringLiteral("ИНН "), parAplText(par::OrgINN, c)));
    rep.setParam(QStringLiteral("DataPropis"), formatLongDate(order.date().date()));
    // The unit names come from the same gValuta whose code chose the wording of SummaPropis, so
    // figures and words name one currency.
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    return rep;
}

} // namespace lv::documents
