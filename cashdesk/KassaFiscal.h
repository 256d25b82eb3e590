#pragma once

#include "cashdesk/fiscal/TillCards.h"

#include <QObject>

class QTimer;

namespace lv::cashdesk {

class TfrmKassa;

// The till window's fiscal register and discount cards: the shift button,
// the register's state in the status bar and on the payment button's box,
// the connection at show, the card reader on the serial port, the card
// field and its buttons, and the purchase-level reminder after a save.
class KassaFiscal : public QObject {
    Q_OBJECT
public:
    KassaFiscal(TfrmKassa& till, QTimer* scanTimer);

    // The window was shown: the register connects when it is set to.
    void shown();
    // A record of the card reader (the card button is down).
    void cardRecord(const QString& record);
    // A sale was saved: the reminder when the card's holder reached the next level.
    void saved();

    void btnDCardClick(bool down);
    void btnSearchDCClick();
    void btnDelDCClick();

private:
    TfrmKassa& m_till;
    QTimer* m_scanTimer;
    fiscal::TillCards m_cards;
};

} // namespace lv::cashdesk
