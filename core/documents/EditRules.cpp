/*
 * Turns a document kind's rights and a few facts into a verdict: a reason a stored document opens
 * read-only, or a text refusing a save.
 */
#include "core/documents/EditRules.h"

#include "core/app/Access.h"
#include "core/services/Rights.h"

namespace lv {

bool dayAfterBan(const QDateTime& date, const QDateTime& banDate) {
    // The time of day is dropped: a ban at 00:00 still blocks a document of 18:00 that day.
    return date.date() > banDate.date();
}

ReadOnlyReason editBlock(const DocSpec& entry, const EditFacts& f) {
    // The first match wins, so a banned document that is also posted reports BanDate.
    if (!dayAfterBan(f.docDate, f.banDate))
        return ReadOnlyReason::BanDate;
    if (entry.movementRule && f.userLevel > 1 && f.banOnPastMovements && f.lastMove.date() > f.docDate.date())
        return ReadOnlyReason::MovementRule;
    // A null pointer means the kind has no such right to check.
    if (entry.rights && !(*entry.rights)[right::Edit])
        return ReadOnlyReason::NoRight;
    if (entry.editPermission && !*entry.editPermission)
        return ReadOnlyReason::NoRight;
    if (entry.postedReadOnly && f.posted)
        return ReadOnlyReason::Posted;
    return ReadOnlyReason::None;
}

QString saveRightRefusal(const DocSpec& entry, bool isNew) {
    const right::Index needed = isNew ? right::Create : right::Edit;
    if (entry.rights && !(*entry.rights)[needed])
        return doctext::noRight(entry, needed);
    if (!isNew && entry.editPermission && !*entry.editPermission)
        return restrictedText();
    return {};
}

QString doctext::noRight(const DocSpec& entry, int index) {
    // The cast is unchecked: index must be a right::Index value.
    return restrictedText() + QStringLiteral("\rНет права «") + rightCaption(static_cast<right::Index>(index)) +
           QStringLiteral("» для документов «") + entry.name + QStringLiteral("».");
}

} // namespace lv
