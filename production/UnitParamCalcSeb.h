#pragma once

#include "core/documents/CostOrder.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

namespace lv::production {

// "Параметры расчета себестоимости": costs a product from its card by the
// production calculation of a costing order of one line (quantity 1): the
// price type of the materials, the product's parameters, the calculation
// ("Выполнить расчет": the first press calculates, the next one ends with
// OK; after a calculation that failed it calculates again), the costing card.
// The costing order goes with the window, however it ends.
class TfrmParamCalcSebest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParamCalcSebest(QWidget* parent = nullptr);
    ~TfrmParamCalcSebest() override;

    // Set by the caller before CreateTempOrder.
    void setProduct(int goodsId, const QString& name);
    void setPriceType(int id, const QString& name);
    int priceType() const;

    // Makes the costing order; on failure says so, and the window then can
    // only be left without a cost.
    void CreateTempOrder();
    // The costed price of the line; 0 without one. Read after an OK.
    double GetCalcPrice() const;
    // Removes the costing order with all its rows (also run when the window
    // is destroyed).
    void DeleteTempOrder();

    const CostOrder& costOrder() const { return m_order; }
    bool calculationNeeded() const { return m_calcNeeded; }

    QLabel* stTypeCena;
    QToolButton* btnSelTC;
    QPushButton* btnProperty;
    QPushButton* btnSelect;
    QPushButton* btnPrint;

    void btnSelTCClick();
    void btnPropertyClick();
    void btnSelectClick();
    void btnPrintClick();

protected:
    void done(int result) override;

private:
    // Runs the calculation of the line; only a run that costed it lets the
    // window end with OK.
    void calculate();
    void calculated();
    void needCalculation();

    CostOrder m_order;
    int m_product = 0;
    QString m_productName;
    bool m_calcNeeded = true;
};

} // namespace lv::production
