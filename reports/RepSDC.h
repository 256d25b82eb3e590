#pragma once

#include "reports/RepSDCLogic.h"
#include "reports/ReportWindow.h"

class QPushButton;

namespace lv::reports {

// "Отчет по скидкам": the posted sales of a period that carried a discount,
// or every posted sale made with one discount card, optionally for one buyer.
class TfrmRepSDC : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmRepSDC(QWidget* parent = nullptr);

    RepSDCOptions options() const;

    SelectionEdit* leDC;
    SelectionEdit* leKA;
    QPushButton* btnSave;
    QPushButton* btnClose;

    void btnSaveClick();
};

} // namespace lv::reports
