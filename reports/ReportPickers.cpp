/*
 * Connects the picker hooks to the main window's dispatcher, handing it the line edit inside the
 * selection edit; selectFromList stays empty here.
 */
#include "reports/ReportPickers.h"

#include "reports/SelectionEdit.h"
#include "shell/Dispatch.h"

#include <QLineEdit>

namespace lv::reports {

ReportPickers dispatcherPickers() {
    ReportPickers p;
    p.findSelSpr = [](int ownerTag, int kind, SelectionEdit* target) {
        return shell::gFindSelSpr(ownerTag, kind, target->edit());
    };
    // The picker reads AllowGroups from the window that asks.
    p.openSpr = [](int kind, int mode, SelectionEdit* target, int ownerTag, bool) {
        shell::gOpenSpr(kind, mode, target->edit(), ownerTag);
    };
    return p;
}

ReportPickers& reportPickers() {
    // Created on the first call and returned by reference, so a replaced hook serves all later
    // callers.
    static ReportPickers hooks = dispatcherPickers();
    return hooks;
}

} // namespace lv::reports
