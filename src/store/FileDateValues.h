#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace corvantis {

// The three dates a file record offers in parts.
enum class FileDateBase { ModDate, CrDate, ExifDate };

// The parts, named after the getter suffixes ("0" marks two-digit forms).
enum class FileDatePart {
    DayOfTheMonth,
    ZeroDayOfTheMonth,
    Month,
    ZeroMonth,
    TwoDigitYear,
    FourDigitYear,
    Hour24,
    ZeroHour24,
    Hour12,
    ZeroHour12,
    Minute,
    ZeroMinute,
    Second,
    ZeroSecond,
    AmPm,                  // "am" / "pm"
    AmPmUpper,             // "AM" / "PM"
    AmPmNoonMidnight,      // "midnight", "am", "noon", "pm"
    AmPmNoonMidnightUpper, // "MIDNIGHT", "AM", "NOON", "PM"
};

// Date parts as the file record's getters answer them, computed in one process-wide calendar: the
// user's calendar and time zone when it is first used.
class FileDateValues {
public:
    // One getter: a base date with a part, or the shooting date's sub-second in 2 or 3 digits.
    struct Getter {
        FileDateBase base = FileDateBase::ModDate;
        std::optional<FileDatePart> part;
        int subSecondDigits = 0;
    };

    // The part of the instant (seconds since 2001-01-01 00:00:00 UTC).
    [[nodiscard]] static QString format(double secondsSinceReferenceDate, FileDatePart part);

    // The getter a name stands for ("modDate0Hour12", "exifDateSubSecond"), or none.
    [[nodiscard]] static std::optional<Getter> getterNamed(QStringView name);
    // All 56 getter names, modification date first.
    [[nodiscard]] static QStringList getterNames();

    // The zone of the process-wide calendar.
    [[nodiscard]] static QString calendarTimeZoneId();
    // Test seam: makes the process-wide calendar a Gregorian one in the given zone ("UTC",
    // "Europe/Berlin"); an empty id goes back to the user's calendar and zone.
    static void useCalendarTimeZoneForTesting(const QString& zoneId);
};

} // namespace corvantis
