#pragma once

#include "reports/RepDDSLogic.h"
#include "reports/ReportWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace lv::ui {
class CheckList;
}

namespace lv::reports {

// "Взаиморасчеты с контрагентами": what the counterparties' debts grew and
// shrank by in a period, through the cash desks, the bank and the goods
// documents, with their balances at the start and the end.
class TfrmRepDDS : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmRepDDS(QWidget* parent = nullptr);

    // The choices as the controls hold them.
    RepDDSOptions options() const;
    // The balances of the last run.
    const DdsBalances& lastBalances() const { return m_balances; }

    SelectionEdit* leKA;
    SelectionEdit* leUser;
    SelectionEdit* leProject;
    ui::CheckList* cbVidDvig;
    SelectionEdit* edtKassa;
    QCheckBox* cbGroupKassa;
    QCheckBox* cbDocDvig;
    QCheckBox* cbDate;
    QCheckBox* cbSvertkaKA;
    ui::CheckList* cbListDoc;
    QPushButton* btnMakeRep;
    QPushButton* btnClose;

    void btnMakeRepClick();

private:
    // The cash-desk controls belong to "Касса" ticked alone.
    void updateKassa();

    DdsBalances m_balances;
};

} // namespace lv::reports
