/*
 * Formats a date through ICU patterns picked by index from a date list and a time list, which are
 * either given or loaded from the "datePatterns" and "timePatterns" property-list tables, and
 * joins the two texts by a separator mode. Each formatter takes a unique id from an atomic
 * counter, and `format` keeps one ICU formatter per thread for each id and pattern, so formatters
 * with different zones or locales never share one. `formatDate` checks both indexes, formats the
 * parts present, lower-cases the time unless asked not to, and joins them. The time zone is fixed
 * when the formatter is built; an empty locale is resolved when each ICU formatter is made.
 */
#include "actions/classic/CVTSCustomDateFormatter.h"

#include "core/QVStringUtilities.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Ids start at 1 and each construction takes the next, so no two formatters in a process share a
// cache key in `format`.
std::atomic<quint64> g_nextFormatterId{1};

// Indexed by separator mode modulo 6. The 0 entry means "no separator", so modes 1 and 7 join the
// parts directly.
constexpr std::array<char16_t, 6> kSeparators{u' ', 0, u'-', u'_', u'/', u'.'};

// QString and ICU both hold UTF-16 code units, so the units pass as they are, with the length
// counted in units.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// The reverse bridge: the ICU buffer's UTF-16 units become a QString of the same length.
QString dateFromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Logs the problem and returns an empty list when the table is not found, cannot be read or is not
// a list. With an empty list every index in `formatDate` is out of range, so that part is left
// out.
QStringList patternsFromBundle(const QString& name)
{
    const std::optional<QString> path = QVBundleHelper::findPListInBundles(name);
    if (!path) {
        logLine("Date pattern table %@ is missing", name);
        return {};
    }
    // Each entry is converted with QVariant::toString, so an entry that is not text still takes a
    // slot and keeps the later indexes in place.
    const Result<QVariant> list = plist::readFile(*path);
    if (!list.ok() || list.value().typeId() != QMetaType::QVariantList) {
        logLine("Date pattern table %@ could not be read", *path);
        return {};
    }
    QStringList patterns;
    for (const QVariant& entry : list.value().toList())
        patterns.append(entry.toString());
    return patterns;
}

QString systemTimeZoneId()
{
    // createDefault hands over a new zone object, which the unique_ptr deletes on return.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return dateFromIcu(id);
}

} // namespace

CVTSCustomDateFormatter& CVTSCustomDateFormatter::instance()
{
    // Built on the first call, with the constructor's empty defaults: the bundled tables, the
    // system zone and the default locale.
    static CVTSCustomDateFormatter formatter;
    return formatter;
}

CVTSCustomDateFormatter::CVTSCustomDateFormatter(const QString& timeZoneId, const QString& localeId)
    : CVTSCustomDateFormatter(patternsFromBundle(u"datePatterns"_s), patternsFromBundle(u"timePatterns"_s),
                              timeZoneId, localeId)
{
}

// An empty zone id is replaced by the system's zone here, once, so a later change of the system
// zone does not reach this formatter.
CVTSCustomDateFormatter::CVTSCustomDateFormatter(QStringList datePatterns, QStringList timePatterns,
                                                 const QString& timeZoneId, const QString& localeId)
    : m_timePatternsArray(std::move(timePatterns))
    , m_datePatternsArray(std::move(datePatterns))
    , m_timeZoneId(timeZoneId.isEmpty() ? systemTimeZoneId() : timeZoneId)
    , m_localeId(localeId)
    , m_id(g_nextFormatterId.fetch_add(1))
{
}

QString CVTSCustomDateFormatter::format(const QDateTime& date, const QString& pattern) const
{
    // ICU formatters keep state while formatting, so each thread keeps its own, made on first use.
    thread_local std::map<std::pair<quint64, QString>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    // operator[] inserts a null entry on the first lookup. If the ICU constructor fails, the entry
    // stays null and the result is empty, so the next call with the same pattern tries again.
    auto& formatter = formatters[{m_id, pattern}];
    if (!formatter) {
        const icu::Locale locale =
            m_localeId.isEmpty() ? icu::Locale::getDefault() : icu::Locale(m_localeId.toLatin1().constData());
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
        if (U_FAILURE(status))
            return {};
        // adoptTimeZone takes ownership of the zone that createTimeZone returns.
        made->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(m_timeZoneId)));
        formatter = std::move(made);
    }
    icu::UnicodeString text;
    // ICU's UDate counts milliseconds since the epoch, the same unit as toMSecsSinceEpoch.
    formatter->format(UDate(date.toMSecsSinceEpoch()), text);
    return dateFromIcu(text);
}

std::optional<QString> CVTSCustomDateFormatter::formatDate(const QDateTime& date, int dateIndex,
                                                           int timeIndex, int separatorMode,
                                                           bool uppercase) const
{
    // Stored lists can carry indexes from other versions of the tables: outside a list means no part.
    const bool hasDate = dateIndex > 0 && dateIndex < m_datePatternsArray.size();
    const bool hasTime = timeIndex > 0 && timeIndex < m_timePatternsArray.size();
    if (!hasDate && !hasTime)
        return QString();

    QString timeText;
    if (hasTime) {
        timeText = format(date, m_timePatternsArray[timeIndex]);
        if (!uppercase)
            timeText = dateFromIcu(toIcu(timeText).toLower(icu::Locale::getRoot()));
    }
    if (!hasDate)
        return timeText;
    const QString dateText = format(date, m_datePatternsArray[dateIndex]);
    if (!hasTime)
        return dateText;

    // The mode is checked only when both parts are present, so a bad mode still yields a lone date
    // or time. Example: mode 8 gives 8 % 6 = 2, the "-" separator, and because 8 ≥ 6 the time
    // comes first: time + "-" + date.
    if (separatorMode < 0 || separatorMode >= 2 * int(kSeparators.size()))
        return std::nullopt;
    const char16_t separator = kSeparators[std::size_t(separatorMode) % kSeparators.size()];
    const QString joint = separator ? QString(QChar(separator)) : QString();
    return separatorMode < int(kSeparators.size()) ? dateText + joint + timeText
                                                   : timeText + joint + dateText;
}

} // namespace corvantis
