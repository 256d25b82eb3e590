#pragma once

#include "refbooks/ElementEditor.h"

class QLineEdit;

namespace lv::refbooks {

// "Касса": one cash desk (tKassa). After a save the list it was opened from
// is refreshed and the window stays open on the saved desk.
class TfrmEditKassa : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditKassa(QWidget* parent = nullptr);

    void LoadKassa(int id) { LoadElement(id); }

    QLineEdit* leNum;
    QLineEdit* leName;
    QLineEdit* leKoment;
};

} // namespace lv::refbooks
