/*
 * Turns the fields of a date into name text according to a custom pattern, describes custom and
 * simple patterns, decides which files a time shift applies to, and offers preset month-name lists
 * for a menu. DateCalendar wraps one ICU Gregorian calendar in a time zone: fields() splits an
 * instant into year to second, and the add methods do calendar arithmetic. Those fields go to
 * formatDateWithPattern, which lists the used token slots with slotsOf and joins their texts
 * through joined and textForToken. Each DateCalendar call sets the time on the shared calendar
 * before reading it, so calls on one instance must not overlap.
 */
#include "dates/DateFormatting.h"

#include "actions/UnicodeText.h"
#include "dates/DatePatternSnapshot.h"
#include "toolkit/commons/StringHelpers.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    // Passes the UTF-16 units with an explicit length, so no terminator is needed.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Numbers in names never follow the user's locale ("%02d", "%04d").
QString padded(int number, int width)
{
    // rightJustified never truncates: padded(12345, 4) is "12345".
    return QString::number(number).rightJustified(width, u'0');
}

// separator points into the snapshot, so the snapshot must outlive the slots.
struct TokenSlot {
    TokenOption token;
    const QString* separator;
};

// The tokens in use with the separator after each: the top line's three (and with a 12-hour clock its
// additional one), then the second line's.
std::vector<TokenSlot> slotsOf(const DateParams::DatePatternSnapshot& pattern)
{
    std::vector<TokenSlot> slots;
    const bool clock12 = pattern.clockMode == ClockModeEnum::clock12h;
    if (pattern.topLine) {
        slots.push_back({pattern.firstTokenMode, &pattern.firstSeparator});
        slots.push_back({pattern.secondTokenMode, &pattern.secondSeparator});
        slots.push_back({pattern.thirdTokenMode, &pattern.thirdSeparator});
        if (clock12)
            slots.push_back({pattern.additionalFirstLineToken, &pattern.additionalFirstLineSeparator});
    }
    if (pattern.secondLine) {
        slots.push_back({pattern.fourthTokenMode, &pattern.fourthSeparator});
        slots.push_back({pattern.fifthTokenMode, &pattern.fifthSeparator});
        slots.push_back({pattern.sixthTokenMode, &pattern.sixthSeparator});
        if (clock12)
            slots.push_back({pattern.additionalSecondLineToken, &pattern.additionalSecondLineSeparator});
    }
    return slots;
}

// The texts of the slots, each followed by its separator only where another text follows: a
// separator next to an empty token or a line switched off would be left dangling in the name. The
// separator after the pattern's last token stays, as the user put it there to set the date off from
// the name; a switched-off second line does not count as the pattern's end.
template <typename TextOf>
QString joined(const std::vector<TokenSlot>& slots, const DateParams::DatePatternSnapshot& pattern,
               TextOf textOf)
{
    // A separator is held in pending until another non-empty text follows. With texts "2021", "",
    // "05" and separators "-", "_", ".", the result is "2021-05" plus the "." only if the last
    // slot wrote text.
    QString text;
    const QString* pending = nullptr;
    bool lastWritten = false;
    for (const TokenSlot& slot : slots) {
        const QString part = textOf(slot.token);
        // Tracks only the last slot, so an empty final token drops the trailing separator.
        lastWritten = !part.isEmpty();
        if (!lastWritten)
            continue;
        if (pending)
            text += *pending;
        text += part;
        pending = slot.separator;
    }
    // When the pattern has a second line that is switched off, the top line's last separator is
    // dropped.
    if (pending && lastWritten && (pattern.secondLine || !pattern.hasSecondLine))
        text += *pending;
    return text;
}

// Midnight on a 12-hour clock is 12, as on every clock face (and in the Simple pane's patterns).
int clockHour(int hour, ClockModeEnum clock)
{
    // On a 12-hour clock, 0 and 12 give 12 and 13 gives 1.
    if (clock == ClockModeEnum::clock24h)
        return hour;
    const int twelve = hour % 12;
    return twelve == 0 ? 12 : twelve;
}

