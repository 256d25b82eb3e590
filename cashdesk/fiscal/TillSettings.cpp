/*
 * Gathers the till's global settings into one DeskSettings at the moment of the call; the two
 * switches count as on only at exactly 1.
 */
#include "cashdesk/fiscal/TillSettings.h"

#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"

namespace lv::fiscal {

DeskSettings tillDeskSettings() {
    DeskSettings s;
    s.autoKassa = gAutoKassa == 1;
    s.typeDrv = gTypeDrvFR;
    s.portKassa = gNumComPortKassa;
    s.baudKassa = gBaudRateKassa;
    s.receipt.otdelIndex = gOtdelIndex;
    s.receipt.nalGroups = {fNalGroup1, fNalGroup2, fNalGroup3, fNalGroup4};
    s.receipt.printTaxTotals = gPrnNDSChek == 1;
    return s;
}

} // namespace lv::fiscal
