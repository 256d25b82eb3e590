#pragma once

#include "core/documents/DocumentRecord.h"

#include <QString>

namespace lv {

// A product disassembly (kind 14) without a screen: made products (lines of
// production orders) taken apart again, each with a quantity. Its lines are
// written straight into tTabDisasPRM, so it is stored before its first line;
// a posted disassembly whose lines change is posted again by its save.
class DisassemblyRecord : public DocumentRecord {
public:
    explicit DisassemblyRecord(db::Connection& c = db::current());

    // A made product (a tPRMDocSakTab row) as a new line of quantity 1.
    QString addProduct(int orderLine) override;
    // Goods are never lines of a disassembly.
    QString addGoods(int goods) override;
    QString replaceGoods(int key, int goods) override;
    // The typed quantity of a line (below 0 refused).
    QString editLine(int key, const QString& field, double value) override;

    static const QString kNoProduct;

protected:
    QString saveLogText(bool created) const override;
};

} // namespace lv
