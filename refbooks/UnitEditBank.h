#pragma once

#include "refbooks/ElementEditor.h"

class QLineEdit;

namespace lv::refbooks {

// "Банк": one bank (tBank). A BIK of ten characters or more, or a
// correspondent account of 21 or more, turns red and hides "Сохранить"
// until it is shortened. After a save the list it was opened from is
// refreshed and the window stays open on the saved bank.
class TfrmEditBank : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditBank(QWidget* parent = nullptr);

    QLineEdit* leName;
    QLineEdit* leBIK;
    QLineEdit* leKorSchet;
    QLineEdit* leAdres;

private:
    void updateSaveButton();
    bool m_bikTooLong = false;
    bool m_korTooLong = false;
};

} // namespace lv::refbooks
