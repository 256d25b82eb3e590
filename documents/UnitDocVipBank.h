#pragma once

#include "documents/MoneyDocWindow.h"

class QComboBox;

namespace lv::documents {

// "Выписка банка": one line of a bank statement, money received from a
// counterparty or paid to it through the bank. Besides the money document:
// the direction "ПРИХОД" or "РАСХОД".
class TfrmDocVipBank : public TfrmMoneyDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocVipBank(QWidget* parent = nullptr);

    QComboBox* cbTypeDoc() const { return m_cbTypeDoc; }

protected:
    void showHeader() override;
    QString readHeader() override;

private:
    QComboBox* m_cbTypeDoc;
};

} // namespace lv::documents
