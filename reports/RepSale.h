#pragma once

#include "reports/RepSaleLogic.h"
#include "reports/ReportWindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace lv::ui {
class RadioGroup;
}

namespace lv::reports {

// "Отчет по движению ТМЦ": sales, receipts or the goods movement of a period,
// with the filters and layouts of each kind, and the movement chart of one
// goods item.
class TfrmRepSale : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmRepSale(QWidget* parent = nullptr);

    // The choices as the controls hold them.
    RepSaleOptions options() const;

    ui::RadioGroup* cbVidReport;
    SelectionEdit* leSklad;
    SelectionEdit* leKA;
    SelectionEdit* leTovar;
    SelectionEdit* leTC;
    SelectionEdit* lePostavshik;
    QCheckBox* cbShowPrib;
    QCheckBox* cbProect;
    SelectionEdit* stProect;
    QCheckBox* cbSkidka;
    QLabel* LabelDU;
    QComboBox* cbTypeDopUSL;
    QPushButton* btnGraph;
    QPushButton* btnSave;
    QPushButton* btnClose;
    QGroupBox* opts; // the options of the sales and receipts kinds

    void cbVidReportClick();
    void btnSaveClick();
    void btnGraphClick();

private:
    int kind() const;
    void applyExtraRule();
    void cbShowPribClick();
    void cbProectClick();
    void cbSkidkaClick();
};

} // namespace lv::reports
