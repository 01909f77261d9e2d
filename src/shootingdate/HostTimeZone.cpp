/*
 * Keeps one process-wide zone id behind a mutex. refresh detects the zone through ICU on every
 * call, while currentId detects it only while nothing is kept. A non-empty override replaces
 * detection in both. All three methods read and write the same state under the same lock.
 */
#include "shootingdate/HostTimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

struct ZoneState {
    std::mutex mutex;
    QString current;
    QString override;
};

ZoneState& state()
{
    static ZoneState zone;
    return zone;
}

QString detectedZoneId()
{
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone)
        return u"UTC"_s;
    icu::UnicodeString id;
    zone->getID(id);
    // Both ICU and Qt strings hold UTF-16 code units, so the id's buffer is copied without
    // conversion.
    return QString(reinterpret_cast<const QChar*>(id.getBuffer()), id.length());
}

} // namespace

QString HostTimeZone::refresh()
{
    ZoneState& zone = state();
    std::lock_guard lock(zone.mutex);
    zone.current = zone.override.isEmpty() ? detectedZoneId() : zone.override;
    return zone.current;
}

QString HostTimeZone::currentId()
{
    ZoneState& zone = state();
    std::lock_guard lock(zone.mutex);
    if (zone.current.isEmpty())
        zone.current = zone.override.isEmpty() ? detectedZoneId() : zone.override;
    return zone.current;
}

void HostTimeZone::setOverrideForTesting(const QString& zoneId)
{
    ZoneState& zone = state();
    std::lock_guard lock(zone.mutex);
    zone.override = zoneId;
    zone.current = zoneId.isEmpty() ? detectedZoneId() : zoneId;
}

} // namespace corvantis
