#pragma once

#include "core/documents/ReturnRecord.h"
#include "documents/DocWindow.h"
#include "documents/PriceSettings.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace lv::documents {

class PaymentBox;

// "Возврат от покупателя": goods and made products a buyer brings back into
// a warehouse, priced by a price type with or without VAT, perhaps with the
// money paid back from a cash desk. It may be filled from a sale, and keeps
// that sale and the sale's date: posting puts the goods back into the
// batches they were sold from. Made-product lines are framed in red on their
// code and keep their product.
class TfrmDocVozwrat : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocVozwrat(QWidget* parent = nullptr);

    ReturnRecord& ret() { return static_cast<ReturnRecord&>(record()); }

    // "Заполнить на основании реализации": a sale from the list, then its
    // lines and header.
    void btnAddDocOsnClick();
    // "Удалить ссылку на документ основание".
    void btnDelDocOsnClick();
    // "Возвратный чек".
    void N_PRN_F1Click();

    QLabel* infoDocOsn() const { return m_infoDocOsn; }
    QLineEdit* leVhDate() const { return m_leVhDate; }
    QLabel* labTypeCen() const { return m_prices->labTypeCen(); }
    QLabel* labNDS() const { return m_prices->labNDS(); }
    PaymentBox* payment() const { return m_payment; }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    QString readHeader() override;
    bool lineTakesOtherGoods(int key) const override;
    bool editableField(const QString& field) const override;
    void setKindReadOnly(bool readOnly) override;

private:
    void leVhDateExit();
    void showBaseSale();

    QToolButton* m_btnAddDocOsn;
    QToolButton* m_btnDelDocOsn;
    QLabel* m_infoDocOsn;
    QLineEdit* m_leVhDate;
    QToolButton* m_btnVhDate;
    PriceSettings* m_prices;
    PaymentBox* m_payment;
};

} // namespace lv::documents
