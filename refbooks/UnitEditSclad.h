#pragma once

#include "refbooks/ElementEditor.h"

class QLineEdit;

namespace lv::ui {
class RadioGroup;
}

namespace lv::refbooks {

// "Редактирование склада": one warehouse (tSklad). A new warehouse is
// offered the next code; the tax mode is shown but not changed here (a new
// warehouse gets "ЕНВД"). After a save the list it was opened from is
// refreshed and the window stays open on the saved warehouse.
class TfrmEditSclad : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditSclad(QWidget* parent = nullptr);

    QLineEdit* leKod;
    QLineEdit* leName;
    QLineEdit* leZavSclad;
    ui::RadioGroup* ModeNalog;
    QLineEdit* leKoment;

protected:
    void clearForNew() override;
};

} // namespace lv::refbooks
