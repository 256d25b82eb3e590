#pragma once

#include "core/services/Rights.h"
#include "platform/report/ReportProject.h"

namespace lv {
class ReceiptRecord;
}

namespace lv::documents {

// The receipt's printed forms of the project "PostTov", from its stored lines
// (unsaved changes are not printed): "Поступление" (report "PostTovar") at the
// purchase prices, or at the prices of a chosen price type on the document's
// moment (lines without such a price are left out), and "Наценка" (report
// "PostProcent"): purchase price, sale price and markup of every line with a
// purchase price, at the chosen type, else the document's, else the user's
// sale price type.
enum class ReceiptForm { Receipt = 0, Markup = 1 };

// The report filled and ready to run; `chosen` has ID 0 when no price type
// was chosen.
ui::ReportProject receiptReport(const ReceiptRecord& r, ReceiptForm form, const TElementRef& chosen);

} // namespace lv::documents
