#pragma once

#include "platform/report/ReportProject.h"

#include <QString>

#include <memory>

namespace lv::production {

// The costing card of a product ("RepCalcCadr_F5" of "RepProizvod.html"):
// the materials of a costed line at today's prices of a price type, and the
// product's prices of every type. Nothing (after "Нет строк для печати!")
// when the line has no materials.
std::unique_ptr<ui::ReportProject> costCardReport(int line, int product, const QString& productName, int priceType);

} // namespace lv::production
