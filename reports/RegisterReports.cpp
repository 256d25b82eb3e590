#include "reports/RegisterReports.h"

#include "reports/RepOst.h"
#include "shell/Dispatch.h"

namespace lv::reports {

void registerWindows() {
    shell::registerFormKind(form::RepOst, [](const shell::FormRequest& r) {
        auto* w = new TfrmRepOst;
        w->setTag(r.tag);
        return w;
    });
}

} // namespace lv::reports
