#pragma once

#include "core/documents/PaymentOrderRecord.h"
#include "documents/MoneyDocWindow.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace lv::documents {

// "Платежное поручение": the bank form with which the firm tells its bank to
// pay a counterparty. Besides the money document: the payee's account, the
// firm's own account, the payment method, the VAT line of the purpose, the
// form's coded fields, the bank dates and budget fields ("Дополнительно"),
// a single signature, and the printed form, once the order is saved.
class TfrmDocPP : public TfrmMoneyDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocPP(QWidget* parent = nullptr);

    PaymentOrderRecord& order() { return static_cast<PaymentOrderRecord&>(record()); }
    const PaymentOrderRecord& order() const { return static_cast<const PaymentOrderRecord&>(record()); }

    // The payee's account from the payee's accounts.
    void btnAddRSClick();
    // The VAT rate changed: the purpose's VAT line follows.
    void cbNDSChange();
    // "Дополнительно": the bank dates and budget fields.
    void SpeedButton2Click();
    void btnPrintClick();

    QLineEdit* leRS_KA() const { return m_leRS_KA; }
    QToolButton* btnAddRS() const { return m_btnAddRS; }
    QLabel* stSchetFirma() const { return m_stSchetFirma; }
    QLabel* stRekvKA() const { return m_stRekvKA; }
    QComboBox* cbVidPlat() const { return m_cbVidPlat; }
    QComboBox* cbNDS() const { return m_cbNDS; }
    QPlainTextEdit* MemoNasnPlat() const { return m_memo; }
    QCheckBox* cbNoPodpis() const { return m_cbNoPodpis; }
    QPushButton* SpeedButton2() const { return m_btnExtra; }
    // le_18 ... le_23.
    QLineEdit* codeField(int code) const { return m_codes[code - 18]; }

protected:
    void showHeader() override;
    QString readHeader() override;

private:
    void leKAChange();
    void showAccounts();
    void edited();

    QLineEdit* m_leRS_KA;
    QToolButton* m_btnAddRS;
    QLabel* m_stSchetFirma;
    QLabel* m_stRekvKA;
    QComboBox* m_cbVidPlat;
    QComboBox* m_cbNDS;
    std::array<QLineEdit*, 6> m_codes{};
    QPlainTextEdit* m_memo;
    QCheckBox* m_cbNoPodpis;
    QPushButton* m_btnExtra;
    bool m_showing = false;
};

} // namespace lv::documents
