#pragma once

#include "dates/DateOptions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace corvantis {

namespace DateParams {
struct DatePatternSnapshot;
}

// The fields of an instant in one zone's calendar; month 1 is January, hour 0 to 23.
struct DateFields {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The Gregorian calendar of one time zone, for splitting dates into fields and for adding hours and
// days. ICU calendars are costly to make and not thread-safe: each action instance keeps its own.
class DateCalendar {
public:
    explicit DateCalendar(const QString& zoneId);
    ~DateCalendar();
    DateCalendar(const DateCalendar&) = delete;
    DateCalendar& operator=(const DateCalendar&) = delete;

    [[nodiscard]] const QString& zoneId() const { return m_zoneId; }
    [[nodiscard]] DateFields fields(const QDateTime& date);
    // Days and months carry over; a day added keeps the wall-clock time across a daylight-saving change.
    [[nodiscard]] QDateTime addingHours(const QDateTime& date, int hours);
    [[nodiscard]] QDateTime addingDays(const QDateTime& date, int days);

private:
    [[nodiscard]] QDateTime adding(const QDateTime& date, int field, int amount);

    QString m_zoneId;
    std::unique_ptr<icu::Calendar> m_calendar;
};

// The token patterns of the Custom and Night Mode panes, and the texts that describe patterns.
namespace DateFormatting {

// The date as the pattern writes it; none when both lines are off, or when a month token is used and
// the month names do not split into exactly twelve (also when months are shown as numbers).
[[nodiscard]] std::optional<QString> formatDateWithPattern(const DateFields& date,
                                                           const DateParams::DatePatternSnapshot& pattern);
// The pattern as tokens ("DD/MM/YYYY hh-mm-ss"); "" when both lines are off.
[[nodiscard]] QString customPatternDescription(const DateParams::DatePatternSnapshot& pattern);
// The Simple pane's date and time descriptions joined as the separator mode joins them.
[[nodiscard]] QString simplePatternDescription(DatePatternEnum date, TimePatternEnum time,
                                               DateFormatSeparatorModeEnum separator);

// Whether a Custom pane's hour shift applies to the file at `path`: always for `all` and for an empty
// list; else when the file's extension, in any case, is in the comma-separated list (a leading "."
// of an entry does not count).
[[nodiscard]] bool shiftAppliesTo(const QString& path, TimeZoneAdjustmentFileExtensionMode mode,
                                  const QString& extensions);

[[nodiscard]] const QStringList& englishMonthNames();
[[nodiscard]] const QStringList& frenchMonthNames();
[[nodiscard]] const QStringList& germanMonthNames();
// Each name cut to its first `limit` characters (a shorter name stays whole), joined by ", ".
[[nodiscard]] QString joinedTruncatedMonthNames(const QStringList& names, int limit);

// One item of the month-names menu: its title (the English text, a translation key) and the list it
// writes into the pane's month names. An item without a title stands for a separator line.
struct MonthNamesMenuItem {
    QString title;
    QString names;
};
[[nodiscard]] QList<MonthNamesMenuItem> monthNamesMenuItems();

} // namespace DateFormatting

} // namespace corvantis
