#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace lv {

// Russian conventions of the workstation: decimal comma, a no-break space
// between thousands, short date "dd.MM.yyyy".
inline constexpr QChar kDecimalSeparator = QLatin1Char(',');
inline constexpr QChar kThousandSeparator = QChar(0x00A0);

// The largest magnitudes the program keeps, decided by what the columns hold:
// quantities and prices to four places, sums to the kopeck. Each stays exact
// in a double with room for totals over many rows.
inline constexpr double kMaxQuantity = 1e9;
inline constexpr double kMaxPrice = 1e9;
inline constexpr double kMaxMoney = 1e12;

// A finite number within ±limit.
bool isSaneNumber(double v, double limit = kMaxMoney);

// Parses a number typed by a user or held as text. Both "." and "," are taken
// as the decimal separator; spaces between thousands are ignored. Returns 0
// and *ok = false when the text is not a number, or is one no column can hold
// (infinite, not a number, beyond ±kMaxMoney).
double parseNumber(const QString& text, bool* ok = nullptr);
// Like parseNumber but an integer; "12,0" is 12, "12,5" is not an integer.
int parseInt(const QString& text, bool* ok = nullptr);

// Shortest text of a number with the decimal comma ("12,5", "3", "-0,125").
QString formatNumber(double v);

// Number formats as the windows and forms write them: "#0.000",
// "#,##0.00", "0.00;-0.00;''" ('0' a digit always shown, '#' a digit shown
// when significant, ',' in the integer part: thousands grouped, '.' the
// decimal separator, up to three ';'-separated sections for positive,
// negative and zero values, quoted text copied as it is).
QString formatFloat(const QString& format, double v);

// Sums as the documents and their printed forms show them ("1 234,50"), and
// as the till and the cash reports show them, without grouping ("1234,50").
inline const QString kMoneyFormat = QStringLiteral("#,##0.00");
QString formatMoney(double v);
QString formatPlainMoney(double v);
// Two places with the decimal comma as the number itself rounds to them
// ("12,50"; a small negative number "-0,00"), as a stock or a paid sum is shown
// beside a field.
QString formatTwoPlaces(double v);

// "dd.MM.yyyy" and "dd.MM.yyyy H:mm:ss".
QString formatDate(const QDate& d);
QString formatDate(const QDateTime& dt);
QString formatDateTime(const QDateTime& dt);
// The long date of printed forms: "3 декабря 2026 г." (month in the genitive).
QString formatLongDate(const QDate& d);
// Parses "dd.MM.yyyy" (also "d.M.yy", "yyyy-MM-dd"). Invalid when it is not a date.
QDate parseDate(const QString& text);
// Parses "dd.MM.yyyy[ H:mm[:ss]]" or the ISO form.
QDateTime parseDateTime(const QString& text);

} // namespace lv
