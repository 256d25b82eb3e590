/*
 * A date field that starts at today's midnight and, once given a time of day, puts it back after
 * every change.
 */
#include "platform/DateEdit.h"

namespace lv::ui {

DateEdit::DateEdit(const QString& objectName, QWidget* parent) : QDateTimeEdit(parent) {
    setObjectName(objectName);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // setTime() emits dateTimeChanged again; this comparison ends the recursion.
        if (m_timeOfDay && time() != *m_timeOfDay)
            setTime(*m_timeOfDay);
    });
}

void DateEdit::setTimeOfDay(const QTime& t) {
    // Stored first, or the handler would restore the previous time.
    m_timeOfDay = t;
    setTime(t);
}

} // namespace lv::ui
