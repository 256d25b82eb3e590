#pragma once

#include "reports/RepProdLogic.h"
#include "reports/ReportWindow.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace lv::reports {

// "Отчет по производству": what was made in a period (with the cost of its
// materials and services) or the materials it consumed, the made goods sold,
// and the made goods in stock on a date; one page each.
class TfrmRepProd : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmRepProd(QWidget* parent = nullptr);

    // The choices of the active page as the controls hold them.
    RepProdOptions options() const;

    QTabWidget* PageReport;
    // "Производство"
    QDateTimeEdit* DT_Beg_Pro = nullptr;
    QDateTimeEdit* DT_End_Pro = nullptr;
    SelectionEdit* leTC_MatPro;
    SelectionEdit* leProectPro;
    QComboBox* cbTypeRep;
    QCheckBox* cbParPro;
    // "Реализация"
    QDateTimeEdit* DT_Beg_Real = nullptr;
    QDateTimeEdit* DT_End_Real = nullptr;
    SelectionEdit* leKA_Real;
    SelectionEdit* leTC_Mat;
    SelectionEdit* leProect_Real;
    // "Остатки"
    QDateTimeEdit* dtRepOstTMC;
    QComboBox* cbTypeCena;
    SelectionEdit* leSklad;
    QCheckBox* cbDopPar;

    QPushButton* btnMakeRep;
    QPushButton* btnCancel;

    void btnMakeRepClick();
    void cbTypeRepChange();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildProductionPage();
    QWidget* buildSalesPage();
    QWidget* buildStockPage();
};

} // namespace lv::reports
