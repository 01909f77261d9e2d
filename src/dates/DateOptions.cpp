/*
 * Maps the date-option enumerations to their fixed English texts: the Simple pane's pop-up labels
 * and description strings, the Custom pane's token descriptions, and the translation keys of the
 * date sources. Each lookup indexes a constexpr table by the enum's raw value, so each table's
 * order must follow its enum's case order. A value outside a table's range yields an empty string
 * instead of reading past the end.
 */
#include "dates/DateOptions.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Indexed by DatePatternEnum raw value; these labels also serve as the date descriptions, except
// for entry 0.
constexpr std::array<const char16_t*, kDatePatternCount> kDatePatternLabels{
    u"(Do not include date)",
    u"MM/DD",
    u"MM/DD/YY",
    u"MM/DD/YYYY",
    u"MM-DD",
    u"MM-DD-YY",
    u"MM-DD-YYYY",
    u"MM.DD",
    u"MM.DD.YY",
    u"MM.DD.YYYY",
    u"MM_DD",
    u"MM_DD_YY",
    u"MM_DD_YYYY",
    u"MMDD",
    u"MMDDYY",
    u"MMDDYYYY",
    u"DD/MM",
    u"DD/MM/YY",
    u"DD/MM/YYYY",
    u"DD-MM",
    u"DD-MM-YY",
    u"DD-MM-YYYY",
    u"DD.MM",
    u"DD.MM.YY",
    u"DD.MM.YYYY",
    u"DD_MM",
    u"DD_MM_YY",
    u"DD_MM_YYYY",
    u"DDMM",
    u"DDMMYY",
    u"DDMMYYYY",
    u"YY/MM/DD",
    u"YYYY/MM/DD",
    u"YY-MM-DD",
    u"YYYY-MM-DD",
    u"YY.MM.DD",
    u"YYYY.MM.DD",
    u"YY_MM_DD",
    u"YYYY_MM_DD",
    u"YYMMDD",
    u"YYYYMMDD",
};

struct TimePatternTexts {
    const char16_t* label;
    const char16_t* description;
};

constexpr std::array<TimePatternTexts, kTimePatternCount> kTimePatterns{{
    {u"(Do not include time)", u""},
    {u"HH MM (am/pm)", u"HH MM am/pm"},
    {u"HH MM SS (am/pm)", u"HH MM SS am/pm"},
    {u"HH MM (24 hour clock)", u"HH MM"},
    {u"HH MM SS (24 hour clock)", u"HH MM SS"},
    {u"HH.MM (am/pm)", u"HH.MM am/pm"},
    {u"HH.MM.SS (am/pm)", u"HH.MM.SS am/pm"},
    {u"HH.MM (24 hour clock)", u"HH.MM"},
    {u"HH.MM.SS (24 hour clock)", u"HH.MM.SS"},
    {u"HH-MM (am/pm)", u"HH-MM am/pm"},
    {u"HH-MM-SS (am/pm)", u"HH-MM-SS am/pm"},
    {u"HH-MM (24 hour clock)", u"HH-MM"},
    {u"HH-MM-SS (24 hour clock)", u"HH-MM-SS"},
    {u"HH_MM (am/pm)", u"HH_MM am/pm"},
    {u"HH_MM_SS (am/pm)", u"HH_MM_SS am/pm"},
    {u"HH_MM (24 hour clock)", u"HH_MM"},
    {u"HH_MM_SS (24 hour clock)", u"HH_MM_SS"},
    {u"HHMM (am/pm)", u"HHMM am/pm"},
    {u"HHMMSS (am/pm)", u"HHMMSS am/pm"},
    {u"HHMM (24 hour clock)", u"HHMM"},
    {u"HHMMSS (24 hour clock)", u"HHMMSS"},
}};

// Entry 0 (TokenOption::none) is "", so an unused token slot adds no text; the two am/pm tokens
// keep their parentheses.
constexpr std::array<const char16_t*, kTokenOptionCount> kTokenDescriptions{
    u"",  u"D",  u"DD", u"M",  u"MM", u"YY",      u"YYYY",    u"hh",
    u"h", u"mm", u"m",  u"ss", u"s",  u"(am/pm)", u"(AM/PM)",
};

template <typename E, std::size_t N> QString textAt(const std::array<const char16_t*, N>& table, E value)
{
    // A negative raw value wraps to a huge size_t and fails the bound check, so -1 yields an empty
    // QString.
    const auto index = std::size_t(static_cast<int>(value));
    return index < N ? QString::fromUtf16(table[index]) : QString();
}

} // namespace

QString label(DatePatternEnum pattern)
{
    return textAt(kDatePatternLabels, pattern);
}

QString patternDescription(DatePatternEnum pattern)
{
    // Entry 0's label "(Do not include date)" is a pop-up title only; as a description it becomes
    // "".
    return pattern == DatePatternEnum::doNotIncludeDate ? QString() : label(pattern);
}

QString label(TimePatternEnum pattern)
{
    const auto index = std::size_t(static_cast<int>(pattern));
    // Same bound check as textAt, done by hand because this table holds label/description pairs
    // rather than plain strings.
    return index < kTimePatterns.size() ? QString::fromUtf16(kTimePatterns[index].label) : QString();
}

QString patternDescription(TimePatternEnum pattern)
{
    const auto index = std::size_t(static_cast<int>(pattern));
    return index < kTimePatterns.size() ? QString::fromUtf16(kTimePatterns[index].description) : QString();
}

QString patternDescription(TokenOption token)
{
    return textAt(kTokenDescriptions, token);
}

const char* userDescriptionKey(WhichDateEnum which)
{
    switch (which) {
    case WhichDateEnum::fileCreation:
        return "RenameToDateAction.whichDate.fileCreation";
    case WhichDateEnum::fileModification:
        return "RenameToDateAction.whichDate.fileModification";
    case WhichDateEnum::contentCreation:
        return "RenameToDateAction.whichDate.digitalCameraEXIF";
    case WhichDateEnum::today:
        return "RenameToDateAction.whichDate.todays";
    }
    // Reached only for a value outside the four cases, such as one cast from an unknown stored raw
    // number; it answers with the file-creation key.
    return "RenameToDateAction.whichDate.fileCreation";
}

} // namespace corvantis
