/*
 * Loads a saved sale from the database and prints it as one receipt on either register surface.
 * Both printing functions take their line prices from receiptPricing() and departments from
 * receiptDepartment(); the throwing surface also needs scaled quantities, tax groups and a running
 * print line number. There the first FiscalError leaves the normal path and aborts the receipt,
 * while on the property surface an `ok` flag lets each step of the receipt run only if the ones
 * before it returned 0.
 */
#include "cashdesk/fiscal/FiscalReceipt.h"

#include "cashdesk/fiscal/VirtualRegister.h"
#include "core/db/Query.h"
#include "core/util/Rounding.h"

#include <cmath>

namespace lv::fiscal {

SaleForReceipt loadSaleForReceipt(int saleId, db::Connection& c) {
    SaleForReceipt sale;
    sale.saleId = saleId;
    // When no such sale is found, total and discountPercent stay 0 and the lines are still queried
    // by the document ID.
    if (const auto head = db::firstRow(
            QStringLiteral("SELECT summadoc, ProcentSk FROM tDocRaschod WHERE ID=%1").arg(saleId), {}, c)) {
        sale.total = head->value(0).toDouble();
        sale.discountPercent = head->value(1).toDouble();
    }
    // Goods lines and produced items (named by their production-order line,
    // priced and taxed as the item's base goods).
    db::Query q(
        QStringLiteral("SELECT T.ID AS idStr, G.kod AS TovarKod, G.name AS TovarName, T.cena, T.kolvo, T.summa, "
                       "E.name AS NameEI, G.kasOtdel, G.ndsStavka, T.sum_skd "
                       "FROM tTabRaschod T JOIN tTovar G ON G.ID=T.id_tovar LEFT JOIN tOKEI E ON E.ID=G.id_bas_ei "
                       "WHERE T.id_doc=%1 AND (T.vid_tov=0 OR T.vid_tov IS NULL) "
                       "UNION ALL "
                       "SELECT T.ID, G.kod, P.name_prod, T.cena, T.kolvo, T.summa, E.name, G.kasOtdel, G.ndsStavka, "
                       "T.sum_skd "
                       "FROM tTabRaschod T JOIN tPRMDocSakTab P ON P.ID=T.id_tovar "
                       "JOIN tTovar G ON G.ID=P.id_product_bas LEFT JOIN tOKEI E ON E.ID=G.id_bas_ei "
                       "WHERE T.id_doc=%1 AND T.vid_tov=1 "
                       "ORDER BY 1")
            .arg(saleId),
        c);
    q.exec();
    while (q.next()) {
        ReceiptLine l;
        // Values are read by position, so both halves of the UNION and this list must keep the
        // same column order.
        l.lineId = q.value(0).toInt();
        l.goodsCode = q.value(1).toString();
        l.name = q.value(2).toString();
        l.price = q.value(3).toDouble();
        l.quantity = q.value(4).toDouble();
        l.sum = q.value(5).toDouble();
        l.unit = q.value(6).toString();
        l.department = q.value(7).toInt();
        l.vatRate = q.value(8).toDouble();
        l.discount = q.value(9).toDouble();
        sale.lines.push_back(l);
    }
    return sale;
}

// Multiplies by ten until the quantity is whole, at most three times. 1.25 gives 1.25, 12.5, then
// 125, so {125, 2}; 2 stops at once with {2, 0}; 0.3333 never becomes whole and ends as {333, 3}.
ScaledQuantity ScaleQuantity(double quantity) {
    double multiplier = 1;
    int decimals = 0;
    for (int i = 0; i < 3; ++i) {
        const double scaled = quantity * multiplier;
        // A whole number within what binary fractions leave over.
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, std::fabs(scaled)))
            break;
        multiplier *= 10;
        ++decimals;
    }
    return {qint64(roundTo(quantity * multiplier, 0)), decimals};
}

// With nalGroups {1, 3, 0, 0}, department 3 gives 2. An unmapped group holds 0 and is skipped, so
// goods with no department do not match it.
int GetNalGroupIndex(int department, const ReceiptSettings& s) {
    for (int i = 0; i < 4; ++i)
        if (s.nalGroups[i] > 0 && s.nalGroups[i] == department)
            return i + 1;
    return 0;
}

int receiptDepartment(const ReceiptLine& line, const ReceiptSettings& s) {
    if (s.otdelIndex > 0)
        return s.otdelIndex;
    // Goods without a department are printed under department 1.
    return line.department > 0 ? line.department : 1;
}

LinePricing receiptPricing(const ReceiptLine& line, double salePercent) {
    // The sale's own percent is a gate: while it is 0, a discount stored on the line is not shown.
    // The quantity test also keeps the division below from dividing by zero.
    if (salePercent == 0 || line.discount == 0 || line.quantity == 0)
        return {line.price, 0};
    // Price 30, quantity 3, sum 90, discount 10: the price before is 30 + 3.33 = 33.33, the gross
    // 99.99, and the discount printed 9.99 rather than 10, since 99.99 - 9.99 is the 90 of the
    // sale.
    const double before = line.price + roundTo(line.discount / line.quantity, 2);
    // The register prints the line at price × quantity to the kopeck; the
    // discount takes it down to the line's own sum.
    const double gross = roundTo(before * line.quantity, 2);
    const double discount = roundTo(gross - roundTo(line.sum, 2), 2);
    // Rounding can leave nothing to take off, or a negative amount; the line then goes at its own
    // price with no discount under it.
    if (discount <= 0)
        return {line.price, 0};
    return {before, discount};
}

