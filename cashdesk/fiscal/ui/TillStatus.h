#pragma once

class QLabel;
class QString;
class QWidget;

namespace lv::fiscal {

class FiscalDesk;

// The register's state as the till's status bar shows it, from the moment
// fiscal printing is on: "ФР не подключен", "ФР подключен, s/n=VR-000001"
// with the shift's state where the driver tells it, or, when the driver
// failed to load, that no receipt is printed this run. "" while fiscal
// printing is off.
QString fiscalStateText(FiscalDesk& desk);

// Keeps the till showing its register: the state above in the status bar's
// panel `statePanel` at every connection and status update, and the
// connection's colour on the payment button's box `panKassa` (green
// connected, red failed). Either widget may be null.
void attachFiscalStatus(FiscalDesk& desk, QLabel* statePanel, QWidget* panKassa);

} // namespace lv::fiscal
