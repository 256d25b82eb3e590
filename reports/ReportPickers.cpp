#include "reports/ReportPickers.h"

namespace lv::reports {

ReportPickers& reportPickers() {
    static ReportPickers hooks;
    return hooks;
}

} // namespace lv::reports
