#pragma once

#include "cashdesk/fiscal/FiscalDriver.h"
#include "core/app/Globals.h"

#include <memory>

namespace lv::fiscal {

// The driver module a shop installed for its own register: "DrvModuleFR" of
// section "ParamKassa" of "AplConfK.ini", a file in the program folder (or a
// full path); "" when none is named, so the virtual register serves.
QString driverModuleSetting(const QString& pathApl = PathApl);

// The driver of each surface: through the installed module when one is
// named, else over the virtual register of the program folder. FiscalError
// when the module cannot be loaded.
std::unique_ptr<MercuryDriver> makeMercuryDriver(const QString& pathApl = PathApl);
std::unique_ptr<AtolDriver> makeAtolDriver(const QString& pathApl = PathApl);

} // namespace lv::fiscal
