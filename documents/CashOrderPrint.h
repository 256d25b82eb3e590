#pragma once

#include "platform/report/ReportProject.h"

namespace lv {
class MoneyRecord;
}

namespace lv::documents {

// The printed cash order of the project "KassaOrd" from the saved order:
// "PKO" (the incoming order, form КО-1, with its receipt) or "RKO" (the
// outgoing order, form КО-2), with the amount in words. Besides the order's
// fields as the project always had them ("Vidat", "Osnov", "Prilog" carry
// their captions), "IstPol", "OsnovText" and "PrilogText" give the bare
// texts for forms that print the captions themselves, "SummaRub" and
// "SummaKop" the sum's roubles and kopecks apart, "FormKO", "FormOKUD" and
// "FormTitle" the unified form's number, code and title. "InnOrg" is empty
// when the organisation has no ИНН.
ui::ReportProject cashOrderReport(const MoneyRecord& order);

} // namespace lv::documents
