#pragma once

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

namespace lv {

// Values the back office's main window loads from the database when it is
// shown, read by the windows of every library.

// The editing-ban (period-closing) date, application parameter 4.
extern QDateTime gDateZapret;
// Captions of the three goods properties, application parameters 26 to 28.
extern std::array<QString, 3> gSvTovCaption;
// Rounding digit of document totals (a power of ten; -2 kopecks), parameter 71.
extern int gRoundDigitItog;
// The shared discount database (application parameter 72) is configured and open.
extern bool gShareDK;

// The connection to the shared discount database while gShareDK holds;
// nullptr otherwise. Owned here, opened and closed by the main window.
db::Connection* discountConnection();
void setDiscountConnection(std::unique_ptr<db::Connection> c);

void resetStartValues();

} // namespace lv
