#pragma once

#include "core/production/LineParams.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace lv::ui {
class CellEditor;
class DataGrid;
} // namespace lv::ui

namespace lv::production {

// "Параметры изделия": one production-order line's values of its product's
// variables, its materials and substitutions, its price type, name and
// barcode. Values, choices, materials and substitutions are written at
// once; the summary and the price type with "Применить". While changes that
// need a new calculation are pending, only "Применить" leaves the dialog;
// the caller then calculates the line.
class TfrmParamProd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParamProd(QWidget* parent = nullptr);
    ~TfrmParamProd() override;

    // Asked before every write (a posted order is unposted first): "" to go
    // on, else the refusal to show (a blank one shows nothing).
    using BeforeChange = std::function<QString()>;
    void setBeforeChange(BeforeChange f) { m_beforeChange = std::move(f); }
    // Calculates the line (on entering "Материалы" with changes pending).
    using Calculate = std::function<void(int lineId)>;
    void setCalculate(Calculate f) { m_calculate = std::move(f); }
    // Sets a barcode or a name through the order ("" done, else the refusal);
    // without one they are written straight.
    using LineText = std::function<QString(int lineId, const QString& text)>;
    void setBarcodeWriter(LineText f) { m_setBarcode = std::move(f); }
    void setNameWriter(LineText f) { m_setName = std::move(f); }

    void LoadLine(int lineId);
    bool isChanged() const { return m_changed; }
    int priceType() const { return m_priceType; }
    QString priceTypeName() const;

    QTabWidget* pcParProd = nullptr;
    ui::DataGrid* TabT1 = nullptr;
    ui::DataGrid* TabT2 = nullptr;
    ui::DataGrid* tabMat = nullptr;
    ui::DataGrid* tabTZ = nullptr;
    QComboBox* cSelectBB = nullptr;
    QLabel* stTypeCena = nullptr;
    QToolButton* btnSelTC = nullptr;
    QPushButton* btnNameProd = nullptr;
    QPushButton* btnShtrich = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;

    void SetChanged(bool changed);
    void pcParProdChange();
    void TabT1DblClick();
    void TabT2DblClick();
    void tabMatDblClick();
    void tabTZDblClick();
    void btnAddClick();
    void btnDelClick();
    void btnSelTCClick();
    void btnNameProdClick();
    void btnShtrichClick();
    void btnOkClick();

    static const QString kManualComposition;
    static const QString kAskDeleteMaterial;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    bool mayChange();
    void refreshAll();
    int pickGoods();
    void commitChoice();

    std::unique_ptr<LineParams> m_line;
    ui::CellEditor* m_valueEditor = nullptr;
    ui::CellEditor* m_matEditor = nullptr;
    BeforeChange m_beforeChange;
    Calculate m_calculate;
    LineText m_setBarcode;
    LineText m_setName;
    bool m_changed = false;
    int m_priceType = 0;
    int m_choiceParam = 0;
    int m_choiceRow = -1;
};

} // namespace lv::production
