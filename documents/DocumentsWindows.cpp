#include "documents/DocumentsWindows.h"

#include "documents/UnitDocDisPRM.h"
#include "documents/UnitDocPstTMC.h"
#include "documents/UnitDocSakPost.h"
#include "documents/UnitDocSpisTMC.h"
#include "documents/UnitDocVozvPost.h"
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
    registerDocument<TfrmDocSpisTMC>(form::DocSpisTMC);
    registerDocument<TfrmDocVzrPost>(form::DocVzrPost);
    registerDocument<TfrmDocSakPost>(form::DocSakPost);
    registerDocument<TfrmDocDisassPRM>(form::DocDisassPRM);
}

} // namespace lv::documents
