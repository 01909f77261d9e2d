#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

class DateTimeOriginalParser;
class ExifToolHelper;
class MetadataStorage;

// Fills the desktop-metadata keys of a file ("title", "keywords", "pixelwidth", "duration",
// "contentmodificationdate", ...) in the spotlight source of the metadata cache. Linux keeps no
// system-wide metadata index, so the values come from what the file itself offers: the embedded
// values the extraction child already cached, statx, the freedesktop extended attributes and the
// MIME type. Keys with no Linux source ("dateadded", "downloadDate", "participants", "editors",
// "version", "namedlocation") are never stored.
//
// Keeps no per-file state; safe from any thread. The caller marks a path as read.
class SpotlightHelper {
public:
    enum class RoundingPolicy { roundToOneDecimal, dontRound };

    [[nodiscard]] static SpotlightHelper& shared();

    // `extraction` is asked, through its own once-per-path mark, to fill the cache with the file's
    // embedded values first; null leaves the cache as it is (tests). `dates` reads embedded date texts.
    SpotlightHelper(MetadataStorage& storage, ExifToolHelper* extraction,
                    const DateTimeOriginalParser& dates);
    SpotlightHelper(const SpotlightHelper&) = delete;
    SpotlightHelper& operator=(const SpotlightHelper&) = delete;

    // The extraction tags (plain and "#" raw) these keys are derived from, beyond the application's
    // own lists. Adds the missing ones to the helper's lists; adding again changes nothing. Must run
    // before the first extraction request, which starts the child with the lists of that moment.
    [[nodiscard]] static QStringList extractionTags();
    [[nodiscard]] static QStringList rawExtractionTags();
    static void addExtractionTags(ExifToolHelper& helper);

    // Embedded capture date, else the file's birth time; the distant past when neither exists.
    [[nodiscard]] QDateTime getContentCreateDateWithPath(const QString& fullPath) const;
    [[nodiscard]] std::optional<QString> getItemCopyrightWithPath(const QString& fullPath) const;

    // Reads every key and stores what it finds: texts, and dates both as dates and as texts
    // ("2021-03-04 12.34.56", local time, no colons so the name stays readable). Nothing is stored for
    // a path that does not exist.
    void retrieveAndStoreAllTagsForPath(const QString& fullPath);

    // The text of a number value: whole numbers plainly ("1920"), others as the shortest text that
    // reads back ("2.8", "1e-05"), or with at most one decimal ("125.4") under roundToOneDecimal.
    [[nodiscard]] static QString textForNumber(double value, RoundingPolicy policy);

private:
    MetadataStorage& m_storage;
    ExifToolHelper* m_extraction;
    const DateTimeOriginalParser& m_dates;
};

} // namespace corvantis
