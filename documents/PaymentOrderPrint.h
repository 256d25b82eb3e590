#pragma once

#include "platform/report/ReportProject.h"

namespace lv {
class PaymentOrderRecord;
}

namespace lv::documents {

// The payment order as its bank takes it: form 0401060 of the project
// "PlatPor" (report "PlatP"), the stored order on the connection
// "RvDSConMaster", the accounts, requisites and purpose as parameters.
// `noSecondSignature` prints "Вторая подпись отсутствует" under the
// signatures.
ui::ReportProject paymentOrderReport(const PaymentOrderRecord& r, bool noSecondSignature);

} // namespace lv::documents
