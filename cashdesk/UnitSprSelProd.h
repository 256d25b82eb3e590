#pragma once

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lv::ui {
class DataGrid;
class DateEdit;
} // namespace lv::ui

namespace lv::cashdesk {

// "Выбор изделия...": the lines of the production orders from the start of
// the day seven days before the sale's day up to the sale's moment, for a
// made item sold at the till. Returns the chosen production-order line.
class TfrmSprSelProd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSprSelProd(QWidget* parent = nullptr);

    // The right date bound (the sale's moment); the left is the start of the
    // day 7 days before its day.
    void setDateMax(const QDateTime& dt);
    int selectedId() const { return m_selected; }

    ui::DataGrid* grid() const { return m_grid; }
    QLineEdit* findEdit() const { return m_find; }
    ui::DateEdit* dateMinEdit() const { return m_dateMin; }

    void RefreshList();
    void btnSelectClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();

    QComboBox* m_fields;
    QLineEdit* m_find;
    ui::DateEdit* m_dateMin;
    QPushButton* m_btnSelect;
    ui::DataGrid* m_grid;
    QDateTime m_dateMax = QDateTime::currentDateTime();
    int m_selected = 0;
};

} // namespace lv::cashdesk
