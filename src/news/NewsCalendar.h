#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// The current time, injectable where a rule depends on it.
using NowSource = std::function<QDateTime()>;
[[nodiscard]] QDateTime systemNow();

// Whole days from `from` to `to` as the user's calendar counts them (the day field's difference in
// the user's time zone, so a day across a daylight-saving change is still one day). None when the
// calendar cannot count them.
[[nodiscard]] std::optional<qint64> calendarDaysBetween(const QDateTime& from, const QDateTime& to);

// `date` moved by `days` calendar days in the user's time zone (same wall-clock time); none when the
// result leaves the calendar's range.
[[nodiscard]] std::optional<QDateTime> addingCalendarDays(const QDateTime& date, qint64 days);

// Makes the calendar use the given IANA zone instead of the user's; an empty id restores the user's.
void setCalendarTimeZoneOverride(const QString& zoneID);

} // namespace corvantis
