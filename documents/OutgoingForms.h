#pragma once

#include "core/services/Rights.h"
#include "platform/report/ReportProject.h"

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

// The printed forms of the documents that take goods out to no buyer.

// "Накладная" of a return to supplier (project "RepVzrTov", report
// "RepVzrF1", connection RvDSTabVzrP): the lines as the window holds them,
// unsaved changes included, at their prices, with the VAT and the total in
// words.
ui::ReportProject returnWaybill(const DocumentRecord& r);

// The write-off act (project "SpisTov", report "SpisTovarF1", connection
// RvDSTablSpis), from what the posting took out of stock: one row per batch
// taken, valued at the batch's purchase price, or at the price of the chosen
// type on the document's moment (`chosen` ID 0: none). Goods without a price
// of that type still print, with an empty price.
ui::ReportProject writeOffAct(const DocumentRecord& r, const TElementRef& chosen);

} // namespace lv::documents
