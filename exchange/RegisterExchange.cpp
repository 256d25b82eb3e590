/*
 * Hands the shell two ways to open this module's windows: a factory returning a new import form
 * that carries the request's tag, and a callback running the export dialog modally.
 */
#include "exchange/RegisterExchange.h"

#include "exchange/UnitExpImp.h"
#include "exchange/UnitImport.h"
#include "platform/ModalRun.h"
#include "shell/Dispatch.h"

namespace lv::exchange {

void registerWindows() {
    shell::registerFormKind(shell::form::Import, [](const shell::FormRequest& r) {
        auto* w = new TfrmImport;
        w->setTag(r.tag);
        return w;
    });
    shell::registerModalWindow(shell::modal::ExpImp, [](QWidget* owner) {
        TfrmExpImp w(owner);
        ui::execDialog(w);
    });
}

} // namespace lv::exchange
