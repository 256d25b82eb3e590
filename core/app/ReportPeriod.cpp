/*
 * Keeps the report period that the report windows share and stores it in the settings file. Each
 * reading passes the current value as the default of its key, so the reset before it decides what
 * a missing key gives.
 */
#include "core/app/ReportPeriod.h"

#include "core/util/IniFile.h"

namespace lv {

// Today here is the day the program started; running past midnight does not move it.
QDateTime gPerRepSaleBeg = QDateTime(QDate::currentDate(), QTime(0, 0));
QDateTime gPerRepSaleEnd = QDateTime(QDate::currentDate(), QTime(23, 59, 59));

namespace {
const QString kSection = QStringLiteral("ParReport");
} // namespace

void resetReportPeriod() {
    gPerRepSaleBeg = QDateTime(QDate::currentDate(), QTime(0, 0));
    gPerRepSaleEnd = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
}

void readReportPeriod(const IniFile& ini) {
    // Without this, a missing key would keep the period chosen earlier.
    resetReportPeriod();
    gPerRepSaleBeg = ini.readDateTime(kSection, QStringLiteral("gPerRepSaleBeg"), gPerRepSaleBeg);
    gPerRepSaleEnd = ini.readDateTime(kSection, QStringLiteral("gPerRepSaleEnd"), gPerRepSaleEnd);
}

void writeReportPeriod(IniFile& ini) {
    ini.writeDateTime(kSection, QStringLiteral("gPerRepSaleBeg"), gPerRepSaleBeg);
    ini.writeDateTime(kSection, QStringLiteral("gPerRepSaleEnd"), gPerRepSaleEnd);
}

} // namespace lv
