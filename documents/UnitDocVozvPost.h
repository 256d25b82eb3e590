#pragma once

#include "core/documents/ReturnToSupplierRecord.h"
#include "documents/DocWindow.h"
#include "documents/PricedParts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lv::documents {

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
    void cbOplataClick();
    void stKassaDblClick();
    // "Накладная".
    void N_NakladVozvratClick();

    QLabel* infoDocOsn() const { return m_infoDocOsn; }
    QPushButton* btnDocOsn() const { return m_btnDocOsn; }
    QCheckBox* cbOplata() const { return m_payment->cbOplata(); }
    QLineEdit* sOpl() const { return m_payment->sOpl(); }
    QLabel* stKassa() const { return m_payment->stKassa(); }
    QLabel* labTypeCen() const { return m_prices->labTypeCen(); }
    QLabel* labNDS() const { return m_prices->labNDS(); }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    QString readHeader() override;
    bool editableField(const QString& field) const override;

private:
    QPushButton* m_btnDocOsn;
    QLabel* m_infoDocOsn;
    PaymentPanel* m_payment;
    PriceSettings* m_prices;
    bool m_priceEditable = false;
};

} // namespace lv::documents
