#pragma once

#include "platform/report/ReportProject.h"

#include <QString>

namespace lv {
class SaleRecord;
}

namespace lv::documents {

// The printed forms of a sale (project "RepRealTov"), in the order of the
// sale window's print button.
enum class SaleForm {
    Receipt = 0,          // "Товарный чек - 1хА4" (report RepTovChek)
    Receipt3 = 1,         // "Товарный чек - 3хА4" (Rep3xCheks; RepTovChek above 10 lines)
    Torg12Landscape = 2,  // "ТОРГ-12 (Альбом)" (TORG12_F1)
    Torg12Portrait = 3,   // "ТОРГ-12 (Портрет)" (TORG12_F2)
    InvoiceLandscape = 4, // "Счет-фактура (Альбом)" (SF_F1)
    InvoicePortrait = 5,  // "Счет-фактура (Портрет)" (SF_F2)
    CafeBill = 6,         // "Счет-КАФЕ" (RepKafeSchet)
    WorkAct = 7,          // "Акт выполненных работ" (RepAKT_F7)
};
inline constexpr int kSaleFormCount = 8;

QString saleFormCaption(SaleForm form);

// The report filled from the sale's lines as the record reads them now (the
// working copy of an editable sale, unsaved changes included; the stored
// lines of a read-only one) and its header, ready to run. The till prints
// its receipt through it too.
ui::ReportProject saleReport(const SaleRecord& sale, SaleForm form);

// The till's goods receipt of a sale: the A4 receipt, or the same on a
// 58 mm roll ("RepTermPrint58", the buyer as "Получатель: " + name).
ui::ReportProject tillReceiptReport(const SaleRecord& sale, bool roll58);

// Whether a requisites text of the waybill is long: it then starts a line
// higher, so that it ends on the line where a short one stands.
bool isLongMemo(const QString& text, int longFrom);

} // namespace lv::documents
