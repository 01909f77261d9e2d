/*
 * Parses the date texts found in metadata with five ICU patterns, tried in a fixed order, where
 * only a match of the whole text counts. The first three patterns read the text in the parser's
 * zone; the last two parse an offset from the text and use GMT as the formatter's zone. The
 * formatters are built lazily, once per parser under a mutex, as prototypes. Each thread then
 * clones them into a thread-local map keyed by the parser's id. parseISO8601WithString normalises
 * the text, takes out any fractional second, parses the rest and adds the fraction back to the
 * millisecond.
 */
#include "metadata/DateTimeOriginalParser.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace corvantis {

struct DateTimeOriginalParser::Formats {
    std::array<std::unique_ptr<icu::SimpleDateFormat>, 5> formats;
};

namespace {

// Ids start at 1 and each parser takes the next one, so clones a thread kept for a destroyed
// parser are never found by a later parser.
std::atomic<quint64> g_nextParserId{1};

struct FormatSpec {
    const char* locale;
    const char16_t* pattern;
    bool utc;
};

// In the order they are tried.
constexpr std::array<FormatSpec, 5> kFormats{{
    {"en_US", u"yyyy:MM:dd HH:mm:ss", false},
    {"en_US", u"yyyy:MM:dd HH:mm", false},
    {"en_US", u"yyyy-MM-dd HH:mm:ss", false},
    {"en_US_POSIX", u"yyyy:MM:dd HH:mm:ssZZZZZ", true},
    {"en_US_POSIX", u"yyyy-MM-dd HH:mm:ssZZZZZ", true},
}};

// Reads "0." followed by `digits` as a C-locale number; the whole text must be the number. Values that
// could not be a time offset (exponent forms far beyond a day) are refused rather than overflowing.
std::optional<double> decimalFraction(const QString& digits)
{
    // "789" is read as 0.789. "1e9" becomes 0.1e9, which is 1e8 and over the bound, so it is
    // refused. "-5" does not parse as a whole, so it is refused too.
    const QByteArray text = "0." + digits.toUtf8();
    double value = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (error != std::errc() || end != text.constData() + text.size())
        return std::nullopt;
    if (!std::isfinite(value) || value < 0 || value > 86400.0 * 366)
        return std::nullopt;
    return value;
}

QDateTime plusSeconds(const QDateTime& date, double seconds)
{
    // Rounded to whole milliseconds, so 0.789 s adds 789 ms.
    return date.addMSecs(std::llround(seconds * 1000.0));
}

} // namespace

DateTimeOriginalParser& DateTimeOriginalParser::sharedInstance()
{
    static DateTimeOriginalParser instance;
    return instance;
}

DateTimeOriginalParser::DateTimeOriginalParser(const QString& timeZoneId)
    : m_id(g_nextParserId.fetch_add(1))
{
    // The zone is fixed now; the formatters, which cost a few milliseconds of ICU set-up, wait for the
    // first text to read: most runs read none.
    if (timeZoneId.isEmpty()) {
        m_zone.reset(icu::TimeZone::createDefault());
    } else {
        m_zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString(
            reinterpret_cast<const UChar*>(timeZoneId.utf16()), int32_t(timeZoneId.size()))));
    }
}

DateTimeOriginalParser::~DateTimeOriginalParser() = default;

const DateTimeOriginalParser::Formats& DateTimeOriginalParser::prototypesLocked() const
{
    if (m_prototypes)
        return *m_prototypes;
    auto prototypes = std::make_unique<Formats>();
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        const FormatSpec& spec = kFormats[i];
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(spec.pattern),
                                                              icu::Locale(spec.locale), status);
        // A pattern that fails to build leaves an empty slot, which both cloning and parsing skip.
        if (U_FAILURE(status))
            continue;
        // Non-lenient, so out-of-range fields such as a month of 13 are refused rather than rolled
        // over.
        format->setLenient(false);
        if (spec.utc)
            format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
        else
            format->setTimeZone(*m_zone);
        prototypes->formats[i] = std::move(format);
    }
    m_prototypes = std::move(prototypes);
    return *m_prototypes;
}

DateTimeOriginalParser::Formats& DateTimeOriginalParser::formatsForThisThread() const
{
    // After a thread's first call the lookup finds its own clones, and the mutex is never taken
    // again for this parser on that thread.
    thread_local std::unordered_map<quint64, Formats> clonesByParser;
    auto found = clonesByParser.find(m_id);
    if (found != clonesByParser.end())
        return found->second;
    Formats clones;
    {
        const std::lock_guard lock(m_cloneMutex);
        const Formats& prototypes = prototypesLocked();
        for (std::size_t i = 0; i < kFormats.size(); ++i) {
            if (prototypes.formats[i])
                clones.formats[i].reset(prototypes.formats[i]->clone());
        }
    }
    return clonesByParser.emplace(m_id, std::move(clones)).first->second;
}

std::optional<QDateTime> DateTimeOriginalParser::dateWithKnownFormatsFromString(const QString& string) const
{
    if (string.isEmpty())
        return std::nullopt;
    const icu::UnicodeString text(reinterpret_cast<const UChar*>(string.utf16()), int32_t(string.size()));
    // The order matters. "2021:03:04 12:34" fails the first pattern, which needs seconds, and
    // matches the second.
    for (const auto& format : formatsForThisThread().formats) {
        if (!format)
            continue;
        icu::ParsePosition position(0);
        const UDate date = format->parse(text, position);
        // Only a match of the whole text counts.
        if (position.getErrorIndex() == -1 && position.getIndex() == text.length())
            return QDateTime::fromMSecsSinceEpoch(std::llround(date), Qt::UTC);
    }
    return std::nullopt;
}

std::optional<QDateTime> DateTimeOriginalParser::parseISO8601WithString(const QString& string) const
{
    QString text = string;
    // Every T or t becomes a space, not only the date-time separator.
    text.replace(u'T', u' ').replace(u't', u' ');
    // A trailing "Z" is dropped, so such a time is read as local time; callers rely on that reading.
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        text.chop(1);

    double fraction = 0;
    // For "2021-03-04 12:34:56.789+02:00" the dot is found at index 19. "789" is cut up to the
    // "+", leaving "2021-03-04 12:34:56+02:00" for the fifth pattern, and 789 ms is added
    // afterwards.
    if (text.size() >= 16) {
        const qsizetype dot = text.indexOf(u'.', 15);
        if (dot >= 0) {
            qsizetype end = dot + 1;
            while (end < text.size() && text[end] != u'+' && text[end] != u'-')
                ++end;
            // A fraction that is not a number counts as zero but is still removed from the text.
            fraction = decimalFraction(text.mid(dot + 1, end - dot - 1)).value_or(0);
            text.remove(dot, end - dot);
        }
    }

    const std::optional<QDateTime> date = dateWithKnownFormatsFromString(text);
    if (!date)
        return std::nullopt;
    return fraction > 0 ? plusSeconds(*date, fraction) : *date;
}

QDateTime DateTimeOriginalParser::addWithSubSecondString(const QString& subSecond, const QDateTime& to) const
{
    const std::optional<double> seconds = decimalFraction(subSecond);
    return seconds ? plusSeconds(to, *seconds) : to;
}

} // namespace corvantis
