#pragma once

#include "core/documents/ReturnToSupplierRecord.h"
#include "documents/DocWindow.h"

class QLabel;
class QPushButton;

namespace lv::documents {

class PaymentBox;
class PriceSettings;

// "Возврат поставщику": goods given back to their supplier from one
// warehouse, priced like a receipt. Besides the common document window: the
// receipt the goods came with ("Основание", which can fill the return), the
// price type and VAT ("Цены"), the money the supplier pays back through a
// cash desk, and the waybill.
class TfrmDocVzrPost : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocVzrPost(QWidget* parent = nullptr);

    ReturnToSupplierRecord& vzr() { return static_cast<ReturnToSupplierRecord&>(record()); }

    // "Основание": picks one of the last week's receipts and offers to fill
    // the return from it.
    void btnDocOsnClick();
    void btnCenaDocClick();
    // "Накладная".
    void N_NakladVozvratClick();

    QLabel* infoDocOsn() const { return m_infoDocOsn; }
    QPushButton* btnDocOsn() const { return m_btnDocOsn; }
    PaymentBox* payment() const { return m_payment; }
    QLabel* labTypeCen() const;
    QLabel* labNDS() const;

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    QString readHeader() override;
    bool editableField(const QString& field) const override;
    void setKindReadOnly(bool readOnly) override;

private:
    QPushButton* m_btnDocOsn;
    QLabel* m_infoDocOsn;
    PaymentBox* m_payment;
    PriceSettings* m_prices;
    bool m_priceEditable = false;
};

} // namespace lv::documents
