#pragma once

#include "refbooks/ElementEditor.h"

class QCheckBox;
class QLineEdit;

namespace lv::refbooks {

// "Тип цены": a price type (tTypeCena), modal, opened from the price
// window. A new type is captioned "Тип цены: НОВЫЙ" and can be saved at
// once; an existing one only after a change. "Сохранить" closes with OK.
class TfrmEdTC : public TfrmElementDialog {
    Q_OBJECT
public:
    explicit TfrmEdTC(QWidget* parent = nullptr);

    QLineEdit* leName;
    QCheckBox* cbNDSinCena;

protected:
    void modifiedChanged() override;
};

} // namespace lv::refbooks
