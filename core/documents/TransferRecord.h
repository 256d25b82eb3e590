#pragma once

#include "core/documents/DocumentRecord.h"

namespace lv {

// A goods transfer (kind 2) without a screen: goods and quantities moving
// from a source warehouse (id_sklad_Out) to a receiving one (id_sklad_In).
// A service has no stock to move: it is never a transfer line, however it
// is picked.
class TransferRecord : public DocumentRecord {
public:
    explicit TransferRecord(db::Connection& c = db::current());

    // Appends one goods item with quantity 1. "" when added, else the refusal.
    QString addGoods(int goods) override;
    // Puts other goods on a line; its quantity starts again at 1.
    QString replaceGoods(int key, int goods) override;
    // The quantity typed on a line ("kolvo"), stored as typed (0 included); a
    // negative quantity is refused, as it would move stock backwards unchecked.
    QString editLine(int key, const QString& field, double value) override;
    // Drops the services from the rows of a multiple choice (selection
    // `code`); the message to show when there were any, else "".
    QString dropServices(int code);

    static const QString kServiceRefused;
    static const QString kNegativeQuantity;

protected:
    // A line whose goods became a service since it was entered cannot be
    // saved: its posting could never succeed.
    QString validateKind() const override;
    // A service is never moved between warehouses.
    QString goodsRefusal(int goods) const override;
};

} // namespace lv
