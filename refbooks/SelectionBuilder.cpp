/*
 * Collects goods into one selection: an item is looked up, checked against the kind of goods asked
 * for, given a quantity, priced with discount and VAT from the copied context, and written as a
 * buffer row. The rows are tied together by the selection code, which is also what counting,
 * removing and discarding work on. The first row written draws a fresh code, so the code to hand
 * over is the one read after adding.
 */
#include "refbooks/SelectionBuilder.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/services/Numbering.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "core/util/Rounding.h"

namespace lv::refbooks {

// The code drawn here is provisional: it gives counting and discarding something to work on, and
// the first successful add replaces it.
SelectionBuilder::SelectionBuilder(const TSelContext& context, int saleTypeCena, db::Connection& c)
    : m_c(c), m_context(context), m_saleTypeCena(saleTypeCena) {
    m_code = newSelectionCode(m_c);
}

// Clearing m_started makes the next add draw its own code again. The default sale price type is
// kept.
void SelectionBuilder::restart(const TSelContext& context) {
    m_context = context;
    m_code = newSelectionCode(m_c);
    m_started = false;
}

// The code and m_started stay as they are; a later add finds no rows and draws a new code.
void SelectionBuilder::discard() {
    deleteSelection(m_code, m_c);
}

int SelectionBuilder::rowCount() const {
    return selectionRowCount(m_code, m_c);
}

// Only text that fails to parse becomes 1; a parsed number is returned unchanged, whatever its
// sign or size.
double SelectionBuilder::parseQuantity(const QString& text) {
    bool ok = false;
    const double v = parseNumber(text.trimmed(), &ok);
    return ok ? v : 1.0;
}

SelectionBuilder::AddResult SelectionBuilder::add(int goodsId, bool askQuantity) {
    db::Query g(QStringLiteral("SELECT vid_nom, name FROM tTovar WHERE ID=") + QString::number(goodsId), m_c);
    g.exec();
    if (!g.next())
        return AddResult::NotFound;
    const int vidNom = g.toInt("vid_nom");
    const QString name = g.toString("name");
    // VidTov 0 accepts vid_nom up to 1, VidTov 1 accepts exactly 2, and other VidTov values skip
    // the check.
    if ((m_context.VidTov == 0 && vidNom > 1) || (m_context.VidTov == 1 && vidNom != 2)) {
        ShowMessage(QStringLiteral("Недопустимое значение выбора!!"));
        return AddResult::Refused;
    }

    double kolvo = 1;
    if (askQuantity) {
        const auto answer = InputQuery(name, QStringLiteral("Количество:"), QStringLiteral("1"));
        if (!answer)
            return AddResult::Cancelled;
        kolvo = parseQuantity(*answer);
    }

    const QDateTime moment = m_context.DateCena.isValid() ? m_context.DateCena : QDateTime::currentDateTime();
    // Both stay null when no price type is set or no positive price is found; `sum` then stays 0,
    // and so does the VAT amount.
    QVariant cena, summa;
    double sum = 0;
    if (m_context.IdTypeCena > 0) {
        // The discount factor is rounded, not the price: 12.4 percent gives 0.88, so 200 becomes
        // 176.
        double price = GetPrice(goodsId, m_context.IdTypeCena, moment, m_c);
        // Goods marked "no discount" keep their price, whichever picker adds them.
        if (m_context.ProcentSk != 0 && IsDiscountAllowed(goodsId, m_c))
            price *= roundTo(1 - m_context.ProcentSk / 100, 2);
        if (price > 0) {
            sum = roundTo(price * kolvo, 2);
            cena = price;
            summa = sum;
        }
    }

    double ndsStavka = 0, ndsSumma = 0;
    if (m_context.UseNds == 1) {
        const double rate = GetNDSStavka(goodsId, m_c);
        if (rate > 0) {
            ndsStavka = rate;
            // With a sum of 120 and a rate of 20, VAT inside the sum is 120 * 20 / 120 = 20, and
            // VAT on top is 24.
            ndsSumma = m_context.NdsInSumma != 0 ? roundTo(sum * rate / (rate + 100), 2) : roundTo(sum * rate / 100, 2);
        }
    }

    // Opened after the quantity prompt, so no transaction is held while the user is typing.
    db::Transaction tr(m_c);
    // The first row of a selection takes a fresh code inside the transaction
    // that writes it, so that no other workstation can take the same code.
    int count = m_started ? rowCount() : 0;
    // The count is also 0 when earlier rows were removed, so the code can change in the middle of
    // a choice.
    if (count == 0) {
        m_code = newSelectionCode(m_c);
        m_started = true;
    }

    // The extra value depends on the asking window: the planned sale price for a receipt, the next
    // position for a product composition (3 after two rows), null otherwise.
    QVariant dop;
    if (m_context.ModeDop == seldop::Receipt)
        dop = GetPrice(goodsId, m_saleTypeCena, moment, m_c);
    else if (m_context.ModeDop == seldop::ProductComposition)
        dop = static_cast<double>(count + 1);

    SelectedRow row;
    row.id_element = goodsId;
    row.kolvo = kolvo;
    row.cena = cena;
    row.summa = summa;
    row.ndsStavka = ndsStavka;
    row.ndsSumma = ndsSumma;
    row.vid_tov = m_context.VidTov;
    row.DopFields = dop;
    addSelectionRow(m_code, row, m_c);
    tr.commit();
    return AddResult::Added;
}

void SelectionBuilder::removeRow(int rowId) {
    deleteSelectionRow(m_code, rowId, m_c);
}

} // namespace lv::refbooks
