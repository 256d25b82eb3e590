/*
 * Carries the till's global settings to the installed register desk and back. At the till's show
 * it connects the desk if the settings ask for it; the shift button copies the globals into
 * ParFRValues, runs the window on that copy and stores it back only when the window is accepted.
 */
#include "cashdesk/fiscal/ui/TillFiscal.h"

#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "cashdesk/fiscal/ui/UnitParFR.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"

namespace lv::fiscal {

void connectAtTillShow() {
    FiscalDesk* desk = fiscalDesk();
    if (!desk || gAutoKassa != 1 || !fAutoConnectFR)
        return;
    desk->ensureDriver();
    if (desk->ConnectFR() && gTypeDrvFR == int(DriverType::Mercury))
        desk->registerCashier(gUser.ID, gUser.FullName);
}

void btnSmenaClick() {
    ParFRValues v;
    v.typeDrv = gTypeDrvFR;
    v.nalGroups = {fNalGroup1, fNalGroup2, fNalGroup3, fNalGroup4};
    v.autoConnect = fAutoConnectFR;
    v.queryPrint = gQueryPRNChek;
    v.calcChange = fCalcSumSdacha;
    // The driver type alone is also written at once through the callback, so it stays changed even
    // if the window is then cancelled.
    if (!runShiftButton(fiscalDesk(), gAutoKassa == 1, v, [](int type) { gTypeDrvFR = type; }))
        return;
    gTypeDrvFR = v.typeDrv;
    fNalGroup1 = v.nalGroups[0];
    fNalGroup2 = v.nalGroups[1];
    fNalGroup3 = v.nalGroups[2];
    fNalGroup4 = v.nalGroups[3];
    fAutoConnectFR = v.autoConnect;
    gQueryPRNChek = v.queryPrint;
    fCalcSumSdacha = v.calcChange;
}

} // namespace lv::fiscal
