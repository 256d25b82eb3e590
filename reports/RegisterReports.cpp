#include "reports/RegisterReports.h"

#include "reports/RepOst.h"
#include "reports/UnitCennik.h"
#include "reports/UnitFreeQuery.h"
#include "reports/UnitPriceList.h"
#include "shell/Dispatch.h"

namespace lv::reports {

void registerWindows() {
    shell::registerFormKind(form::RepOst, [](const shell::FormRequest& r) {
        auto* w = new TfrmRepOst;
        w->setTag(r.tag);
        return w;
    });
    shell::registerFormKind(form::Cennik, [](const shell::FormRequest& r) {
        auto* w = new TfrmCennik;
        w->setTag(r.tag);
        return w;
    });
    shell::registerFormKind(form::PriceList, [](const shell::FormRequest& r) {
        auto* w = new TfrmPriceList;
        w->setTag(r.tag);
        return w;
    });
    shell::registerFormKind(shell::form::FQuery, [](const shell::FormRequest& r) {
        auto* w = new TfrmFQuery;
        w->setTag(r.tag);
        return w;
    });
}

} // namespace lv::reports
