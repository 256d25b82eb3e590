#pragma once

#include "core/documents/SaleRecord.h"
#include "documents/DocWindow.h"
#include "documents/SalePrint.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace lv::ui {
class SelectionEdit;
class SplitButton;
} // namespace lv::ui

namespace lv::documents {

class PaymentBox;
class PriceSettings;

// "Реализация ТМЦ": goods and produced items sold to a buyer from a warehouse
// (produced items from the finished-goods warehouse). Besides the common
// document window: the price settings, a discount card (of the main or the
// shared discount database), the payment at a cash desk, the produced items
// ("Продукция", or their barcode), the filling from a reserve, an invoice or
// a production order, the extra parameters of the waybill and the tax
// invoice, and eight printed forms.
class TfrmDocRealTMC : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocRealTMC(QWidget* parent = nullptr);

    SaleRecord& sale() { return static_cast<SaleRecord&>(record()); }
    const SaleRecord& sale() const { return static_cast<const SaleRecord&>(record()); }

    // The dispatcher's fill of a new sale from a base document (5 reserve,
    // 11 invoice, 12 production order).
    void FillFromDocOsn(int kind, int id);

    // "Добавить дисконтную карту" (Insert in the card field).
    void btnDKClick();
    // The base-document items: "Резерв ТМЦ", "Счет", "Заказ на ПРОИЗВОДСТВО".
    void btnSelReservClick();
    void N_SchetClick();
    void N_SakProClick();
    void btnDelDocOsnClick();
    // "Дополнительные параметры".
    void btnDopParamClick();
    // One of the eight printed forms.
    void print(SaleForm form);

    ui::SelectionEdit* leDK() const { return m_leDK; }
    QLabel* stSumSkidka() const { return m_stSumSkidka; }
    QLabel* infoDocOsn() const { return m_infoDocOsn; }
    ui::SplitButton* btnLoadDocOSN() const { return m_btnLoadDocOSN; }
    PaymentBox* payment() const { return m_payment; }
    PriceSettings* prices() const { return m_prices; }

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    bool lineTakesOtherGoods(int key) const override;
    void showHeader() override;
    QString readHeader() override;
    bool editableField(const QString& field) const override;
    void selectionContext(refbooks::TSelContext& context) const override;
    void showTotals(const LineTotals& totals) override;
    void setKindReadOnly(bool readOnly) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leDKChange(int tag, const QString& text);
    void dropCard();
    void chooseBase(int listKind, int mode, const QString& question);
    void showBase();

    PriceSettings* m_prices = nullptr;
    PaymentBox* m_payment = nullptr;
    ui::SelectionEdit* m_leDK = nullptr;
    QLabel* m_stSumSkidka = nullptr;
    ui::SplitButton* m_btnLoadDocOSN = nullptr;
    QLabel* m_infoDocOsn = nullptr;
    QToolButton* m_btnDelDocOsn = nullptr;
    QPushButton* m_btnDopParam = nullptr;
    bool m_showingHeader = false;
};

} // namespace lv::documents
