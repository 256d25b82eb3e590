#include "exchange/RegisterExchange.h"

#include "exchange/UnitImport.h"
#include "shell/Dispatch.h"

namespace lv::exchange {

void registerWindows() {
    shell::registerFormKind(shell::form::Import, [](const shell::FormRequest& r) {
        auto* w = new TfrmImport;
        w->setTag(r.tag);
        return w;
    });
}

} // namespace lv::exchange
