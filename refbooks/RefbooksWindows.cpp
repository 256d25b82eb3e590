#include "refbooks/RefbooksWindows.h"

#include "refbooks/SprKinds.h"
#include "refbooks/UnitDblSpr.h"
#include "refbooks/UnitEditSclad.h"
#include "refbooks/UnitSpr.h"
#include "shell/Dispatch.h"

namespace lv::refbooks {

using namespace shell;

namespace {
// An element editor opened by the form dispatcher.
template <typename Editor> void registerEditor(int kind) {
    registerFormKind(kind, [](const FormRequest& r) -> QWidget* {
        auto* e = new Editor;
        e->openFor(r);
        return e;
    });
}
} // namespace

void registerWindows() {
    registerEditor<TfrmEditSclad>(form::EditSclad);
    for (int kind : sprKinds())
        registerSprKind(kind, [](const SprRequest& r) -> QWidget* {
            auto* w = new TfrmSpr;
            w->setTargetControl(r.control);
            w->SetKindSpr(r.kind);
            w->SetModeSelect(r.mode);
            w->setOwnerTag(r.ownerTag);
            return w;
        });
    for (int kind : {int(spr::Tovar), int(spr::Kontra)})
        registerSprKind(kind, [](const SprRequest& r) -> QWidget* {
            auto* w = new TfrmDblSpr;
            // The target first: the owner's permission to choose groups is
            // found through it.
            w->setTargetControl(r.control);
            w->SetKindSpr(r.kind);
            w->SetModeSelect(r.mode);
            w->SetCallerForm(r.ownerTag);
            return w;
        });
}

} // namespace lv::refbooks
