#pragma once

#include "production/VarGroupDialog.h"

namespace lv::production {

// "Переменные выбора": the choice parameters of a group, the options of the
// current parameter, and its variables with their values under the current
// option. A production-order line picks one option per parameter.
class TfrmEditPerBB : public VarGroupDialog {
    Q_OBJECT
public:
    explicit TfrmEditPerBB(QWidget* parent = nullptr);

    void LoadParamBB();
    void LoadVarSelect();
    void LoadPeremZnach();
    void RefReshTabParBB();
    void RefReshVarSelBB();
    void RefReshPeremBB();
    void btnAddClick();
    void btnDelClick();

    ui::DataGrid* TabParName;
    ui::DataGrid* tabVS;
    ui::DataGrid* tabPerZn;

protected:
    void loadGrids() override;

private:
    int currentParam() const;
    bool hasOptions() const;
};

} // namespace lv::production
