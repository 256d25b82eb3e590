#include "core/documents/EditRules.h"

#include "core/services/Rights.h"

namespace lv {

bool dayAfterBan(const QDateTime& date, const QDateTime& banDate) {
    return date.date() > banDate.date();
}

ReadOnlyReason editBlock(const DocSpec& entry, const EditFacts& f) {
    if (!dayAfterBan(f.docDate, f.banDate))
        return ReadOnlyReason::BanDate;
    if (entry.movementRule && f.userLevel > 1 && f.banOnPastMovements && f.lastMove.date() > f.docDate.date())
        return ReadOnlyReason::MovementRule;
    if (entry.rights && !(*entry.rights)[right::Edit])
        return ReadOnlyReason::NoRight;
    if (entry.editPermission && !*entry.editPermission)
        return ReadOnlyReason::NoRight;
    if (entry.postedReadOnly && f.posted)
        return ReadOnlyReason::Posted;
    return ReadOnlyReason::None;
}

} // namespace lv
