#include "documents/DocumentsWindows.h"

#include "documents/UnitDocKasOrd.h"
#include "documents/UnitDocPstTMC.h"
#include "documents/UnitDocReservTMC.h"
#include "documents/UnitDocSpisTMC.h"
#include "documents/UnitDocVipBank.h"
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
    registerDocument<TfrmDocReservTMC>(form::DocReservTMC);
    registerDocument<TfrmDocVipBank>(form::DocVipBank);
    registerDocument<TfrmDocKasOrd>(form::DocKasOrd);
    registerDocument<TfrmDocSpisTMC>(form::DocSpisTMC);
    registerDocument<TfrmDocVzrPost>(form::DocVzrPost);
}

} // namespace lv::documents
