#include "refbooks/EditRights.h"

#include "core/app/Rights.h"
#include "core/util/Messages.h"

namespace lv::refbooks {

bool canEditGoods() {
    return gEnSaveTovar;
}

void showRightsRefusal() {
    ShowMessage(QStringLiteral("Установлены ограничения!"));
}

} // namespace lv::refbooks
