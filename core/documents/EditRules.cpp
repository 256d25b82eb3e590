#include "core/documents/EditRules.h"

#include "core/services/Rights.h"

namespace lv {

bool dayAfterBan(const QDateTime& date, const QDateTime& banDate) {
    return date.date() > banDate.date();
}

ReadOnlyReason editBlock(const DocSpec& spec, const EditFacts& f) {
    if (!dayAfterBan(f.docDate, f.banDate))
        return ReadOnlyReason::BanDate;
    if (spec.movementRule && f.userLevel > 1 && f.banOnPastMovements && f.lastMove.date() > f.docDate.date())
        return ReadOnlyReason::MovementRule;
    if (spec.rights && !(*spec.rights)[right::Edit])
        return ReadOnlyReason::NoRight;
    if (spec.editPermission && !*spec.editPermission)
        return ReadOnlyReason::NoRight;
    if (spec.postedReadOnly && f.posted)
        return ReadOnlyReason::Posted;
    return ReadOnlyReason::None;
}

} // namespace lv
