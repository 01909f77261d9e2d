#pragma once

#include "toolkit/commons/RawRepresentable.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace corvantis {

// The choices of the date actions. Each raw value is the case's position from 0: parameter
// dictionaries store it, so the order never changes.

// Which date of a file names it.
enum class WhichDateEnum : int { fileCreation, fileModification, contentCreation, today };
inline constexpr int kWhichDateCount = 4;

// The pane of the date panel whose pattern is used.
enum class DatePanelMainSelectionEnum : int { simple, advanced, nightMode };
inline constexpr int kDatePanelMainSelectionCount = 3;

// Up to which hour of the next morning a time still counts for the previous day (night mode).
enum class WhenDoesDayEnd : int { AM1, AM2, AM3, AM4, AM5, AM6, AM7 };
inline constexpr int kWhenDoesDayEndCount = 7;

enum class TimeZoneAdjustmentChoiceEnum : int { none, addHours, subtractHours };
inline constexpr int kTimeZoneAdjustmentChoiceCount = 3;

enum class TimeZoneAdjustmentFileExtensionMode : int { all, specificFileExtensions };
inline constexpr int kTimeZoneAdjustmentFileExtensionModeCount = 2;

enum class MonthAsNumbers : int { numbers, names };
inline constexpr int kMonthAsNumbersCount = 2;

enum class ClockModeEnum : int { clock12h, clock24h };
inline constexpr int kClockModeCount = 2;

// Order of date and time in the Simple pane and what stands between them.
enum class DateFormatSeparatorModeEnum : int {
    Date_space_Time,
    DateTime,
    Date_minus_Time,
    Date_underscore_Time,
    Date_slash_Time,
    Date_dot_Time,
    Time_space_Date,
    TimeDate,
    Time_minus_Date,
    Time_underscore_Date,
    Time_slash_Date,
    Time_dot_Date,
};
inline constexpr int kDateFormatSeparatorModeCount = 12;

// One token of a Custom or Night Mode pattern.
enum class TokenOption : int { none, D, DD, M, MM, YY, YYYY, hh, h, mm, m, ss, s, amPm, AMPM };
inline constexpr int kTokenOptionCount = 15;

// The Simple pane's date patterns; the shapes are in `patternDescription`.
enum class DatePatternEnum : int {
    doNotIncludeDate,
    MM_slash_DD,
    MM_slash_DD_slash_YY,
    MM_slash_DD_slash_YYYY,
    MM_minus_DD,
    MM_minus_DD_minuss_YY,
    MM_minus_DD_minus_YYYY,
    MM_dot_DD,
    MM_dot_DD_dot_YY,
    MM_dot_DD_dot_YYYY,
    MM_underscore_DD,
    MM_underscore_DD_underscore_YY,
    MM_underscore_DD_underscore_YYYY,
    MMDD,
    MMDDYY,
    MMDDYYYY,
    DD_slash_MM,
    DD_slash_MM_slash_YY,
    DD_slash_MM_slash_YYYY,
    DD_minus_MM,
    DD_minus_MM_minus_YY,
    DD_minus_MM_minus_YYYY,
    DD_dot_MM,
    DD_dot_MM_dot_YY,
    DD_dot_MM_dot_YYYY,
    DD_underscore_MM,
    DD_underscore_MM_underscore_YY,
    DD_underscore_MM_underscore_YYYY,
    DDMM,
    DDMMYY,
    DDMMYYYY,
    YY_slash_MM_slash_DD,
    YYYY_slash_MM_slash_DD,
    YY_minus_MM_minus_DD,
    YYYY_minus_MM_minus_DD,
    YY_dot_MM_dot_DD,
    YYYY_dot_MM_dot_DD,
    YY_underscore_MM_underscore_DD,
    YYYY_underscore_MM_underscore_DD,
    YYMMDD,
    YYYYMMDD,
};
inline constexpr int kDatePatternCount = 41;

// The Simple pane's time patterns.
enum class TimePatternEnum : int {
    doNotIncludeTime,
    HH_space_MM_ampm,
    HH_space_MM_space_SS_ampm,
    HH_space_MM_24h,
    HH_space_MM_space_SS_24h,
    HH_dot_MM_ampm,
    HH_dot_MM_dot_SS_ampm,
    HH_dot_MM_24h,
    HH_dot_MM_dot_SS_24h,
    HH_minus_MM_ampm,
    HH_minus_MM_minus_SS_ampm,
    HH_minus_MM_24h,
    HH_minus_MM_minus_SS_24h,
    HH_underscore_MM_ampm,
    HH_underscare_MM_underscore_SS_ampm,
    HH_underscore_MM_24h,
    HH_underscore_MM_underscore_SS_24h,
    HHMM_ampm,
    HHMMSS_ampm,
    HHMM_24h,
    HHMMSS_24h,
};
inline constexpr int kTimePatternCount = 21;

// The hour of the next morning before which a time counts for the previous day: 1 to 7.
[[nodiscard]] constexpr int hour(WhenDoesDayEnd end)
{
    return static_cast<int>(end) + 1;
}

// The texts that describe patterns in an action's description; never translated. The date pattern
// "(Do not include date)" and the time pattern "(Do not include time)" describe as "".
[[nodiscard]] QString patternDescription(DatePatternEnum pattern);
[[nodiscard]] QString patternDescription(TimePatternEnum pattern);
[[nodiscard]] QString patternDescription(TokenOption token);
// The pop-up titles of the Simple pane's patterns ("MM/DD", "HH MM (am/pm)").
[[nodiscard]] QString label(DatePatternEnum pattern);
[[nodiscard]] QString label(TimePatternEnum pattern);

// The key of the date source's phrase in the "UserDescriptions" table.
[[nodiscard]] const char* userDescriptionKey(WhichDateEnum which);

namespace dateoptions {
// Every case of an enumeration whose raw values run from 0 to N - 1.
template <typename E, std::size_t N> constexpr std::array<E, N> casesUpTo()
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::array<E, N>{static_cast<E>(I)...};
    }
    (std::make_index_sequence<N>());
}
} // namespace dateoptions

#define CORVANTIS_DATE_OPTION(E, N)                                                                          \
    template <> struct RawRepresentation<E> {                                                                \
        static constexpr std::array cases = dateoptions::casesUpTo<E, N>();                                  \
    }
CORVANTIS_DATE_OPTION(WhichDateEnum, kWhichDateCount);
CORVANTIS_DATE_OPTION(DatePanelMainSelectionEnum, kDatePanelMainSelectionCount);
CORVANTIS_DATE_OPTION(WhenDoesDayEnd, kWhenDoesDayEndCount);
CORVANTIS_DATE_OPTION(TimeZoneAdjustmentChoiceEnum, kTimeZoneAdjustmentChoiceCount);
CORVANTIS_DATE_OPTION(TimeZoneAdjustmentFileExtensionMode, kTimeZoneAdjustmentFileExtensionModeCount);
CORVANTIS_DATE_OPTION(MonthAsNumbers, kMonthAsNumbersCount);
CORVANTIS_DATE_OPTION(ClockModeEnum, kClockModeCount);
CORVANTIS_DATE_OPTION(DateFormatSeparatorModeEnum, kDateFormatSeparatorModeCount);
CORVANTIS_DATE_OPTION(TokenOption, kTokenOptionCount);
CORVANTIS_DATE_OPTION(DatePatternEnum, kDatePatternCount);
CORVANTIS_DATE_OPTION(TimePatternEnum, kTimePatternCount);
#undef CORVANTIS_DATE_OPTION

} // namespace corvantis
