// The shell's own working windows, registered with the dispatchers.
#include "shell/Dispatch.h"
#include "shell/UnitDefOptions.h"
#include "shell/UnitGurMes.h"
#include "shell/UnitGurnal.h"

namespace lv::shell {

// One factory serves both journals because it takes the kind from the request, not from the loop.
// The journal is opened on its kind before the dispatcher receives the window.
void registerWindows() {
    for (int kind : {int(spr::Gurnal), int(spr::DopGurnal)})
        registerSprKind(kind, [](const SprRequest& r) -> QWidget* {
            auto* w = new TfrmGurnal(r.kind);
            w->OpenGurnal(r.kind);
            return w;
        });
    registerSprKind(spr::GurMes, [](const SprRequest&) -> QWidget* { return new TfrmGurMes; });
    registerFormKind(form::DefOptions, [](const FormRequest&) -> QWidget* { return new TfrmDefOptions; });
}

} // namespace lv::shell
