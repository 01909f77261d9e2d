/*
 * Turns an instant, given in seconds since the reference date, into calendar parts and formats
 * them the way the file record's date getters answer, and maps getter names to a base date and a
 * part. All calendar work goes through one ICU calendar, shared by the process, created on first
 * use and guarded by a mutex. The test seam swaps or drops that same calendar under the same lock.
 * A getter name is a base-date prefix joined to a suffix whose index in the suffix table is its
 * FileDatePart; two sub-second names stand apart from that scheme.
 */
#include "store/FileDateValues.h"

#include "toolkit/commons/Clock.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The mutex guards the calendar because setTime and get both change its state.
struct SharedCalendar {
    std::mutex mutex;
    std::unique_ptr<icu::Calendar> calendar;
};

SharedCalendar& sharedCalendar()
{
    static SharedCalendar shared;
    return shared;
}

std::unique_ptr<icu::Calendar> gregorianIn(icu::TimeZone* zone)
{
    UErrorCode status = U_ZERO_ERROR;
    // The GregorianCalendar takes ownership of `zone`; a failed status gives null rather than a
    // half-built calendar.
    std::unique_ptr<icu::Calendar> calendar(new icu::GregorianCalendar(zone, status));
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// Taken once, when first needed; every date part comes from this calendar.
icu::Calendar& calendarLocked(SharedCalendar& shared)
{
    if (!shared.calendar) {
        UErrorCode status = U_ZERO_ERROR;
        // createInstance uses the default locale and time zone; if it fails, a Gregorian calendar
        // in GMT is used in its place.
        shared.calendar.reset(icu::Calendar::createInstance(status));
        if (U_FAILURE(status) || !shared.calendar)
            shared.calendar = gregorianIn(icu::TimeZone::getGMT()->clone());
    }
    return *shared.calendar;
}

struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

DateFields fieldsOf(double secondsSinceReferenceDate)
{
    SharedCalendar& shared = sharedCalendar();
    std::lock_guard lock(shared.mutex);
    icu::Calendar& calendar = calendarLocked(shared);
    UErrorCode status = U_ZERO_ERROR;
    // Adding the offset turns reference seconds into Unix seconds, and ICU takes milliseconds
    // since 1970.
    calendar.setTime((secondsSinceReferenceDate + kReferenceDateUnixOffset) * 1000.0, status);
    DateFields fields;
    fields.year = calendar.get(UCAL_YEAR, status);
    // ICU counts months from 0, so January comes back as 0 and is stored as 1.
    fields.month = calendar.get(UCAL_MONTH, status) + 1;
    fields.day = calendar.get(UCAL_DATE, status);
    fields.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    fields.minute = calendar.get(UCAL_MINUTE, status);
    fields.second = calendar.get(UCAL_SECOND, status);
    return fields;
}

// The order matches FileDatePart, so getterNamed turns a suffix's index straight into its part.
const std::array<const char16_t*, 18>& suffixes()
{
    static const std::array<const char16_t*, 18> names{
        u"DayOfTheMonth",
        u"0DayOfTheMonth",
        u"Month",
        u"0Month",
        u"2DigitYear",
        u"4DigitYear",
        u"Hour24",
        u"0Hour24",
        u"Hour12",
        u"0Hour12",
        u"Minute",
        u"0Minute",
        u"Second",
        u"0Second",
        u"_am_pm",
        u"_AM_PM",
        u"_am_pm_noon_midnight",
        u"_AM_PM_NOON_MIDNIGHT",
    };
    return names;
}

const std::array<std::pair<const char16_t*, FileDateBase>, 3>& prefixes()
{
    static const std::array<std::pair<const char16_t*, FileDateBase>, 3> names{{
        {u"modDate", FileDateBase::ModDate},
        {u"crDate", FileDateBase::CrDate},
        {u"exifDate", FileDateBase::ExifDate},
    }};
    return names;
}

QString twoDigits(int value)
{
    return QString::asprintf("%02d", value);
}

} // namespace

