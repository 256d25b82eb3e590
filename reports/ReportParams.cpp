#include "reports/ReportParams.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/util/Format.h"
#include "platform/report/ReportProject.h"

namespace lv::reports {

QString parAplText(int code) {
    const QVariant v = GetParApl(code);
    if (gParAplMissing)
        return {};
    return v.toString();
}

CurrencyNames currentCurrencyNames() {
    const int kod = GetParApl(par::Valuta).toInt();
    db::Query q(QStringLiteral("SELECT wNameKurc, wSokrKopName FROM tValuta WHERE Kod=") + QString::number(kod));
    q.exec();
    if (!q.next())
        return {};
    return {q.toString(QStringLiteral("wNameKurc")), q.toString(QStringLiteral("wSokrKopName"))};
}

QString SharedParams::value(const QString& name) const {
    if (name == QLatin1String("NameOrg"))
        return parAplText(par::OrgName);
    if (name == QLatin1String("NameUser"))
        return gUser.FullName;
    if (name == QLatin1String("DateReport"))
        return formatDate(QDate::currentDate());
    if (name == QLatin1String("DateRepBeg"))
        return formatDate(beg);
    if (name == QLatin1String("DateRepEnd"))
        return formatDate(end);
    if (name == QLatin1String("PerReport"))
        return QStringLiteral("Период:  ") + formatDate(beg) + perSeparator + formatDate(end);
    if (name == QLatin1String("TypeCen"))
        return QStringLiteral("Тип цен: ") + priceTypeText;
    if (name == QLatin1String("ValRub"))
        return currentCurrencyNames().unit;
    if (name == QLatin1String("ValKop"))
        return currentCurrencyNames().sub;
    return {};
}

void SharedParams::apply(ui::ReportProject& rep, const QStringList& names) const {
    for (const QString& n : names)
        rep.setParam(n, value(n));
}

} // namespace lv::reports
