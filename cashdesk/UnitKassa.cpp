#include "cashdesk/UnitKassa.h"

namespace lv::cashdesk {

TfrmKassa::TfrmKassa(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmKassa"));
    setWindowTitle(QStringLiteral("Pellimo - рабочее место кассира"));
    resize(1024, 700);
}

} // namespace lv::cashdesk
