/*
 * Holds the current user's rights and switches them in bulk. The list in setEditPermissions serves
 * both resetRights and withdrawEditPermissions, so the two cannot cover different flags; a new
 * edit flag has to be added there.
 */
#include "core/app/UserRights.h"

namespace lv {

TRights gRightsPost{};
TRights gRightsReal{};
TRights gRightsSakaz{};
TRights gRightsVozwrat{};
TRights gRightsReport{};

bool gEnUnpostGurnal = true;
bool gEnDelGurnal = true;
bool gEnSaveTovar = true;
bool gEnCenaTovar = true;
bool gEnKasOrder = true;
bool gEnPerem = true;
bool gEnReserv = true;
bool gEnSpisan = true;
bool gEnVipBank = true;
bool gEnVzrPost = true;

namespace {
void setEditPermissions(bool on) {
    for (bool* p : {&gEnUnpostGurnal, &gEnDelGurnal, &gEnSaveTovar, &gEnCenaTovar, &gEnKasOrder, &gEnPerem, &gEnReserv,
                    &gEnSpisan, &gEnVipBank, &gEnVzrPost})
        *p = on;
}
} // namespace

void resetRights() {
    for (TRights* r : {&gRightsPost, &gRightsReal, &gRightsSakaz, &gRightsVozwrat, &gRightsReport})
        r->fill(false);
    setEditPermissions(true);
}

// Touches the edit flags only: the five rights sets keep what was loaded.
void withdrawEditPermissions() {
    setEditPermissions(false);
}

} // namespace lv
