#pragma once

#include "documents/MoneyDocWindow.h"

class QGroupBox;
class QRadioButton;

namespace lv::documents {

// "Кассовый ордер": money taken in at a cash desk from a counterparty
// (incoming order) or paid out to it (outgoing order). Besides the money
// document: the cash desk, the direction, whom the money is received from
// or paid to, the basis, the attachment, the recipient's identity document,
// and the printed incoming or outgoing cash order.
class TfrmDocKasOrd : public TfrmMoneyDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocKasOrd(QWidget* parent = nullptr);

    // The direction chosen: the labels and the recipient's document follow.
    void TypeKOClick();
    // The print button: the incoming or the outgoing order of the saved document.
    void btnPrintClick();

    QGroupBox* TypeKO() const { return m_typeKO; }
    QRadioButton* rbIncoming() const { return m_incoming; }
    QRadioButton* rbOutgoing() const { return m_outgoing; }
    QLineEdit* leIstPol() const { return m_leIstPol; }
    QLineEdit* leOsn() const { return m_leOsn; }
    QLineEdit* lePril() const { return m_lePril; }
    QLineEdit* leDocPol() const { return m_leDocPol; }

protected:
    void showHeader() override;
    QString readHeader() override;

private:
    void showDirection();

    QGroupBox* m_typeKO;
    QRadioButton* m_incoming;
    QRadioButton* m_outgoing;
    QLineEdit* m_leIstPol;
    QLineEdit* m_leOsn;
    QLineEdit* m_lePril;
    QLineEdit* m_leDocPol;
    bool m_kassaChecked = false;
};

} // namespace lv::documents
