#pragma once

#include <QDateTime>

namespace lv {

// The report period shared by the report windows: the last period a user
// chose is proposed by the next report window, and (through "AplConf.ini",
// section "ParReport") after a restart.
extern QDateTime gPerRepSaleBeg;
extern QDateTime gPerRepSaleEnd;

class IniFile;

// Today, start and end of the day: the value before any setting is read.
void resetReportPeriod();
// Keys "gPerRepSaleBeg" and "gPerRepSaleEnd" of section "ParReport"; a
// missing or unreadable value reads as today.
void readReportPeriod(const IniFile& ini);
void writeReportPeriod(IniFile& ini);

} // namespace lv
