#pragma once

#include "platform/report/ReportProject.h"

namespace lv {
class InvoiceRecord;
}

namespace lv::documents {

// The bill "Счет (Ф-1)" of the project "Schet" (report "RepSchetF1"): the
// lines as the invoice holds them now (the working copy while it is edited,
// unsaved changes included; the stored lines when it is read-only) on the
// connection "RvDSConMaster", the firm's bank account (application parameter
// 30) on "RvDSConFirma", the firm's and the buyer's requisites, the VAT and
// the amount payable in words.
ui::ReportProject invoiceReport(const InvoiceRecord& r);

} // namespace lv::documents
