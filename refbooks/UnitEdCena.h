#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lv::ui {
class DataGrid;
class DateEdit;
} // namespace lv::ui

namespace lv::refbooks {

// "Установка цены": the price history of one goods item for one price type
// at a time. A price is set for a day (a second price of the same day
// replaces the first), deleted, and the price types are added and renamed
// here. Modal, opened from the goods card and the product card.
class TfrmSetCena : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetCena(QWidget* parent = nullptr);

    void SetTovar(int goodsId);
    void LoadTypeCena();
    void LoadCenaInTabl();

    void btnSetCenaClick();
    void btndelCenaClick();
    void btnEditTCClick();
    void btnNewTCClick();

    // The ID of the chosen price type, 0 when there is none.
    int typeId() const;

    QComboBox* cbTypeCen;
    QLineEdit* leCena;
    ui::DateEdit* dtpDateCena;
    ui::DataGrid* DBGridSpr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void editType(int id);
    void copyRow();

    int m_goodsId = 0;
};

} // namespace lv::refbooks
