#pragma once

namespace lv::fiscal {

// What the till window asks of its fiscal register, over the desk installed
// for this run and the till's settings.

// At the window's show: when fiscal printing is on and the register is to
// connect at start, connects it and, on the throwing surface, registers the
// current user as the cashier.
void connectAtTillShow();

// The "  Смена" button: the cashier's password, then the shift window; the
// values it leaves go back into the till's settings.
void btnSmenaClick();

} // namespace lv::fiscal
