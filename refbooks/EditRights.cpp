/*
 * Reads the goods-editing right from its global on each call, and words the refusal.
 */
#include "refbooks/EditRights.h"

#include "core/app/Access.h"
#include "core/app/UserRights.h"
#include "core/util/Messages.h"

namespace lv::refbooks {

bool canEditGoods() {
    return gEnSaveTovar;
}

void showRightsRefusal() {
    ShowMessage(restrictedText());
}

} // namespace lv::refbooks
