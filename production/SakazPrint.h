#pragma once

#include "platform/report/ReportProject.h"

#include <QDateTime>
#include <QString>

namespace lv::production {

// The header of a production order as its printed forms show it: what the
// order window shows, saved or not. stored() reads it as the window shows
// a stored order right after loading it.
struct SakazPrintHeader {
    int orderId = 0;
    QString number;  // as typed in the number field
    QDateTime date;  // the order's date and time
    QString pometka; // the mark
    QString koment;  // the comment
    bool printKoment = false;
    int ka = 0;          // counterparty, 0 none
    QString summaText;   // the total as shown
    QString prepayText;  // the prepayment as shown (empty for none)
    double discount = 0; // the order's discount in per cent (0 none)

    static SakazPrintHeader stored(int orderId);
};

// The four forms of an order ("SakazRep.html"), ready to run.
namespace sakazform {
// The print button's items, in the order of its menu (the index kept in the
// settings file).
enum Item : int { Materials = 0, Order1 = 1, Order2 = 2, MaterialsPriced = 3 };
} // namespace sakazform

QString sakazProjectFile();
// "Материалы": each line with its materials for the line's quantity.
ui::ReportProject sakazMaterialsForm(const SakazPrintHeader& h);
// "Материалы с ценами": the same with each material's price by the line's
// price type on the order's date.
ui::ReportProject sakazMaterialsPriceForm(const SakazPrintHeader& h);
// "Заказ (Ф-1)": the order with its lines.
ui::ReportProject sakazForm1(const SakazPrintHeader& h);
// "Заказ (Ф-2)": the lines with three expressions over each line's simple
// variables, the option chosen for one choice parameter and the cost of
// chosen materials (application parameters 55 to 67).
ui::ReportProject sakazForm2(const SakazPrintHeader& h);
// The form of a print-button item.
ui::ReportProject sakazForm(int item, const SakazPrintHeader& h);

// An expression of form 2 over the line's simple variables, rounded at
// `digit`; empty when the formula is no formula or gives no number.
QString GetProductVarsAA(int product, int line, const QString& formula, int digit);
// The name of the option the line chose for a choice parameter; empty when
// none.
QString GetVariantName(int line, int parameter);

} // namespace lv::production
