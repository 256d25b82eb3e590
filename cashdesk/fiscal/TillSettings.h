#pragma once

#include "cashdesk/fiscal/FiscalDesk.h"

namespace lv::fiscal {

// The fiscal register as the till's settings ("AplConfK.ini") have it now.
DeskSettings tillDeskSettings();

} // namespace lv::fiscal
