#pragma once

#include "platform/report/ReportProject.h"

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// "Заказ поставщику (Ф-1)" (project "SakazPOST", report "RepSakazF1",
// connection RvDSConMaster): the order's stored lines in goods name order
// with their units, the firm and the supplier with their addresses, the
// order's number and date as the window shows them, and the signatures of
// the director and (when the firm has one) the chief accountant.
ui::ReportProject purchaseOrderForm(const DocumentRecord& r);

} // namespace lv::documents
