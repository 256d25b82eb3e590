#pragma once

#include "core/db/Database.h"
#include "refbooks/SprSelect.h"

#include <QString>

namespace lv::refbooks {

// The chosen rows of one multiple choice of goods: draws the selection code,
// prices each added item from the selection context and writes it into
// tTmpSELECT. Shared by the two-pane book and the modal picker.
class SelectionBuilder {
public:
    // Copies the context; `saleTypeCena` is the user's default sale price
    // type, written as the planned sale price for a receipt.
    SelectionBuilder(const TSelContext& context, int saleTypeCena, db::Connection& c = db::current());

    // Starts a new selection: a fresh code and an empty list. The rows of the
    // previous code stay in the table (the asking window may still take them).
    void restart(const TSelContext& context);
    // Forgets the unfinished selection: its rows are deleted.
    void discard();

    int code() const { return m_code; }
    const TSelContext& context() const { return m_context; }
    // Rows of this selection now in the table.
    int rowCount() const;

    enum class AddResult { Added, Refused, Cancelled, NotFound };
    // Adds one goods item. `askQuantity`: the user is asked (title the goods'
    // name, "Количество:", "1" preset); Cancel adds nothing. A product where
    // goods are asked for, or the reverse, is refused with "Недопустимое
    // значение выбора!!".
    AddResult add(int goodsId, bool askQuantity);

    // Removes one row of the selection ("Удалить строку из подбора").
    void removeRow(int rowId);

    // Quantity typed by the user: either decimal separator; 1 when it is no number.
    static double parseQuantity(const QString& text);

private:
    db::Connection& m_c;
    TSelContext m_context;
    int m_saleTypeCena;
    int m_code = 0;
    bool m_started = false; // a row was written under the code
};

} // namespace lv::refbooks
