/*
 * Parses, prints, orders and hashes the feed's value types: decimal integers, application versions
 * like "7.02b03", macOS-style version strings, yyyy-MM-dd dates and presentation-source names. It
 * also builds the application context that identifies a news page. parseDecimalInteger underlies
 * every numeric parse here, and each decode() reads a string from a JsonDecoder, runs the matching
 * parse and reports dataCorrupted when that parse fails. Date parsing and printing share one ICU
 * formatter behind a mutex. JsonAppContext::current gathers the bundle identifier, the major.minor
 * version and the system version, and make rejects an empty identifier or a version that parse
 * refuses.
 */
#include "news/FeedValues.h"

#include "platform/AppInfo.h"
#include "platform/BuildInfo.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <limits>
#include <memory>

namespace corvantis {

// Any value other than mas maps to "direct"; newsChannelFromRawValue is its exact, case-sensitive
// inverse.
QString rawValue(NewsChannel channel)
{
    return channel == NewsChannel::mas ? QStringLiteral("mas") : QStringLiteral("direct");
}

std::optional<NewsChannel> newsChannelFromRawValue(const QString& raw)
{
    if (raw == u"mas")
        return NewsChannel::mas;
    if (raw == u"direct")
        return NewsChannel::direct;
    return std::nullopt;
}

// Accepts one optional sign followed by ASCII digits only; whitespace, an empty string, a lone
// sign or any value outside qint64 gives nullopt.
std::optional<qint64> parseDecimalInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate negatively so that the smallest value fits.
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // value * 10 - digit stays at or above min exactly when value is at least (min + digit) /
        // 10, which rounds toward zero, so overflow is caught before it happens.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // Only "-9223372036854775808" may end at min; unsigned or "+" input of that magnitude
        // cannot be negated and is rejected.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

// MARK: application versions

size_t qHash(const JsonAppVersion& version, size_t seed) noexcept
{
    // Encodes no pre-release as 0, alpha as 1 and beta as 2, so versions that differ only in kind
    // hash apart.
    const qint64 mark = version.preRelease
                            ? (version.preRelease->kind == JsonAppVersion::PreRelease::Kind::alpha ? 1 : 2)
                            : 0;
    return qHashMulti(seed, version.major, version.minor, mark,
                      version.preRelease ? version.preRelease->number : 0);
}

size_t qHash(const JsonMacOSVersionString& version, size_t seed) noexcept
{
    return qHashMulti(seed, version.major, version.minor, version.patch);
}

size_t qHash(const JsonDateOnly& date, size_t seed) noexcept
{
    // Hashes the instant, so two dates hash alike exactly when their milliseconds since the epoch
    // match.
    return qHashMulti(seed, date.date.toMSecsSinceEpoch());
}

std::optional<JsonAppVersion> JsonAppVersion::parse(const QString& string)
{
    qsizetype begin = 0;
    qsizetype end = string.size();
    // Only spaces and tabs are trimmed; other whitespace makes a piece fail to parse.
    while (begin < end && (string[begin] == u' ' || string[begin] == u'\t'))
        ++begin;
    while (end > begin && (string[end - 1] == u' ' || string[end - 1] == u'\t'))
        --end;
    if (begin == end)
        return std::nullopt;
    QString text = string.mid(begin, end - begin);

    JsonAppVersion version;
    // Tries the last "a", then the last "b"; the first whose remainder is a whole integer becomes
    // the pre-release and is cut off. "7.2b3" gives beta 3 and leaves "7.2", while "7.2a" keeps
    // scanning since nothing follows the "a".
    for (const auto& [mark, kind] :
         {std::pair{u'a', PreRelease::Kind::alpha}, std::pair{u'b', PreRelease::Kind::beta}}) {
        const qsizetype at = text.lastIndexOf(QChar(mark));
        if (at < 0)
            continue;
        const QStringView after = QStringView(text).mid(at + 1);
        if (after.isEmpty())
            continue;
        if (const auto number = parseDecimalInteger(after)) {
            version.preRelease = PreRelease{kind, *number};
            text.truncate(at);
            break;
        }
    }

    // Exactly two non-empty pieces are needed: "7..2" reads as 7.2 because empty pieces are
    // skipped, while "7.2.1" and "7" are refused.
    const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto major = parseDecimalInteger(pieces[0]);
    const auto minor = parseDecimalInteger(pieces[1]);
    if (!major || !minor)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    return version;
}

QString JsonAppVersion::description() const
{
    // Minor and pre-release numbers are zero-padded to two digits, so parse("7.2b3") prints as
    // "7.02b03", which parses back to the same value.
    QString text = QString::number(major) + u'.' + QString::asprintf("%02lld", static_cast<long long>(minor));
    if (preRelease) {
        text += preRelease->kind == PreRelease::Kind::alpha ? u'a' : u'b';
        text += QString::asprintf("%02lld", static_cast<long long>(preRelease->number));
    }
    return text;
}

std::strong_ordering operator<=>(const JsonAppVersion& a, const JsonAppVersion& b)
{
    if (auto order = a.major <=> b.major; order != 0)
        return order;
    if (auto order = a.minor <=> b.minor; order != 0)
        return order;
    // When either side lacks a pre-release, the release ranks higher: a release compares greater
    // than a beta of the same major.minor, and two releases are equal.
    if (!a.preRelease || !b.preRelease)
        return bool(b.preRelease) <=> bool(a.preRelease);
    // Between pre-releases the kind decides first, by its enumerator value, then the number.
    if (auto order = int(a.preRelease->kind) <=> int(b.preRelease->kind); order != 0)
        return order;
    return a.preRelease->number <=> b.preRelease->number;
}

JsonAppVersion JsonAppVersion::decode(const JsonDecoder& decoder)
{
    const QString string = decoder.toString();
    const auto version = parse(string);
    // A refused string is reported through decoder.fail as dataCorrupted, quoting it.
    if (!version)
        decoder.fail(DecodingError::Kind::dataCorrupted, u"invalid version string: \"" + string + u'"');
    return *version;
}

// MARK: system versions

OperatingSystemVersion currentOperatingSystemVersion(const QString& osReleasePath)
{
    OperatingSystemVersion version;
    // An empty path selects /etc/os-release; an unreadable file returns the default-constructed
    // version.
    QFile file(osReleasePath.isEmpty() ? QStringLiteral("/etc/os-release") : osReleasePath);
    if (!file.open(QIODevice::ReadOnly))
        return version;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // Only the first line beginning exactly with "VERSION_ID=" is used; the loop breaks after
        // it.
        if (!line.startsWith("VERSION_ID="))
            continue;
        QString value = QString::fromUtf8(line.mid(11)).trimmed();
        // Strips one pair of matching single or double quotes, so VERSION_ID="22.04" yields 22.04.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QStringList pieces = value.split(u'.', Qt::SkipEmptyParts);
        qint64* fields[] = {&version.majorVersion, &version.minorVersion, &version.patchVersion};
        // Fills major, minor and patch in order and stops at the first non-number, keeping what
        // came before: "22.04" sets 22 and 4 and leaves patch at its default.
        for (qsizetype i = 0; i < pieces.size() && i < 3; ++i) {
            const auto number = parseDecimalInteger(pieces[i]);
            if (!number)
                break;
            *fields[i] = *number;
        }
        break;
    }
    return version;
}

