#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace lv::refbooks {

// "Параметры печатной формы заказа": the three computed columns, the
// choice-variable column and the extra-sum column of a production order's
// printed form F-2 (application parameters 55 to 67). Modal, opened from the
// parameters window. "Сохранить" checks the rounding digits first and writes
// all thirteen parameters together.
class TfrmParPrnDocSakaz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParPrnDocSakaz(QWidget* parent = nullptr);

    void btnSaveClick();
    // "Выбрать переменную".
    void btnSelPeremClick();
    // The chosen choice variable (tPRMNameBB.ID), 0 when none.
    int chosenVariable() const;

    std::array<QLineEdit*, 3> edtAF;     // column captions
    std::array<QLineEdit*, 3> edtAF_TXT; // variables or expressions
    std::array<QLineEdit*, 3> edtT;      // rounding digits
    QLineEdit* edtBF;
    QLabel* stPeremBB;
    QLineEdit* edtSF;
    QLineEdit* edtSF_TXT;
};

} // namespace lv::refbooks
