#pragma once

#include "production/VarGroupDialog.h"

namespace lv::production {

// "Переменные простого типа": the simple variables of a group, each with a
// description and the letter formulas use; a production-order line gives
// each one a number.
class TfrmEditPerAA : public VarGroupDialog {
    Q_OBJECT
public:
    explicit TfrmEditPerAA(QWidget* parent = nullptr);

    void LoadPeremA();
    void RefReshTabAA();
    void btnAddClick();
    void btnDelClick();

    ui::DataGrid* TabPAA;

protected:
    void loadGrids() override { LoadPeremA(); }
};

} // namespace lv::production