QString textForToken(TokenOption token, const DateFields& date,
                     const DateParams::DatePatternSnapshot& pattern, const QStringList& monthNames)
{
    const bool names = pattern.monthAsNumber == MonthAsNumbers::names;
    switch (token) {
    case TokenOption::none:
        return {};
    case TokenOption::D:
        return QString::number(date.day);
    case TokenOption::DD:
        return padded(date.day, 2);
    case TokenOption::M:
        // M and MM give the same name; value() yields an empty string for a month outside 1 to 12,
        // which joined then skips.
        return names ? monthNames.value(date.month - 1) : QString::number(date.month);
    case TokenOption::MM:
        return names ? monthNames.value(date.month - 1) : padded(date.month, 2);
    case TokenOption::YY:
        // The double modulo keeps the result positive: 2021 gives "21", and year -5 gives -5 + 100
        // = 95, so "95".
        return padded(((date.year % 100) + 100) % 100, 2);
    case TokenOption::YYYY:
        return padded(date.year, 4);
    case TokenOption::hh:
        return padded(clockHour(date.hour, pattern.clockMode), 2);
    case TokenOption::h:
        return QString::number(clockHour(date.hour, pattern.clockMode));
    case TokenOption::mm:
        return padded(date.minute, 2);
    case TokenOption::m:
        return QString::number(date.minute);
    case TokenOption::ss:
        return padded(date.second, 2);
    case TokenOption::s:
        return QString::number(date.second);
    case TokenOption::amPm:
        // Hour 12 counts as pm and hour 0 as am.
        return date.hour < 12 ? u"am"_s : u"pm"_s;
    case TokenOption::AMPM:
        return date.hour < 12 ? u"AM"_s : u"PM"_s;
    }
    // Reached only for a raw value outside the enum.
    return {};
}

// A static object, because simpleSeparator returns a reference.
const QString kNoSeparator;

const QString& simpleSeparator(DateFormatSeparatorModeEnum mode)
{
    // Modes 6 to 11 put the time first but use the same separators as 0 to 5: raw 8 ("Time-Date")
    // takes 8 % 6 = 2, "-".
    static const QString separators[] = {u" "_s, QString(), u"-"_s, u"_"_s, u"/"_s, u"."_s};
    const int raw = static_cast<int>(mode);
    return raw >= 0 ? separators[raw % 6] : kNoSeparator;
}

} // namespace

DateCalendar::DateCalendar(const QString& zoneId)
    : m_zoneId(zoneId)
{
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone object; if construction fails, it is rebuilt in a copy of GMT.
    m_calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(toIcu(zoneId)), status);
    if (U_FAILURE(status))
        m_calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
}

DateCalendar::~DateCalendar() = default;

// Not const: setTime changes the shared calendar's state.
DateFields DateCalendar::fields(const QDateTime& date)
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(UDate(date.toMSecsSinceEpoch()), status);
    DateFields fields;
    // The extended year counts years before year 1 as zero and below, rather than by era; ICU
    // months start at 0, hence the + 1.
    fields.year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
    fields.month = m_calendar->get(UCAL_MONTH, status) + 1;
    fields.day = m_calendar->get(UCAL_DATE, status);
    fields.hour = m_calendar->get(UCAL_HOUR_OF_DAY, status);
    fields.minute = m_calendar->get(UCAL_MINUTE, status);
    fields.second = m_calendar->get(UCAL_SECOND, status);
    return fields;
}

QDateTime DateCalendar::adding(const QDateTime& date, int field, int amount)
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(UDate(date.toMSecsSinceEpoch()), status);
    // ICU adds by calendar field, so adding days keeps the wall-clock time across a
    // daylight-saving change where adding 24 hours would not.
    m_calendar->add(UCalendarDateFields(field), amount, status);
    const UDate result = m_calendar->getTime(status);
    // On any ICU error the date is returned unchanged.
    if (U_FAILURE(status))
        return date;
    // ICU times are double milliseconds, rounded here; the result is always in UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(result)), Qt::UTC);
}

QDateTime DateCalendar::addingHours(const QDateTime& date, int hours)
{
    return adding(date, UCAL_HOUR_OF_DAY, hours);
}

QDateTime DateCalendar::addingDays(const QDateTime& date, int days)
{
    return adding(date, UCAL_DATE, days);
}