int FiscalPrintHeader(MercuryDriver& d, int line) {
    const auto fourLines = [&] {
        // `line` is advanced through the reference: from 0 the stored lines go to 0..3 and 4 is
        // returned.
        for (int n = 1; n <= 4; ++n)
            d.storedHeaderLine(n, 0, 0, line++);
        return line;
    };
    if (d.protocolKind() != 7 || d.firmwareVersion() < 768)
        return fourLines();
    bool any = false;
    // The call stands before `|| any` so that each of the four settings is read, even after one
    // was found on.
    for (int n = 16; n <= 19; ++n)
        any = d.storedSetting(n) || any;
    if (!any)
        return fourLines();
    // Setting 16 is paired with 20, 17 with 21 and so on. The first pair with the lower one on and
    // the upper one off prints the stored header; if no pair is like that, nothing is printed and
    // `line` comes back unchanged.
    for (int i = 1; i <= 4; ++i) {
        if (d.storedSetting(15 + i) && !d.storedSetting(19 + i)) {
            // The register prints the header it keeps; it takes no line of ours.
            d.printStoredHeader();
            return line;
        }
    }
    return line;
}

ReceiptOutcome PrintChekMercury(MercuryDriver& d, const SaleForReceipt& sale, double cash, const ReceiptSettings& s,
                                bool openDrawer) {
    // Nothing was tried: the outcome is not printed and has no error text.
    if (!d.active() || sale.lines.empty())
        return {};
    try {
        // Kept in a try of its own: if the register refuses to begin, there is no receipt to
        // abort.
        d.beginReceipt(1);
    } catch (const FiscalError& e) {
        return {false, e.text()};
    }
    try {
        int line = FiscalPrintHeader(d, 0);
        // Number and date share one print line, as do serial number and taxpayer, at columns 0 and
        // 31. The block takes lines `line` to `line + 3`, hence the step of 4 after it.
        d.receiptNumberField(0, 0, line);
        d.dateTimeField(0, 31, line);
        d.cashierField(0, 0, line + 1);
        d.serialNumberField(0, 0, line + 2);
        d.taxpayerField(0, 31, line + 2);
        d.operationField(2, 0, 0, line + 3);
        line += 4;
        for (const ReceiptLine& l : sale.lines) {
            const LinePricing p = receiptPricing(l, sale.discountPercent);
            const int department = receiptDepartment(l, s);
            // The tax group follows the goods' own department, not the printed one, so a forced
            // department does not change the group.
            const int group = GetNalGroupIndex(l.department, s);
            const ScaledQuantity q = ScaleQuantity(l.quantity);
            d.textLine(l.name, 0, 0, line++);
            d.item({0, p.price, department, l.goodsCode, q.value, q.decimals, group, l.unit, line++});
            if (p.discount != 0)
                d.item({2, -p.discount, department, l.goodsCode, 0, 0, group, QString(), line++});
        }
        d.subtotal(line++);
        d.payment(cash, line++);
        // Change is asked for only when the tendered cash differs from the total of the sale.
        if (!sameMoney(cash, sale.total))
            d.change(line++);
        if (s.printTaxTotals)
            for (int g = 1; g <= 4; ++g)
                if (s.nalGroups[g - 1] > 0)
                    d.taxTotal(g, line++);
        d.endReceipt();
    } catch (const FiscalError& e) {
        try {
            d.abortReceipt();
        } catch (const FiscalError&) {
            // The register did not take the abort either; the first refusal is what the user hears of.
        }
        return {false, e.text()};
    }
    // The receipt is already closed here, so a drawer that refuses still gives printed = true,
    // with the drawer's error text beside it.
    if (openDrawer) {
        try {
            d.openDrawer();
        } catch (const FiscalError& e) {
            return {true, e.text()};
        }
    }
    return {true, {}};
}

ReceiptOutcome PrintChekAtol(AtolDriver& d, const SaleForReceipt& sale, double cash, const QString& password,
                             const ReceiptSettings& s, bool openDrawer) {
    if (d.serialNumber().isEmpty() || sale.lines.empty())
        return {};
    bool ok = true;
    // A receipt left open on the register has to be cancelled first; if that fails, no new one is
    // opened.
    if (d.receiptOpen() != 0)
        ok = d.cancelReceipt() == 0;
    if (ok) {
        // On this surface values are set as properties first and the operation then uses them, so
        // setters must come before their call.
        d.setPassword(password);
        d.setMode(1);
        ok = d.enterMode() == 0;
    }
    if (ok) {
        d.setCheckType(1);
        ok = d.openReceipt() == 0;
    }
    for (auto it = sale.lines.begin(); ok && it != sale.lines.end(); ++it) {
        const LinePricing p = receiptPricing(*it, sale.discountPercent);
        d.setName(it->name);
        d.setPrice(p.price);
        d.setQuantity(it->quantity);
        d.setDepartment(receiptDepartment(*it, s));
        d.setAdvancedRegistration(true);
        ok = d.registerSale() == 0;
        // The discount follows the registration of its line, and only if that registration
        // succeeded.
        if (ok && p.discount != 0) {
            d.setSumm(p.discount);
            d.setDestination(1);
            ok = d.lineDiscount() == 0;
        }
    }
    if (ok) {
        // Replaces the sum that the last line discount may have left in the same property.
        d.setSumm(cash);
        d.setTypeClose(0);
        // Different cash closes the receipt in one operation with change; equal cash takes two,
        // payment and then closing.
        if (!sameMoney(cash, sale.total)) {
            ok = d.closeReceiptWithChange() == 0;
        } else {
            ok = d.exactPayment() == 0;
            if (ok)
                ok = d.closeReceipt() == 0;
        }
    }
    if (!ok)
        d.cancelReceipt();
    if (d.checkAfterReceipt() != 0)
        d.cancelReceipt();
    if (openDrawer)
        d.openDrawer();
    return {ok, ok ? QString() : QStringLiteral("Ошибка при формировании чека!")};
}

} // namespace lv::fiscal
