#pragma once

#include "reports/RepUSLLogic.h"
#include "reports/ReportWindow.h"

class QComboBox;
class QPushButton;

namespace lv::reports {

// "Отчет по услугам": the services rendered in a period, per service and
// price, for a counterparty, a project, a service or group, sales or
// production.
class TfrmRepUSL : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmRepUSL(QWidget* parent = nullptr);

    RepUSLOptions options() const;

    SelectionEdit* leKA;
    SelectionEdit* leTovar;
    SelectionEdit* leProect;
    QComboBox* cbTypeRep;
    QPushButton* btnSave;
    QPushButton* btnClose;

    void btnSaveClick();
};

} // namespace lv::reports