namespace DateFormatting {

std::optional<QString> formatDateWithPattern(const DateFields& date,
                                             const DateParams::DatePatternSnapshot& pattern)
{
    const std::vector<TokenSlot> slots = slotsOf(pattern);
    QStringList monthNames;
    // Month names are parsed once, at the first slot using M or MM; a list that does not hold
    // exactly twelve names fails the whole format.
    for (const TokenSlot& slot : slots) {
        if (slot.token == TokenOption::M || slot.token == TokenOption::MM) {
            monthNames = trimmedCommaSeparatedComponents(pattern.monthNames);
            if (monthNames.size() != 12)
                return std::nullopt;
            break;
        }
    }
    // Both lines switched off gives no name at all rather than empty text.
    if (!pattern.topLine && !pattern.secondLine)
        return std::nullopt;
    return joined(slots, pattern,
                  [&](TokenOption token) { return textForToken(token, date, pattern, monthNames); });
}

QString customPatternDescription(const DateParams::DatePatternSnapshot& pattern)
{
    // Uses the same joining rules, so the description shows the separators the name would actually
    // get.
    return joined(slotsOf(pattern), pattern, [](TokenOption token) { return patternDescription(token); });
}

QString simplePatternDescription(DatePatternEnum date, TimePatternEnum time,
                                 DateFormatSeparatorModeEnum separator)
{
    const QString dateText = patternDescription(date);
    const QString timeText = patternDescription(time);
    // If time is excluded the date text alone is returned, and vice versa.
    if (time == TimePatternEnum::doNotIncludeTime)
        return dateText;
    if (date == DatePatternEnum::doNotIncludeDate)
        return timeText;
    const QString& between = simpleSeparator(separator);
    // Modes above 5 put the time before the date.
    return static_cast<int>(separator) > 5 ? timeText + between + dateText : dateText + between + timeText;
}

bool shiftAppliesTo(const QString& path, TimeZoneAdjustmentFileExtensionMode mode, const QString& extensions)
{
    if (mode != TimeZoneAdjustmentFileExtensionMode::specificFileExtensions)
        return true;
    QStringList listed = trimmedCommaSeparatedComponents(extensions);
    // An empty extension list applies the shift to every item.
    if (listed.isEmpty())
        return true;
    const QString component = lastPathComponent(path);
    const qsizetype dot = component.lastIndexOf(u'.');
    // The text after the last dot, lower-cased: "archive.tar.GZ" gives "gz", and a name with no
    // dot gives an empty extension.
    const QString extension = dot < 0 ? QString() : component.mid(dot + 1).toLower();
    for (QString& entry : listed) {
        // A listed ".JPG" matches "photo.jpg": the leading dot goes and the case is ignored.
        if (entry.startsWith(u'.'))
            entry.remove(0, 1);
        if (entry.toLower() == extension)
            return true;
    }
    return false;
}

const QStringList& englishMonthNames()
{
    static const QStringList names{u"January"_s,   u"February"_s, u"March"_s,    u"April"_s,
                                   u"May"_s,       u"June"_s,     u"July"_s,     u"August"_s,
                                   u"September"_s, u"October"_s,  u"November"_s, u"December"_s};
    return names;
}

const QStringList& frenchMonthNames()
{
    static const QStringList names{u"janvier"_s,   u"février"_s, u"mars"_s,     u"avril"_s,
                                   u"mai"_s,       u"juin"_s,    u"juillet"_s,  u"août"_s,
                                   u"septembre"_s, u"octobre"_s, u"novembre"_s, u"décembre"_s};
    return names;
}

const QStringList& germanMonthNames()
{
    static const QStringList names{u"Januar"_s,    u"Februar"_s, u"März"_s,     u"April"_s,
                                   u"Mai"_s,       u"Juni"_s,    u"Juli"_s,     u"August"_s,
                                   u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
    return names;
}

QString joinedTruncatedMonthNames(const QStringList& names, int limit)
{
    QStringList cut;
    cut.reserve(names.size());
    for (const QString& name : names) {
        const QStringList characters = decomposeIntoStringArray(name);
        // Keeps the first limit pieces that decomposeIntoStringArray yields; a name with limit
        // pieces or fewer, or a limit of 0 or less, keeps the name whole.
        cut << (limit > 0 && characters.size() > limit ? characters.mid(0, limit).join(QString()) : name);
    }
    return joinedWithCommaSpace(cut);
}

QList<MonthNamesMenuItem> monthNamesMenuItems()
{
    // The three full-name lists come first.
    QList<MonthNamesMenuItem> items{
        {u"Add full English month names"_s, joinedWithCommaSpace(englishMonthNames())},
        {u"Add full French month names"_s, joinedWithCommaSpace(frenchMonthNames())},
        {u"Add full German month names"_s, joinedWithCommaSpace(germanMonthNames())},
    };
    const struct {
        const QStringList& names;
        const char16_t* language;
        int shortest;
    } groups[] = {
        {englishMonthNames(), u"English", 3},
        {frenchMonthNames(), u"French", 4},
        {germanMonthNames(), u"German", 3},
    };
    for (const auto& group : groups) {
        // A default-constructed item goes before each group.
        items.append(MonthNamesMenuItem{});
        // From 8 down to the group's shortest: six English entries (8 to 3), five French (8 to 4)
        // and six German.
        for (int limit = 8; limit >= group.shortest; --limit) {
            items.append({u"Add "_s + QString::number(limit) + u" letter "_s +
                              QString::fromUtf16(group.language) + u" month names"_s,
                          joinedTruncatedMonthNames(group.names, limit)});
        }
    }
    return items;
}

} // namespace DateFormatting

} // namespace corvantis
