#pragma once

#include "platform/report/ReportProject.h"

namespace lv {
class ReturnRecord;
}

namespace lv::documents {

// The return receipt ("Возвратный чек": project "PostTov", report
// "RepVozwrat") from the return's stored lines (unsaved changes are not
// printed); a made product prints its goods' code, "-" as its article and
// its own name.
ui::ReportProject returnReceipt(const ReturnRecord& r);

} // namespace lv::documents
