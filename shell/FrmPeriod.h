#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>

#include <utility>

class QComboBox;
namespace lv::ui {
class DateEdit;
}
class QSpinBox;

namespace lv::shell {

// "Выбор периода отбора": a period typed as two dates or picked as a month or
// a quarter of a year. The caller presets it with SetPeriod and reads the
// result after OK; cancelling leaves the result as preset.
class TfrmPeriod : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPeriod(QWidget* parent = nullptr);

    void SetPeriod(const QDateTime& begin, const QDateTime& end);
    QDateTime DateBegin() const { return m_begin; }
    QDateTime DateEnd() const { return m_end; }

    // First and last day of month `month` (1..12) and of quarter `quarter`
    // (0..3) of a year.
    static std::pair<QDate, QDate> monthPeriod(int month, int year);
    static std::pair<QDate, QDate> quarterPeriod(int quarter, int year);

    void btnOkClick();
    void cbMountChange();
    void cbKvartChange();

private:
    ui::DateEdit* m_first;
    ui::DateEdit* m_last;
    QComboBox* m_month;
    QSpinBox* m_monthYear;
    QComboBox* m_quarter;
    QSpinBox* m_quarterYear;
    QDateTime m_begin;
    QDateTime m_end;
};

} // namespace lv::shell
