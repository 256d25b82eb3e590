#pragma once

#include "reports/PriceListLogic.h"
#include "reports/ReportWindow.h"

class QCheckBox;
class QDateTimeEdit;
class QPushButton;

namespace lv::ui {
class SplitButton;
}

namespace lv::reports {

// "Печать прайс листа": the goods with their prices of one type on a date,
// under their groups, in one of three printed forms; the print button
// repeats the form printed last, also after a restart.
class TfrmPriceList : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmPriceList(QWidget* parent = nullptr);

    // The choices as the controls hold them.
    PriceListOptions options() const;

    // The form the print button prints (0, 1, 2), and its hint.
    void SetModeButPRN(int mode);
    int modeButPRN() const;

    // The price list of the current form.
    void btnMakeRepClick();

    QDateTimeEdit* dtCenPrint;
    SelectionEdit* leTovar;
    SelectionEdit* leTC;
    QCheckBox* cbEstNaSclad;
    QCheckBox* cbEnToPrice;
    QCheckBox* cbNoPrintKOP;
    ui::SplitButton* btnLoadPRN;
    QPushButton* btnCancel;

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace lv::reports
