#include "documents/DocumentsWindows.h"

#include "documents/UnitDocPstTMC.h"
#include "documents/UnitDocRealTMC.h"
#include "shell/Dispatch.h"

namespace lv::documents {

namespace {

// A document window of the kind, loaded with the requested ID.
template <class Window> void registerDocument(int kind) {
    shell::registerFormKind(kind, [](const shell::FormRequest& r) -> QWidget* {
        auto* w = new Window;
        w->LoadDoc(r.id);
        return w;
    });
}

} // namespace

void registerWindows() {
    registerDocument<TfrmDocPostTMC>(form::DocPostTMC);
    // A sale opened for a base document fills itself from it at once.
    shell::registerFormKind(form::DocRealTMC, [](const shell::FormRequest& r) -> QWidget* {
        auto* w = new TfrmDocRealTMC;
        w->LoadDoc(r.id);
        if (r.id < 1 && r.baseId > 0)
            w->FillFromDocOsn(r.baseKind, r.baseId);
        return w;
    });
}

} // namespace lv::documents
