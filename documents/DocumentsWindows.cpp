/*
 * Tells the dispatcher how to open a document window for each form kind registered below. No
 * window is created at registration: each kind gets a function that, when called with a request,
 * creates the window, loads the document by the requested ID and returns the window to the caller.
 * Two kinds have functions of their own, because they can also fill the document from a base
 * document once it is loaded.
 */
#include "documents/DocumentsWindows.h"

#include "documents/UnitDocDisPRM.h"
#include "documents/UnitDocKasOrd.h"
#include "documents/UnitDocPP.h"
#include "documents/UnitDocPeremTMC.h"
#include "documents/UnitDocPstTMC.h"
#include "documents/UnitDocRealTMC.h"
#include "documents/UnitDocReservTMC.h"
#include "documents/UnitDocSakPost.h"
#include "documents/UnitDocSchet.h"
#include "documents/UnitDocSpisTMC.h"
#include "documents/UnitDocVipBank.h"
#include "documents/UnitDocVozvPost.h"
#include "documents/UnitDocVozwrat.h"
#include "shell/Dispatch.h"

namespace lv::documents {

namespace {

// A document window of the kind, loaded with the requested ID.
template <class Window> void registerDocument(int kind) {
    // Window needs a default constructor and a LoadDoc that takes the ID; the lambda captures
    // nothing, so the request alone decides what is loaded.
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
    registerDocument<TfrmDocPeremTMC>(form::DocPeremTMC);
    registerDocument<TfrmDocVozwrat>(form::DocVozwrat);
    registerDocument<TfrmDocSpisTMC>(form::DocSpisTMC);
    registerDocument<TfrmDocVzrPost>(form::DocVzrPost);
    registerDocument<TfrmDocSakPost>(form::DocSakPost);
    registerDocument<TfrmDocDisassPRM>(form::DocDisassPRM);
    registerDocument<TfrmDocPP>(form::DocPP);
    // A new sale or invoice asked for on the basis of another document fills
    // itself from it.
    shell::registerFormKind(form::DocRealTMC, [](const shell::FormRequest& r) -> QWidget* {
        auto* w = new TfrmDocRealTMC;
        w->LoadDoc(r.id);
        // Both conditions count: a request with id 0 and baseId 12 is filled from document 12,
        // while id 7 with the same baseId stays as loaded.
        if (r.id < 1 && r.baseId > 0)
            w->FillFromDocOsn(r.baseKind, r.baseId);
        return w;
    });
    shell::registerFormKind(form::DocSchet, [](const shell::FormRequest& r) -> QWidget* {
        auto* w = new TfrmDocSchet;
        w->LoadDoc(r.id);
        if (r.baseId > 0)
            w->FillFromBaseDoc(r.baseKind, r.baseId);
        return w;
    });
}

} // namespace lv::documents
