#pragma once

#include "news/JsonCoding.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <compare>
#include <optional>

namespace corvantis {

// The edition of a build: the store edition or the one sold directly.
enum class NewsChannel { mas, direct };
[[nodiscard]] QString rawValue(NewsChannel channel);
[[nodiscard]] std::optional<NewsChannel> newsChannelFromRawValue(const QString& raw);

// A decimal integer with an optional leading sign, within the signed 64-bit range.
[[nodiscard]] std::optional<qint64> parseDecimalInteger(QStringView text);

// An application version major.minor with an optional alpha or beta mark: "12.03b2".
struct JsonAppVersion {
    struct PreRelease {
        enum class Kind { alpha, beta };
        Kind kind = Kind::alpha;
        qint64 number = 0;
        friend bool operator==(const PreRelease&, const PreRelease&) = default;
    };

    qint64 major = 0;
    qint64 minor = 0;
    std::optional<PreRelease> preRelease;

    [[nodiscard]] static std::optional<JsonAppVersion> parse(const QString& string);
    [[nodiscard]] QString description() const;

    friend bool operator==(const JsonAppVersion&, const JsonAppVersion&) = default;
    // A release follows its pre-releases; alpha comes before beta.
    friend std::strong_ordering operator<=>(const JsonAppVersion& a, const JsonAppVersion& b);

    [[nodiscard]] static JsonAppVersion decode(const JsonDecoder& decoder);
};

// The operating system's version numbers as the process sees them.
struct OperatingSystemVersion {
    qint64 majorVersion = 0;
    qint64 minorVersion = 0;
    qint64 patchVersion = 0;
};

// The running system's version: os-release's VERSION_ID padded to major.minor (Debian 12 is 12.0).
// `osReleasePath` is for tests; empty means the system's file.
[[nodiscard]] OperatingSystemVersion currentOperatingSystemVersion(const QString& osReleasePath = {});

// A system version of the feed's conditions: major.minor with an optional patch.
struct JsonMacOSVersionString {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    JsonMacOSVersionString() = default;
    JsonMacOSVersionString(qint64 majorValue, qint64 minorValue, qint64 patchValue = 0)
        : major(majorValue)
        , minor(minorValue)
        , patch(patchValue)
    {
    }
    explicit JsonMacOSVersionString(const OperatingSystemVersion& version)
        : major(version.majorVersion)
        , minor(version.minorVersion)
        , patch(version.patchVersion)
    {
    }

    [[nodiscard]] static std::optional<JsonMacOSVersionString> parse(const QString& string);
    [[nodiscard]] QString description() const;

    friend bool operator==(const JsonMacOSVersionString&, const JsonMacOSVersionString&) = default;
    friend auto operator<=>(const JsonMacOSVersionString&, const JsonMacOSVersionString&) = default;

    [[nodiscard]] static JsonMacOSVersionString decode(const JsonDecoder& decoder);
};

// A calendar date "yyyy-MM-dd": midnight UTC of that day.
struct JsonDateOnly {
    QDateTime date;

    // Non-lenient: the whole string must be a valid day.
    [[nodiscard]] static std::optional<JsonDateOnly> parse(const QString& string);
    [[nodiscard]] QString description() const;

    friend bool operator==(const JsonDateOnly& a, const JsonDateOnly& b) { return a.date == b.date; }
    friend bool operator<(const JsonDateOnly& a, const JsonDateOnly& b) { return a.date < b.date; }

    [[nodiscard]] static JsonDateOnly decode(const JsonDecoder& decoder);
};

// Hashing follows equality.
[[nodiscard]] size_t qHash(const JsonAppVersion& version, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const JsonMacOSVersionString& version, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const JsonDateOnly& date, size_t seed = 0) noexcept;

// Why a news page is shown.
enum class NewsPagePresentationSource {
    manual,
    launch,
    postUpdate,
    finishedProcessing,
    nextLaunchShowFirstEligible,
    nextLaunchShowItem,
};
[[nodiscard]] QString rawValue(NewsPagePresentationSource source);
[[nodiscard]] std::optional<NewsPagePresentationSource>
newsPagePresentationSourceFromRawValue(const QString& raw);

// The running application as the news evaluator sees it.
struct JsonAppContext {
    QString bundleID;
    JsonAppVersion appVersion;
    OperatingSystemVersion macOSVersion;
    NewsChannel channel = NewsChannel::direct;
    QSet<QString> featureSignals;
    QSet<QString> sharedFeatureSignals;

    // The context of this program, or none when its version is no major.minor version.
    [[nodiscard]] static std::optional<JsonAppContext> current(NewsChannel channel,
                                                               const QSet<QString>& featureSignals,
                                                               const QSet<QString>& sharedFeatureSignals);
    // The same from given facts.
    [[nodiscard]] static std::optional<JsonAppContext>
    make(const QString& bundleID, const QString& shortVersion, const OperatingSystemVersion& system,
         NewsChannel channel, const QSet<QString>& featureSignals, const QSet<QString>& sharedFeatureSignals);

    // "AppNews/1/<bundle id>/<version>/<system version>", sent as the user agent.
    [[nodiscard]] QString pageIdentity() const;
    [[nodiscard]] QString pageIdentity(NewsPagePresentationSource source) const;
};

// The program's bundle identifier and its version as major.minor.
[[nodiscard]] QString applicationBundleIdentifier();
[[nodiscard]] QString applicationShortVersionString();

} // namespace corvantis
