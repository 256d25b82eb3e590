#pragma once

#include <array>

namespace lv {

// Rights of the current user, loaded by the main window when it is shown and
// kept until the program ends.

// A document right set, indexed by right:: (create, read, edit, delete, post,
// unpost), or the report permissions, indexed by reportRight:: (both in
// core/services/Rights.h).
using TRights = std::array<bool, 6>;

extern TRights gRightsPost;    // receipts (user default 10)
extern TRights gRightsReal;    // sales (11)
extern TRights gRightsSakaz;   // production orders (14)
extern TRights gRightsVozwrat; // returns from buyers (18)
extern TRights gRightsReport;  // report permissions (12)

// Edit permissions: True at start, False for users above access level 1.
extern bool gEnUnpostGurnal; // unposting from the journal
extern bool gEnDelGurnal;    // deleting from the journal
extern bool gEnSaveTovar;    // saving the goods and product cards, deleting goods
extern bool gEnCenaTovar;    // the prices button of the goods card
extern bool gEnKasOrder;     // cash orders editable
extern bool gEnPerem;        // transfers
extern bool gEnReserv;       // reserves
extern bool gEnSpisan;       // write-offs
extern bool gEnVipBank;      // bank statement lines
extern bool gEnVzrPost;      // returns to supplier

// No rights, every edit permission granted: the state before login.
void resetRights();
// Withdraws the ten edit permissions (users above access level 1).
void withdrawEditPermissions();

} // namespace lv