std::optional<JsonMacOSVersionString> JsonMacOSVersionString::parse(const QString& string)
{
    QList<qint64> numbers;
    // Unlike JsonAppVersion::parse, pieces that are not numbers are dropped rather than refused:
    // "14.x.2" reads as 14.2 with patch 0, and numbers after the third are ignored.
    for (const QString& piece : string.split(u'.', Qt::SkipEmptyParts)) {
        if (const auto number = parseDecimalInteger(piece))
            numbers.append(*number);
    }
    if (numbers.size() < 2)
        return std::nullopt;
    return JsonMacOSVersionString(numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : 0);
}

QString JsonMacOSVersionString::description() const
{
    QString text = QString::number(major) + u'.' + QString::number(minor);
    // A zero patch is omitted, so 14.2.0 prints as "14.2".
    if (patch != 0)
        text += u'.' + QString::number(patch);
    return text;
}

JsonMacOSVersionString JsonMacOSVersionString::decode(const JsonDecoder& decoder)
{
    const QString string = decoder.toString();
    const auto version = parse(string);
    if (!version)
        decoder.fail(DecodingError::Kind::dataCorrupted, u"invalid macOS version string: \"" + string + u'"');
    return *version;
}

// MARK: dates

namespace {

// The one formatter of all date reading and printing; ICU formatters are not safe for concurrent use,
// so every use holds the mutex.
struct DateFormatter {
    QMutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;

    // On an ICU construction error the format stays null; parse then returns nullopt and
    // description an empty string.
    DateFormatter()
    {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"yyyy-MM-dd"),
                                                         icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) {
            format.reset();
            return;
        }
        // UTC and non-lenient parsing map each yyyy-MM-dd string to midnight UTC of that day and
        // refuse out-of-range fields.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        format->setLenient(false);
    }
};

DateFormatter& dateFormatter()
{
    static DateFormatter formatter;
    return formatter;
}

} // namespace

