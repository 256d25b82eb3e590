#pragma once

namespace lv::refbooks {

// The goods-editing permission (saving goods, deleting, copying and moving
// them). Every action that changes goods asks here, whatever started it.
bool canEditGoods();

// Shown when an action is refused by the user's rights.
void showRightsRefusal();

} // namespace lv::refbooks
