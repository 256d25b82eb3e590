/*
 * Supplies the values that several reports have in common, looked up by parameter name. Both apply
 * and periodHeader go through value, so a parameter and a header cell of the same name get the
 * same text. Set the period, and the price type text where TypeCen is used, before calling them.
 */
#include "reports/ReportParams.h"

#include "core/app/Globals.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/util/Format.h"
#include "platform/report/ReportProject.h"

namespace lv::reports {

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
        return gValuta.wNameKurc;
    if (name == QLatin1String("ValKop"))
        return gValuta.wSokrKopName;
    // An unknown name gives an empty string without any error, so apply sets a misspelt parameter
    // to empty text.
    return {};
}

void SharedParams::apply(ui::ReportProject& rep, const QStringList& names) const {
    for (const QString& n : names)
        rep.setParam(n, value(n));
}

QList<std::pair<ui::ReportColumn, QString>> SharedParams::periodHeader() const {
    QList<std::pair<ui::ReportColumn, QString>> cells;
    // Callers append their own cells after these five, as the services report does.
    for (const auto& [name, width] : {std::pair{"NameOrg", 45}, std::pair{"NameUser", 45}, std::pair{"DateReport", 20},
                                      std::pair{"DateRepBeg", 20}, std::pair{"DateRepEnd", 20}}) {
        const QString n = QString::fromLatin1(name);
        cells.append({{n, width}, value(n)});
    }
    return cells;
}

} // namespace lv::reports
