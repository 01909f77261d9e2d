/*
 * Counts and shifts calendar days with ICU calendars built fresh on each call, in the zone set by
 * setCalendarTimeZoneOverride or else the process default. The override is shared state read under
 * a mutex, so a change applies from the next call on. Invalid input and ICU errors come back as an
 * empty optional.
 */
#include "news/NewsCalendar.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <memory>

namespace corvantis {

namespace {

QMutex g_zoneMutex;
QString g_zoneOverride;

// The override is read and turned into a zone under the lock; with none set, the default zone is
// used instead. The calendar takes ownership of the zone, hence the release() call.
std::unique_ptr<icu::Calendar> makeCalendar()
{
    std::unique_ptr<icu::TimeZone> zone;
    {
        QMutexLocker locker(&g_zoneMutex);
        if (!g_zoneOverride.isEmpty()) {
            const std::u16string id = g_zoneOverride.toStdU16String();
            zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString(id.data(), int32_t(id.size()))));
        }
    }
    if (!zone)
        zone.reset(icu::TimeZone::createDefault());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), status));
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

} // namespace

QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

std::optional<qint64> calendarDaysBetween(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    auto calendar = makeCalendar();
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(UDate(from.toMSecsSinceEpoch()), status);
    // fieldDifference counts the whole day steps from `from` that do not pass `to`, so 10:00 on
    // the 1st to 09:00 on the 3rd gives 1. A failure in setTime reaches the check below through
    // status, since ICU calls do nothing when handed an error.
    const int32_t days = calendar->fieldDifference(UDate(to.toMSecsSinceEpoch()), UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return days;
}

std::optional<QDateTime> addingCalendarDays(const QDateTime& date, qint64 days)
{
    // ICU adds 32-bit amounts; a million years is beyond any date the feed can mean.
    if (!date.isValid() || days > 365LL * 1000000 || days < -365LL * 1000000)
        return std::nullopt;
    auto calendar = makeCalendar();
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setLenient(true);
    calendar->setTime(UDate(date.toMSecsSinceEpoch()), status);
    calendar->add(UCAL_DATE, int32_t(days), status);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(result))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(result), Qt::UTC);
}

void setCalendarTimeZoneOverride(const QString& zoneID)
{
    QMutexLocker locker(&g_zoneMutex);
    g_zoneOverride = zoneID;
}

} // namespace corvantis
