#pragma once

class QLabel;
class QWidget;

namespace lv::fiscal {

class FiscalDesk;

// Shows the register on the till window: the shift state ("Смена: ОТКРЫТА")
// in the status bar's panel `shiftPanel`, the connection's colour on the
// payment button's box `panKassa` (green connected, red failed), and, when
// the driver failed to load, that no receipt is printed this run. Either
// widget may be null.
void attachFiscalStatus(FiscalDesk& desk, QLabel* shiftPanel, QWidget* panKassa);

// The status text of a desk whose fiscal printing is off for this run; ""
// when it is on or not asked for.
QString fiscalOffText(const FiscalDesk& desk);

} // namespace lv::fiscal
