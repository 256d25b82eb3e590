/*
 * Hands payment orders to a record that stores the copy; any other kind ends in a message and 0,
 * before any database access.
 */
#include "core/documents/DocCopy.h"

#include "core/documents/PaymentOrderRecord.h"
#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"

namespace lv {

int CopyDocument(int kind, int documentID, db::Connection& c) {
    if (kind == kind::PP)
        return CopyPaymentOrder(documentID, c);
    ShowMessage(QStringLiteral("Пока не реализовано..."));
    return 0;
}

int CopyPaymentOrder(int documentID, db::Connection& c) {
    PaymentOrderRecord copy(c);
    return copy.saveCopyOf(documentID);
}

} // namespace lv
