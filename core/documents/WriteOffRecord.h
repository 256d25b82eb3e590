#pragma once

#include "core/documents/DocumentRecord.h"

#include <QString>

namespace lv {

// A write-off of goods from one warehouse (kind 3) without a screen: goods
// and quantities only, never a service, and lines copied from a transfer.
// The window and the tests share it.
class WriteOffRecord : public DocumentRecord {
public:
    explicit WriteOffRecord(db::Connection& c = db::current());

    // One goods item (or product) as a new line of quantity 1; "" when
    // added, else the refusal (a service is never written off).
    QString addGoods(int goods) override;
    // Puts other goods on a line, keeping its quantity.
    QString replaceGoods(int key, int goods) override;
    // Appends the lines of a transfer (goods and quantities as they stand
    // there), or puts them in place of every line with `replace`; one
    // transaction. Returns how many lines came.
    int fillFromTransfer(int transfer, bool replace);

    static const QString kServiceRefused;

private:
    QString goodsRefusal(int goods) const override;
};

} // namespace lv
