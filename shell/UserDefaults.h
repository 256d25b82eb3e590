#pragma once

#include "core/db/Database.h"
#include "core/services/Rights.h"

#include <array>

namespace lv::shell {

// One user's defaults and rights as the user settings window edits them,
// read and written without the window.
struct UserDefaults {
    // The elements of codes 1 to 8 (warehouses, counterparties, projects,
    // price types), indexed by code - 1; ID 0: none.
    std::array<TElementRef, 8> elements;
    bool mayChangeSalePrice = false;                            // code 9
    TBoolArray reports = TBoolArray(reportRight::Count, false); // code 12
    bool noProfitCalc = false;                                  // 13
    bool noFreeQuery = false;                                   // 15
    bool noChangingQuery = false;                               // 16
    bool printUnposted = false;                                 // 17
    // Document rights of receipts (10), sales (11), production orders (14)
    // and returns from buyers (18), each indexed by right::.
    std::array<TBoolArray, 4> documents = {TBoolArray(right::Count, false), TBoolArray(right::Count, false),
                                           TBoolArray(right::Count, false), TBoolArray(right::Count, false)};

    TElementRef& element(int code) { return elements[code - 1]; }
    const TElementRef& element(int code) const { return elements[code - 1]; }
};

// The codes of the four document right sets, in the order of `documents`.
inline constexpr std::array<int, 4> kDocumentRightCodes = {defopt::RightsPrichod, defopt::RightsRaschod,
                                                           defopt::RightsSakaz, defopt::RightsVozwrat};

UserDefaults loadUserDefaults(int userId, db::Connection& c = db::current());

// Stores the defaults of codes 1 to 8 and, with `rightsToo`, every other code
// (the parameters and the rights), all in one transaction.
void saveUserDefaults(int userId, const UserDefaults& d, bool rightsToo, db::Connection& c = db::current());

} // namespace lv::shell
