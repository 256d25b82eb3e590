/*
 * Ties the form kinds of the report windows to factories in the shell's dispatcher. Registering
 * builds no window: each kind gets a small function that creates one when it is called with a
 * request.
 */
#include "reports/RegisterReports.h"

#include "reports/RepDDS.h"
#include "reports/RepOst.h"
#include "reports/RepSDC.h"
#include "reports/RepSale.h"
#include "reports/RepUSL.h"
#include "reports/UnitCennik.h"
#include "reports/UnitFreeQuery.h"
#include "reports/UnitPriceList.h"
#include "reports/UnitRepProd.h"
#include "shell/Dispatch.h"

namespace lv::reports {

namespace {
// A single-instance window numbered by the dispatcher.
template <typename W> void registerWindow(int kind) {
    // W must be constructible without arguments and offer setTag; the new window is returned with
    // no parent given here.
    shell::registerFormKind(kind, [](const shell::FormRequest& r) {
        auto* w = new W;
        w->setTag(r.tag);
        return w;
    });
}
} // namespace

void registerWindows() {
    registerWindow<TfrmRepOst>(form::RepOst);
    registerWindow<TfrmRepSale>(form::RepSale);
    registerWindow<TfrmRepUSL>(form::RepUSL);
    registerWindow<TfrmRepSDC>(form::RepSDC);
    registerWindow<TfrmRepDDS>(form::RepDDS);
    registerWindow<TfrmCennik>(form::Cennik);
    registerWindow<TfrmPriceList>(form::PriceList);
    registerWindow<TfrmRepProd>(form::RepProd);
    registerWindow<TfrmFQuery>(shell::form::FQuery);
}

} // namespace lv::reports
