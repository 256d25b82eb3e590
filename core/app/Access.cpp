/*
 * Decides whether the current user may run a protected action. mayDo takes the stored level
 * through knownLevel, then weighs it together with the exclusive-mode flag and the edit and
 * creation rights held in globals, so the answer follows their values at the moment of the call.
 */
#include "core/app/Access.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/services/Rights.h"

namespace lv {

// A stored 7 or -1 becomes 3. Without this, -1 would pass the "<= Experienced" tests in mayDo,
// where lower means more rights.
int knownLevel(int stored) {
    return stored >= level::Administrator && stored <= level::Cashier ? stored : level::Cashier;
}

bool mayDo(Guarded action) {
    const int l = knownLevel(gUser.Level);
    switch (action) {
    case Guarded::Users:
        return l == level::Administrator;
    case Guarded::EventLog:
    case Guarded::Parameters:
    case Guarded::CheckBalances:
        return l <= level::Experienced;
    case Guarded::ClosePeriod:
    case Guarded::BackupDatabase:
        return l <= level::Experienced && gMonopol;
    case Guarded::ClearClosedMessages:
        return gMonopol;
    case Guarded::ImportGoods:
        return gEnSaveTovar;
    case Guarded::ImportPrices:
        return gEnSaveTovar && gEnCenaTovar;
    case Guarded::ImportReceipts:
        return gRightsPost[right::Create];
    case Guarded::ImportSales:
        return gRightsReal[right::Create];
    }
    // Reached only by a value outside the enumeration, which is refused.
    return false;
}

QString restrictedText() {
    return QStringLiteral("Установлены ограничения!");
}

AccessDenied::AccessDenied() : std::runtime_error(restrictedText().toStdString()) {}

} // namespace lv