std::optional<JsonDateOnly> JsonDateOnly::parse(const QString& string)
{
    DateFormatter& formatter = dateFormatter();
    QMutexLocker locker(&formatter.mutex);
    if (!formatter.format)
        return std::nullopt;
    const std::u16string text = string.toStdU16String();
    const icu::UnicodeString unicode(text.data(), int32_t(text.size()));
    icu::ParsePosition position(0);
    const UDate date = formatter.format->parse(unicode, position);
    // ICU stops at the first character it cannot use; the whole string has to be the date.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length())
        return std::nullopt;
    // ICU's UDate is milliseconds since the epoch, so it converts directly to a UTC QDateTime.
    return JsonDateOnly{QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::UTC)};
}

QString JsonDateOnly::description() const
{
    DateFormatter& formatter = dateFormatter();
    QMutexLocker locker(&formatter.mutex);
    if (!formatter.format)
        return {};
    icu::UnicodeString text;
    // Formats in UTC, so a date from parse prints back as the same text.
    formatter.format->format(UDate(date.toMSecsSinceEpoch()), text);
    // UnicodeString stores UTF-16, the same layout as QChar, so the buffer copies directly.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

JsonDateOnly JsonDateOnly::decode(const JsonDecoder& decoder)
{
    const QString string = decoder.toString();
    const auto date = parse(string);
    if (!date)
        decoder.fail(DecodingError::Kind::dataCorrupted,
                     u"invalid date string: \"" + string + u"\", expected yyyy-MM-dd");
    return *date;
}

// MARK: presentation sources

QString rawValue(NewsPagePresentationSource source)
{
    // newsPagePresentationSourceFromRawValue matches against these strings, so changing one
    // changes both directions of the mapping.
    switch (source) {
    case NewsPagePresentationSource::manual:
        return QStringLiteral("manual");
    case NewsPagePresentationSource::launch:
        return QStringLiteral("launch");
    case NewsPagePresentationSource::postUpdate:
        return QStringLiteral("post_update");
    case NewsPagePresentationSource::finishedProcessing:
        return QStringLiteral("finished_processing");
    case NewsPagePresentationSource::nextLaunchShowFirstEligible:
        return QStringLiteral("next_launch_show_first_eligible");
    case NewsPagePresentationSource::nextLaunchShowItem:
        return QStringLiteral("next_launch_show_item");
    }
    // Reached only for a value outside the six enumerators; it gives an empty string.
    return {};
}

std::optional<NewsPagePresentationSource> newsPagePresentationSourceFromRawValue(const QString& raw)
{
    using S = NewsPagePresentationSource;
    // Inverts rawValue by trying each source, so the two stay in step; a new enumerator must be
    // added to this list as well.
    for (S source : {S::manual, S::launch, S::postUpdate, S::finishedProcessing,
                     S::nextLaunchShowFirstEligible, S::nextLaunchShowItem}) {
        if (rawValue(source) == raw)
            return source;
    }
    return std::nullopt;
}

// MARK: application context

QString applicationBundleIdentifier()
{
    return QString::fromUtf8(BuildInfo::bundleIdentifier);
}

QString applicationShortVersionString()
{
    // The feed compares major.minor versions; the build's version has a patch level as well.
    const QStringList pieces = applicationVersion().split(u'.');
    if (pieces.size() < 2)
        return applicationVersion();
    return pieces[0] + u'.' + pieces[1];
}

std::optional<JsonAppContext> JsonAppContext::current(NewsChannel channel,
                                                      const QSet<QString>& featureSignals,
                                                      const QSet<QString>& sharedFeatureSignals)
{
    return make(applicationBundleIdentifier(), applicationShortVersionString(),
                currentOperatingSystemVersion(), channel, featureSignals, sharedFeatureSignals);
}

std::optional<JsonAppContext> JsonAppContext::make(const QString& bundleID, const QString& shortVersion,
                                                   const OperatingSystemVersion& system, NewsChannel channel,
                                                   const QSet<QString>& featureSignals,
                                                   const QSet<QString>& sharedFeatureSignals)
{
    // An empty bundle identifier or a version that JsonAppVersion::parse refuses gives no context;
    // a three-part version such as "7.2.1" would be refused, which is why current passes the short
    // version.
    if (bundleID.isEmpty())
        return std::nullopt;
    const auto version = JsonAppVersion::parse(shortVersion);
    if (!version)
        return std::nullopt;
    return JsonAppContext{bundleID, *version, system, channel, featureSignals, sharedFeatureSignals};
}

QString JsonAppContext::pageIdentity() const
{
    // Joins "AppNews/1/", the bundle identifier, the zero-padded app version and the system
    // version text with "/"; version 12.1, for instance, appears as "12.01".
    return u"AppNews/1/" + bundleID + u'/' + appVersion.description() + u'/' +
           JsonMacOSVersionString(macOSVersion).description();
}

QString JsonAppContext::pageIdentity(NewsPagePresentationSource source) const
{
    // Appends the source's raw value, such as "/post_update", so each presentation source gets its
    // own identity.
    return pageIdentity() + u'/' + rawValue(source);
}

} // namespace corvantis
