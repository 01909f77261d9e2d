#pragma once

#include <QDateTime>
#include <QString>

#include <unicode/uversion.h>

#include <memory>
#include <mutex>
#include <optional>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace corvantis {

// Turns the date texts found in metadata ("2021:03:04 12:34:56", "2021-03-04T12:34:56.789+02:00" and
// their variants) into absolute dates (QDateTime in UTC). Texts without an offset are read in the time
// zone fixed when the parser is made.
class DateTimeOriginalParser {
public:
    // The process-wide parser, in the system's time zone as it was at first use.
    [[nodiscard]] static DateTimeOriginalParser& sharedInstance();

    // `timeZoneId` is an IANA zone ("Europe/Berlin"); empty means the system's current zone. Tests use
    // it to fix the zone of texts without an offset.
    explicit DateTimeOriginalParser(const QString& timeZoneId = {});
    ~DateTimeOriginalParser();
    DateTimeOriginalParser(const DateTimeOriginalParser&) = delete;
    DateTimeOriginalParser& operator=(const DateTimeOriginalParser&) = delete;

    // ISO 8601 forms: "T"/"t" separator, a trailing "Z" (dropped, so the time reads as local time) and a
    // fraction of a second.
    [[nodiscard]] std::optional<QDateTime> parseISO8601WithString(const QString& string) const;
    // The five known formats, first match wins; the whole text must match.
    [[nodiscard]] std::optional<QDateTime> dateWithKnownFormatsFromString(const QString& string) const;
    // Adds an EXIF sub-second value: "5" adds 0.5 s, "05" adds 0.05 s. A value that is not a number
    // leaves the date unchanged.
    [[nodiscard]] QDateTime addWithSubSecondString(const QString& subSecond, const QDateTime& to) const;

private:
    struct Formats;

    // ICU formatters keep parse state, so every thread parses with its own clones of these.
    [[nodiscard]] Formats& formatsForThisThread() const;
    // The formatters the clones are made from, made at the first call; `m_cloneMutex` is held.
    [[nodiscard]] const Formats& prototypesLocked() const;

    std::unique_ptr<icu::TimeZone> m_zone;
    mutable std::unique_ptr<Formats> m_prototypes;
    quint64 m_id = 0;
    mutable std::mutex m_cloneMutex;
};

} // namespace corvantis
