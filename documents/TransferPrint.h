#pragma once

#include "core/services/Rights.h"
#include "platform/report/ReportProject.h"

namespace lv {
class TransferRecord;
}

namespace lv::documents {

// The transfer note (project "PeremTov", report "PeremTovar") of a posted
// transfer: what its posting booked into the receiving warehouse, one row per
// goods item and batch cost, at those costs, or at the prices of the chosen
// price type on the document's date (goods without such a price are left
// out). `type` has ID 0 when no price type was chosen.
ui::ReportProject transferNote(const TransferRecord& r, const TElementRef& type);

} // namespace lv::documents
