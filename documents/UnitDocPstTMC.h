#pragma once

#include "core/documents/ReceiptRecord.h"
#include "documents/DocWindow.h"
#include "documents/PriceSettings.h"
#include "documents/ReceiptPrint.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lv::documents {

class PaymentBox;

// "Поступление ТМЦ": goods bought from a supplier arriving in one warehouse
// at purchase prices, into the receipt's own batch. Besides the common
// document window: the supplier's number and date, the payment from a cash
// desk, the price settings ("Цены"), the planned sale prices and the prices
// stored in the price list, and its printed forms.
class TfrmDocPostTMC : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocPostTMC(QWidget* parent = nullptr);

    ReceiptRecord& receipt() { return static_cast<ReceiptRecord&>(record()); }

    // "Цены": price type and VAT of the document.
    void btnCenaDocClick();
    // "Установка цены реализации": the planned sale prices.
    void btnCenaRealClick();
    // "Установка цены поступления": the purchase prices into the price list.
    void btnSetCenaPostClick();
    void cbOplataClick();
    // The cash desk of the payment (double-click on its label, or its button).
    void stKassaDblClick();
    // The print items: "Поступление" and "Наценка".
    void N_PRN_F1Click();
    void N_PRN_F2Click();

    QLineEdit* leVhNum() const { return m_leVhNum; }
    QLineEdit* leVhDate() const { return m_leVhDate; }
    PaymentBox* payment() const { return m_payment; }
    QLabel* labTypeCen() const { return m_prices->labTypeCen(); }
    QLabel* labNDS() const { return m_prices->labNDS(); }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    QString readHeader() override;
    bool editableField(const QString& field) const override;
    void selectionContext(refbooks::TSelContext& context) const override;
    void selectionColumns(QStringList& columns, QStringList& expressions) const override;
    void setKindReadOnly(bool readOnly) override;

private:
    void print(ReceiptForm form);

    QLineEdit* m_leVhNum;
    QLineEdit* m_leVhDate;
    QToolButton* m_btnVhDate;
    PaymentBox* m_payment;
    PriceSettings* m_prices;
    QToolButton* m_btnSetCenaPost;
    QToolButton* m_btnCenaReal;
};

} // namespace lv::documents
