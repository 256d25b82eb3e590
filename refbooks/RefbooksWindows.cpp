/*
 * Connects window kinds to the code that builds them, by handing the shell's dispatcher a function
 * for each kind. Registering opens nothing: a window is created when its function is called with a
 * request. Editors and lists are allocated, set up from the request and returned to the caller,
 * while the picker and the parameters window run as modal dialogs on the stack.
 */
#include "refbooks/RefbooksWindows.h"

#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/services/SharedDiscounts.h"
#include "core/util/Messages.h"
#include "platform/ModalRun.h"
#include "refbooks/EditRights.h"
#include "refbooks/SprKinds.h"
#include "refbooks/UnitDblSpr.h"
#include "refbooks/UnitEditBank.h"
#include "refbooks/UnitEditDiskont.h"
#include "refbooks/UnitEditKA.h"
#include "refbooks/UnitEditKassa.h"
#include "refbooks/UnitEditSclad.h"
#include "refbooks/UnitEditSezon.h"
#include "refbooks/UnitEditTovar.h"
#include "refbooks/UnitParAlp.h"
#include "refbooks/UnitSelSpr.h"
#include "refbooks/UnitSpr.h"
#include "shell/Dispatch.h"
#include "shell/HeardForm.h"

namespace lv::refbooks {

using namespace shell;

namespace {
// An element editor opened by the form dispatcher.
template <typename Editor> void registerEditor(int kind) {
    // The lambda captures nothing; the editor's class is fixed by the template argument, so one
    // line per kind is enough below. The editor is created without a parent and handed over
    // through the returned pointer.
    registerFormKind(kind, [](const FormRequest& r) -> QWidget* {
        auto* e = new Editor;
        e->openFor(r);
        return e;
    });
}
} // namespace

void registerWindows() {
    registerListPicker([](int kind, int baseKind, QWidget* parent) -> std::optional<ListChoice> {
        TfrmSelSpr dlg(parent);
        dlg.setTargetKind(baseKind);
        dlg.SetKindSpr(kind);
        if (ui::execDialog(dlg) != QDialog::Accepted)
            return std::nullopt;
        // The ID and text are taken out here because the dialog is destroyed on return. A
        // cancelled dialog gives nullopt instead, so it cannot be confused with a chosen ID.
        return ListChoice{dlg.ChosenID(), dlg.ChosenText()};
    });
    registerEditor<TfrmEditTov>(form::EditTov);
    registerEditor<TfrmEditKA>(form::EditKA);
    registerEditor<TfrmEditSclad>(form::EditSclad);
    registerFormKind(form::EditDiskont, [](const FormRequest& r) -> QWidget* {
        // The shared cards are reached only while their database is open.
        if (r.baseKind == form::diskontBase::Shared && !discountConnection()) {
            ShowMessage(sharedDiscountDbMessage());
            // The null result tells the caller that no window was made; the user has already seen
            // the reason.
            return nullptr;
        }
        auto* e = new TfrmEditDiskont;
        e->openFor(r);
        return e;
    });
    registerEditor<TfrmEditBank>(form::EditBank);
    registerEditor<TfrmEditKassa>(form::EditKassa);
    registerEditor<TfrmEditSezon>(form::EditSezon);
    registerModalWindow(modal::ParAlp, [](QWidget* owner) {
        // The parameters are the administrators' (levels 0 and 1), whatever
        // reached the window.
        if (gUser.Level > 1) {
            showRightsRefusal();
            return;
        }
        // The cast gives null when the owner is absent or is another type of window. The dialog is
        // then built without a plugin host and menu bar.
        auto* main = dynamic_cast<THeardForm*>(owner);
        TfrmParAlp w(owner, main ? &main->pluginHost() : nullptr, main ? main->menuBar() : nullptr);
        ui::execDialog(w);
    });
    // One lambda serves the whole loop because it reads the kind from the request, not from the
    // loop variable.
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