QString FileDateValues::format(double secondsSinceReferenceDate, FileDatePart part)
{
    const DateFields f = fieldsOf(secondsSinceReferenceDate);
    // Hours 0 and 12 both show as 12; 13 shows as 1, and 23 as 11.
    const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    switch (part) {
    case FileDatePart::DayOfTheMonth:
        return QString::number(f.day);
    case FileDatePart::ZeroDayOfTheMonth:
        return twoDigits(f.day);
    case FileDatePart::Month:
        return QString::number(f.month);
    case FileDatePart::ZeroMonth:
        return twoDigits(f.month);
    case FileDatePart::TwoDigitYear:
        // The year 2024 gives "24", and 2005 gives "05".
        return twoDigits(f.year % 100);
    case FileDatePart::FourDigitYear:
        return QString::asprintf("%04d", f.year);
    case FileDatePart::Hour24:
        return QString::number(f.hour);
    case FileDatePart::ZeroHour24:
        return twoDigits(f.hour);
    case FileDatePart::Hour12:
        return QString::number(hour12);
    case FileDatePart::ZeroHour12:
        return twoDigits(hour12);
    case FileDatePart::Minute:
        return QString::number(f.minute);
    case FileDatePart::ZeroMinute:
        return twoDigits(f.minute);
    case FileDatePart::Second:
        return QString::number(f.second);
    case FileDatePart::ZeroSecond:
        return twoDigits(f.second);
    case FileDatePart::AmPm:
        return f.hour < 12 ? u"am"_s : u"pm"_s;
    case FileDatePart::AmPmUpper:
        return f.hour < 12 ? u"AM"_s : u"PM"_s;
    case FileDatePart::AmPmNoonMidnight:
        // Only the hour is looked at, so 00:30 is "midnight" and 12:45 is "noon".
        return f.hour == 0 ? u"midnight"_s : (f.hour < 12 ? u"am"_s : (f.hour == 12 ? u"noon"_s : u"pm"_s));
    case FileDatePart::AmPmNoonMidnightUpper:
        return f.hour == 0 ? u"MIDNIGHT"_s : (f.hour < 12 ? u"AM"_s : (f.hour == 12 ? u"NOON"_s : u"PM"_s));
    }
    return {};
}

std::optional<FileDateValues::Getter> FileDateValues::getterNamed(QStringView name)
{
    // The two sub-second names carry no part, and they are checked first because no suffix in the
    // table would match them.
    if (name == u"exifDateSubSecond")
        return Getter{FileDateBase::ExifDate, std::nullopt, 2};
    if (name == u"exifDate0SubSecond")
        return Getter{FileDateBase::ExifDate, std::nullopt, 3};
    for (const auto& [prefix, base] : prefixes()) {
        const QStringView prefixView(prefix);
        if (!name.startsWith(prefixView))
            continue;
        const QStringView suffix = name.mid(prefixView.size());
        // For "modDate0Hour12", the prefix leaves "0Hour12" at index 9, which is ZeroHour12.
        for (size_t i = 0; i < suffixes().size(); ++i) {
            if (suffix == QStringView(suffixes()[i]))
                return Getter{base, FileDatePart(i), 0};
        }
    }
    return std::nullopt;
}

QStringList FileDateValues::getterNames()
{
    QStringList names;
    for (const auto& [prefix, base] : prefixes()) {
        for (const char16_t* suffix : suffixes())
            names << QString::fromUtf16(prefix) + QString::fromUtf16(suffix);
    }
    // Three prefixes times 18 suffixes make 54 names, and these two bring the total to 56.
    names << u"exifDateSubSecond"_s << u"exifDate0SubSecond"_s;
    return names;
}

QString FileDateValues::calendarTimeZoneId()
{
    // Builds the calendar if it does not exist yet, so the zone reported is the one that format
    // will use.
    SharedCalendar& shared = sharedCalendar();
    std::lock_guard lock(shared.mutex);
    icu::UnicodeString id;
    calendarLocked(shared).getTimeZone().getID(id);
    // Copies the ICU string's UTF-16 buffer into the QString.
    return QString(reinterpret_cast<const QChar*>(id.getBuffer()), id.length());
}

void FileDateValues::useCalendarTimeZoneForTesting(const QString& zoneId)
{
    SharedCalendar& shared = sharedCalendar();
    std::lock_guard lock(shared.mutex);
    // Dropping the calendar makes the next use create the user's default calendar again.
    if (zoneId.isEmpty()) {
        shared.calendar.reset();
        return;
    }
    const icu::UnicodeString id(reinterpret_cast<const UChar*>(zoneId.utf16()), int32_t(zoneId.size()));
    // The new zone is owned by the calendar built around it.
    shared.calendar = gregorianIn(icu::TimeZone::createTimeZone(id));
}

} // namespace corvantis
