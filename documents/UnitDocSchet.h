#pragma once

#include "core/documents/InvoiceRecord.h"
#include "documents/DocWindow.h"

class QLabel;
class QPushButton;

namespace lv::documents {

class PriceSettings;

// "Счет": the invoice for payment a buyer gets before the goods are paid for
// and shipped. Besides the common document window: made products as lines
// ("Продукция"), the price type and VAT ("Цены"), the production order it
// was filled from, and its printed bill. It is never posted and prints at
// any time, from what the window holds.
class TfrmDocSchet : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocSchet(QWidget* parent = nullptr);

    InvoiceRecord& invoice() { return static_cast<InvoiceRecord&>(record()); }
    const InvoiceRecord& invoice() const { return static_cast<const InvoiceRecord&>(record()); }

    // The dispatcher's second step for a new invoice based on another
    // document: a production order (kind 12) fills it.
    void FillFromBaseDoc(int docKind, int id);
    // "Цены": price type and VAT of the invoice.
    void btnCenaDocClick();
    // "Счет (Ф-1)".
    void N_Schet_F1Click();

    QLabel* labTypeCen() const;
    QLabel* labNDS() const;
    QPushButton* btnCenaDoc() const;
    QLabel* infoDocOsn() const { return m_infoDocOsn; }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    void showHeader() override;
    QString addProduct(int orderLine) override;
    bool lineTakesOtherGoods(int key) const override;
    bool editableField(const QString& field) const override;

private:
    PriceSettings* m_prices;
    QLabel* m_infoDocOsn;
};

} // namespace lv::documents
