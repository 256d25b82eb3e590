#pragma once

#include <array>

namespace lv {

// Rights of the current user, loaded by the main window when it is shown and
// kept until the program ends.

// A document right set: element k is 0 create, 1 read, 2 edit, 3 delete,
// 4 post, 5 unpost (stored in tDefOptions as bits 32, 16, 8, 4, 2, 1).
using TRights = std::array<bool, 6>;
namespace right {
enum : int { Create = 0, Read = 1, Edit = 2, Delete = 3, Post = 4, Unpost = 5 };
}
// Report permissions: 0 stock, 1 goods movement, 2 services, 3 discounts,
// 4 settlements with counterparties, 5 production.
namespace report {
enum : int { Stock = 0, Movement = 1, Services = 2, Discounts = 3, Settlements = 4, Production = 5 };
}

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
