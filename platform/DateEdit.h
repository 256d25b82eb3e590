#pragma once

#include <QDateTimeEdit>
#include <QTime>

#include <optional>

namespace lv::ui {

// The date field of every window: "dd.MM.yyyy" with a calendar to drop down.
// It holds a date-time; with a time of day set, every day chosen carries that
// time (a report's moment). A period of days is never ended at a time of its
// last day: its statements end it where the next day begins (db::periodEnd).
class DateEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DateEdit(const QString& objectName, QWidget* parent = nullptr);

    // Every date shown from now on carries `time`; the current one too.
    void setTimeOfDay(const QTime& time);
    std::optional<QTime> timeOfDay() const { return m_timeOfDay; }

private:
    std::optional<QTime> m_timeOfDay;
};

} // namespace lv::ui
