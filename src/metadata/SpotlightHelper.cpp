/*
 * Fills the metadata cache with a fixed set of search keys for one file, worked out from the tags
 * the extraction has already cached and from the file's statx times, extended attributes and MIME
 * type. `retrieveAndStoreAllTagsForPath` first asks the extraction helper for the file's tags. It
 * then builds one `FileItem` and walks four reader tables (text, list, number, date). Each table
 * entry either has a reader function or lists tags tried in order, and each non-empty result is
 * stored under the spotlight source. `addExtractionTags` puts the tags these readers name onto the
 * helper's white lists so that the extraction caches them.
 */
#include "metadata/SpotlightHelper.h"

#include "metadata/DateTimeOriginalParser.h"
#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStorage.h"
#include "toolkit/commons/Clock.h"
#include "toolkit/commons/StringHelpers.h"

#include <QFile>
#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

constexpr MetadataSource kSpotlight = MetadataSource::spotlight;
// Upper bound for an attribute whose size is asked for after the first 1024-byte read was too
// small; anything larger is treated as absent.
constexpr qsizetype kMaximumAttributeSize = 64 * 1024;

// The whole text must be a finite number: "12.5" gives 12.5, but "12.5 mm", " 12", "inf" and ""
// give nothing, because from_chars skips no whitespace and the end must reach the last byte.
std::optional<double> numberFromText(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (bytes.isEmpty() || error != std::errc() || end != bytes.constData() + bytes.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Nanoseconds are cut to whole milliseconds: tv_sec 10 with tv_nsec 999999999 gives 10999 ms after
// the epoch, in UTC.
QDateTime dateFromTimestamp(const struct statx_timestamp& stamp)
{
    return QDateTime::fromMSecsSinceEpoch(stamp.tv_sec * 1000 + stamp.tv_nsec / 1'000'000, Qt::UTC);
}

// Up to four extraction tags, tried in order; unused places stay null.
using Tags = std::array<const char16_t*, 4>;

// One file as the key readers see it: its status, its extended attributes, its MIME type and the
// values the extraction cached for it.
class FileItem {
public:
    FileItem(const QString& path, const MetadataStorage& storage, const DateTimeOriginalParser& dates)
        : m_path(path)
        , m_encodedPath(QFile::encodeName(path))
        , m_storage(storage)
        , m_dates(dates)
    {
        // One statx per item; every later date read uses this result, and a failed call leaves
        // `m_exists` false with the mask still zero.
        m_exists = ::statx(AT_FDCWD, m_encodedPath.constData(), AT_STATX_SYNC_AS_STAT,
                           STATX_MTIME | STATX_BTIME, &m_status) == 0;
    }

    [[nodiscard]] bool exists() const { return m_exists; }

    [[nodiscard]] std::optional<QDateTime> modificationDate() const
    {
        // Filesystems that do not supply a field leave its mask bit clear, so the date is reported
        // as missing rather than as the epoch.
        if (!(m_status.stx_mask & STATX_MTIME))
            return std::nullopt;
        return dateFromTimestamp(m_status.stx_mtime);
    }

    [[nodiscard]] std::optional<QDateTime> birthDate() const
    {
        // Birth time is often missing; callers then fall back or store nothing.
        if (!(m_status.stx_mask & STATX_BTIME))
            return std::nullopt;
        return dateFromTimestamp(m_status.stx_btime);
    }

    // The first non-empty cached text among the tags, each read in the cache's preferred order.
    [[nodiscard]] std::optional<QString> cached(const Tags& tags) const
    {
        // `Tags` pads unused places with null, so the first null ends the list.
        for (const char16_t* tag : tags) {
            if (!tag)
                break;
            std::optional<QString> value =
                m_storage.getPreferredStringValueWithFullPath(m_path, QString::fromUtf16(tag));
            // An empty cached text counts as missing, so the next tag is tried.
            if (value && !value->isEmpty())
                return value;
        }
        return std::nullopt;
    }

    [[nodiscard]] std::optional<double> cachedNumber(const Tags& tags) const
    {
        for (const char16_t* tag : tags) {
            if (!tag)
                break;
            // Each tag is read on its own so that a tag holding non-numeric text does not hide a
            // later tag with a number; with "ImageWidth#" cached as "abc" and "ImageWidth" as
            // "4000", the result is 4000.
            if (const std::optional<QString> text = cached({tag}))
                if (const std::optional<double> value = numberFromText(*text))
                    return value;
        }
        return std::nullopt;
    }

    // A cached list: the extraction gives the elements of a multi-value tag joined by ", " or on lines
    // of their own.
    [[nodiscard]] QStringList cachedList(const Tags& tags) const
    {
        // Only the first non-empty tag is split: "a, b\nc" gives a, b, c, while "a,b" stays one
        // element because the separator is exactly ", ".
        const std::optional<QString> text = cached(tags);
        if (!text)
            return {};
        QStringList elements;
        for (const QString& line : text->split(u'\n', Qt::SkipEmptyParts))
            elements << line.split(u", "_s, Qt::SkipEmptyParts);
        return elements;
    }

    [[nodiscard]] std::optional<QDateTime> cachedDate(const Tags& tags) const
    {
        for (const char16_t* tag : tags) {
            if (!tag)
                break;
            // Per tag, as in `cachedNumber`, so a date text the parser rejects falls through to
            // the next tag.
            if (const std::optional<QString> text = cached({tag}))
                if (std::optional<QDateTime> date = m_dates.parseISO8601WithString(*text))
                    return date;
        }
        return std::nullopt;
    }

    [[nodiscard]] std::optional<QString> attribute(const char* name) const
    {
        QByteArray value(1024, Qt::Uninitialized);
        // A first read into 1024 bytes covers most attributes without asking for the size first.
        ssize_t size = ::getxattr(m_encodedPath.constData(), name, value.data(), std::size_t(value.size()));
        if (size < 0 && errno == ERANGE) {
            // ERANGE means the buffer was too small; a null buffer asks for the size, and the
            // value is read once more at that size.
            size = ::getxattr(m_encodedPath.constData(), name, nullptr, 0);
            if (size <= 0 || size > kMaximumAttributeSize)
                return std::nullopt;
            value.resize(size);
            size = ::getxattr(m_encodedPath.constData(), name, value.data(), std::size_t(value.size()));
        }
        // A failed read (including a second ERANGE if the attribute grew in between) and a
        // zero-length value both count as no attribute.
        if (size <= 0)
            return std::nullopt;
        value.truncate(size);
        // Some tools store a C string with its terminator.
        while (value.endsWith('\0'))
            value.chop(1);
        if (value.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(value);
    }

    [[nodiscard]] const QString& mimeType() const
    {
        // Worked out once per item; `m_mimeType` stays null only until the first call.
        if (m_mimeType.isNull()) {
            // The name decides first; only a name that says nothing costs a read of the file's head.
            const QMimeDatabase database;
            QMimeType type = database.mimeTypeForFile(m_path, QMimeDatabase::MatchExtension);
            if (type.isDefault())
                type = database.mimeTypeForFile(m_path, QMimeDatabase::MatchContent);
            m_mimeType = type.name();
        }
        return m_mimeType;
    }

private:
    QString m_path;
    QByteArray m_encodedPath;
    const MetadataStorage& m_storage;
    const DateTimeOriginalParser& m_dates;
    // Zero-initialised so that a failed statx leaves `stx_mask` at 0 and both dates read as
    // missing.
    struct statx m_status {};
    bool m_exists = false;
    mutable QString m_mimeType;
};

// A key filled either from the first cached tag of `tags` that holds a value, or by `read`.

template <typename T> struct KeyReader {
    // When `read` is set it decides alone and `tags` is ignored; `{}` for tags means every place
    // is null.
    const char16_t* key;
    Tags tags;
    std::optional<T> (*read)(const FileItem&) = nullptr;
};

struct NumberReader {
    const char16_t* key;
    Tags tags;
    std::optional<double> (*read)(const FileItem&) = nullptr;
    // Only the number readers carry a rounding policy, passed to `textForNumber` when storing.
    SpotlightHelper::RoundingPolicy policy = SpotlightHelper::RoundingPolicy::dontRound;
};

std::optional<QString> copyright(const FileItem& item)
{
    return item.cached({u"Copyright", u"CopyrightNotice", u"Rights"});
}

std::optional<QString> comment(const FileItem& item)
{
    return item.attribute("user.xdg.comment");
}

std::optional<QStringList> keywords(const FileItem& item)
{
    // Embedded keywords come first; the xdg tags are appended only when not already present
    // (case-sensitive), so "Beach" twice is stored once.
    QStringList words = item.cachedList({u"Keywords", u"Subject"});
    if (const std::optional<QString> tags = item.attribute("user.xdg.tags")) {
        for (const QString& tag : trimmedCommaSeparatedComponents(*tags)) {
            if (!tag.isEmpty() && !words.contains(tag))
                words << tag;
        }
    }
    return words;
}

std::optional<QStringList> whereFroms(const FileItem& item)
{
    QStringList addresses;
    // Origin before referrer; either may be missing, and an empty list is not stored.
    for (const char* name : {"user.xdg.origin.url", "user.xdg.referrer.url"}) {
        if (const std::optional<QString> address = item.attribute(name))
            addresses << *address;
    }
    return addresses;
}

std::optional<QStringList> mediaTypes(const FileItem& item)
{
    const QString& type = item.mimeType();
    const bool video = type.startsWith(u"video/"_s);
    // A video counts as sound too when any audio tag is cached: "video/mp4" with AudioFormat gives
    // Video and Sound; an image gives an empty list.
    const bool audio = type.startsWith(u"audio/"_s) ||
                       (video && item.cached({u"AudioFormat", u"AudioSampleRate", u"AudioChannels"}));
    QStringList types;
    if (video)
        types << u"Video"_s;
    if (audio)
        types << u"Sound"_s;
    return types;
}

std::optional<QStringList> codecs(const FileItem& item)
{
    QStringList names;
    // At most two names: the video compressor, then the audio format, or the encoding when no
    // format is cached.
    for (const Tags& tags : {Tags{u"CompressorID"}, Tags{u"AudioFormat", u"Encoding"}}) {
        if (const std::optional<QString> name = item.cached(tags))
            names << *name;
    }
    return names;
}

// A GPS coordinate signed by its reference, for files where only the unsigned EXIF value exists.
std::optional<double> signedCoordinate(const FileItem& item, const char16_t* tag, const char16_t* refTag,
                                       QStringView negativeRef)
{
    std::optional<double> value = item.cachedNumber({tag});
    if (!value)
        return std::nullopt;
    const QString ref = item.cached({refTag}).value_or(QString());
    // Only a positive value is negated, so a raw value that is already negative keeps its sign;
    // 2.35 with reference "west" (any case) gives -2.35, and a missing reference leaves 2.35.
    if (*value > 0 && ref.startsWith(negativeRef, Qt::CaseInsensitive))
        *value = -*value;
    return value;
}

std::optional<double> pixelWidth(const FileItem& item)
{
    return item.cachedNumber({u"ImageWidth#", u"ImageWidth", u"ExifImageWidth"});
}

std::optional<double> pixelHeight(const FileItem& item)
{
    return item.cachedNumber({u"ImageHeight#", u"ImageHeight", u"ExifImageHeight"});
}

std::optional<double> dotsPerInch(const FileItem& item, const char16_t* tag)
{
    const std::optional<double> value = item.cachedNumber({tag});
    if (!value)
        return std::nullopt;
    const QString unit = item.cached({u"ResolutionUnit"}).value_or(QString());
    // A unit starting "cm" means dots per centimetre: 118.11 becomes about 300 dpi. The test is
    // case-sensitive, and any other unit is taken as inches.
    return unit.startsWith(u"cm"_s) ? *value * 2.54 : *value;
}

std::optional<QDateTime> contentCreationDate(const FileItem& item)
{
    // Embedded dates are tried first, and unparsable ones fall through to the file's birth time
    // when the filesystem records it.
    if (std::optional<QDateTime> embedded =
            item.cachedDate({u"DateTimeOriginal", u"CreateDate", u"CreationDate", u"MediaCreateDate"}))
        return embedded;
    return item.birthDate();
}

std::optional<QString> mimeType(const FileItem& item)
{
    return item.mimeType();
}

std::optional<double> pixelCount(const FileItem& item)
{
    const auto width = pixelWidth(item);
    const auto height = pixelHeight(item);
    // Needs both sides: 4000 × 3000 gives 12000000, and a missing height gives nothing.
    return width && height ? std::optional<double>(*width * *height) : std::nullopt;
}

std::optional<double> longitude(const FileItem& item)
{
    return signedCoordinate(item, u"GPSLongitude#", u"GPSLongitudeRef", u"W");
}

std::optional<double> latitude(const FileItem& item)
{
    return signedCoordinate(item, u"GPSLatitude#", u"GPSLatitudeRef", u"S");
}

// In km/h, whatever unit the file states.
std::optional<double> speed(const FileItem& item)
{
    const std::optional<double> value = item.cachedNumber({u"GPSSpeed#"});
    if (!value)
        return std::nullopt;
    const QString ref = item.cached({u"GPSSpeedRef"}).value_or(QString());
    // "M…" or "mph" is miles per hour and "N…" or "knots…" is knots, so 10 knots become 18.52
    // km/h; "K", or no reference, leaves the value as is.
    if (ref.startsWith(u'M') || ref == u"mph")
        return *value * 1.609344;
    if (ref.startsWith(u'N') || ref.startsWith(u"knots"))
        return *value * 1.852;
    return value;
}

// The aperture in APEX units, from the f-number the file states.
std::optional<double> apertureValue(const FileItem& item)
{
    const std::optional<double> f = item.cachedNumber({u"FNumber#", u"ApertureValue#"});
    // APEX aperture is 2·log2(N): f/4 gives 4 and f/2.8 gives about 2.97; zero or negative
    // f-numbers give nothing.
    return f && *f > 0 ? std::optional<double>(2 * std::log2(*f)) : std::nullopt;
}

std::optional<double> horizontalDpi(const FileItem& item)
{
    return dotsPerInch(item, u"XResolution#");
}
std::optional<double> verticalDpi(const FileItem& item)
{
    return dotsPerInch(item, u"YResolution#");
}

std::optional<QDateTime> modificationDate(const FileItem& item)
{
    return item.modificationDate();
}

// In the order the keys are stored.
const KeyReader<QString> kTextReaders[] = {
    {u"copyright", {}, copyright},
    {u"title", {u"Title", u"ObjectName"}},
    {u"comment", {}, comment},
    {u"colorspace", {u"ColorSpace"}},
    {u"make", {u"Make"}},
    {u"model", {u"Model"}},
    {u"colorprofilename", {u"ProfileDescription"}},
    {u"lensmodel", {u"LensModel", u"Lens"}},
    {u"headline", {u"Headline"}},
    {u"album", {u"Album"}},
    {u"editorialInstructions", {u"SpecialInstructions", u"Instructions"}},
    {u"city", {u"City"}},
    {u"stateorprovince", {u"Province-State", u"State"}},
    {u"country", {u"Country-PrimaryLocationName", u"Country"}},
    {u"gpstrack", {u"GPSTrack"}},
    {u"exifgpsversion", {u"GPSVersionID"}},
    {u"exifversion", {u"ExifVersion"}},
    {u"contenttype", {}, mimeType},
    {u"timestamp", {u"GPSDateTime"}},
    // The exposure time as the camera states it ("1/125"), beside the seconds below.
    {u"exposuretime", {u"ExposureTime"}},
};

// Lists are stored joined by ", "; tag entries go through `cachedList`, so only their first
// non-empty tag counts.
const KeyReader<QStringList> kListReaders[] = {
    {u"keywords", {}, keywords},     {u"authors", {u"Artist", u"Creator", u"Author"}},
    {u"codecs", {}, codecs},         {u"wherefroms", {}, whereFroms},
    {u"mediatypes", {}, mediaTypes}, {u"layernames", {u"LayerNames"}},
};

using Policy = SpotlightHelper::RoundingPolicy;

// Tags ending in "#" are the ones listed in `rawExtractionTags`; only duration is rounded when
// stored.
const NumberReader kNumberReaders[] = {
    {u"pixelheight", {}, pixelHeight},
    {u"pixelwidth", {}, pixelWidth},
    {u"pixelcount", {}, pixelCount},
    {u"imagedirection", {u"GPSImgDirection#", u"GPSImgDirection"}},
    {u"longitude", {}, longitude},
    {u"latitude", {}, latitude},
    {u"altitude", {u"GPSAltitude#"}},
    {u"speed", {}, speed},
    {u"exposureprogram", {u"ExposureProgram#"}},
    {u"fnumber", {u"FNumber#"}},
    {u"duration", {u"Duration#"}, nullptr, Policy::roundToOneDecimal},
    {u"isospeed", {u"ISO#", u"ISO"}},
    {u"focallength", {u"FocalLength#"}},
    {u"aperature", {}, apertureValue},
    {u"bitspersample", {u"BitsPerSample", u"AudioBitsPerSample", u"BitDepth"}},
    {u"exposuretimeseconds", {u"ExposureTime#"}},
    {u"resolutionwidthdpi", {}, horizontalDpi},
    {u"resolutionheightdpi", {}, verticalDpi},
    {u"totalbitrate", {u"AvgBitrate#"}},
    {u"videobitrate", {u"VideoBitrate#"}},
    {u"audiobitrate", {u"AudioBitrate#"}},
};

// Dates come only from reader functions; the date loop never looks at tags.
const KeyReader<QDateTime> kDateReaders[] = {
    {u"contentmodificationdate", {}, modificationDate},
    {u"contentcreationdate", {}, contentCreationDate},
};

bool isWholeInteger(double value)
{
    // The bounds are ±2^63, so the cast to qint64 in `textForNumber` stays in range; 3.0 passes,
    // 1e19 fails, and NaN fails because it never equals itself.
    return std::trunc(value) == value && value >= -9.2233720368547758e18 && value < 9.2233720368547758e18;
}

QString shortestText(double value)
{
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double: 0.1
    // gives "0.1" and 1e19 gives "1e+19".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

SpotlightHelper& SpotlightHelper::shared()
{
    // Built on first call from the shared storage, extraction helper and date parser, and kept for
    // the life of the program.
    static SpotlightHelper helper(MetadataStorage::shared(), &ExifToolHelper::sharedInstance(),
                                  DateTimeOriginalParser::sharedInstance());
    return helper;
}

SpotlightHelper::SpotlightHelper(MetadataStorage& storage, ExifToolHelper* extraction,
                                 const DateTimeOriginalParser& dates)
    : m_storage(storage)
    , m_extraction(extraction)
    , m_dates(dates)
{
}

QStringList SpotlightHelper::extractionTags()
{
    // Tags read by name in the reader tables, for the white list of the extraction child.
    return {u"Copyright"_s,
            u"CopyrightNotice"_s,
            u"Rights"_s,
            u"ProfileDescription"_s,
            u"Headline"_s,
            u"SpecialInstructions"_s,
            u"Instructions"_s,
            u"State"_s,
            u"Country-PrimaryLocationName"_s,
            u"GPSTrack"_s,
            u"GPSVersionID"_s,
            u"ExifVersion"_s,
            u"GPSDateTime"_s,
            u"GPSSpeedRef"_s,
            u"ResolutionUnit"_s,
            u"Subject"_s,
            u"Creator"_s,
            u"Author"_s,
            u"LayerNames"_s,
            u"MediaCreateDate"_s};
}

QStringList SpotlightHelper::rawExtractionTags()
{
    // Tags whose raw numeric values the number readers parse; they go on the raw white list.
    return {u"ExposureTime#"_s,    u"FNumber#"_s,      u"ApertureValue#"_s, u"GPSImgDirection#"_s,
            u"GPSLatitude#"_s,     u"GPSLongitude#"_s, u"GPSAltitude#"_s,   u"GPSSpeed#"_s,
            u"ExposureProgram#"_s, u"XResolution#"_s,  u"YResolution#"_s,   u"AvgBitrate#"_s,
            u"VideoBitrate#"_s};
}

void SpotlightHelper::addExtractionTags(ExifToolHelper& helper)
{
    // Keeps the existing order and appends only what is missing, so calling this twice leaves both
    // lists unchanged.
    auto withMissing = [](QStringList list, const QStringList& additions) {
        for (const QString& tag : additions) {
            if (!list.contains(tag))
                list << tag;
        }
        return list;
    };
    helper.setWhiteList(withMissing(helper.whiteList(), extractionTags()));
    helper.setRawWhiteList(withMissing(helper.rawWhiteList(), rawExtractionTags()));
}

QDateTime SpotlightHelper::getContentCreateDateWithPath(const QString& fullPath) const
{
    const FileItem item(fullPath, m_storage, m_dates);
    // A missing file, or one without any creation date, gets the fixed distant-past date below
    // instead of an invalid one.
    if (item.exists()) {
        if (std::optional<QDateTime> date = contentCreationDate(item))
            return *date;
    }
    return QDateTime::fromSecsSinceEpoch(qint64(kReferenceDateUnixOffset + kDistantPastTimeInterval),
                                         Qt::UTC);
}

std::optional<QString> SpotlightHelper::getItemCopyrightWithPath(const QString& fullPath) const
{
    const FileItem item(fullPath, m_storage, m_dates);
    return item.exists() ? copyright(item) : std::nullopt;
}

QString SpotlightHelper::textForNumber(double value, RoundingPolicy policy)
{
    // The whole-number test comes before rounding: 12.0 gives "12" under either policy.
    if (isWholeInteger(value))
        return QString::number(qint64(value));
    if (policy == RoundingPolicy::roundToOneDecimal && std::isfinite(value)) {
        // One decimal, then a trailing ".0" is dropped: 12.34 gives "12.3", 2.96 gives "3.0" and
        // then "3", and -0.04 gives "-0.0", then "-0", then "0".
        QString text = QString::number(value, 'f', 1);
        if (text.endsWith(u".0"_s))
            text.chop(2);
        return text == u"-0"_s ? u"0"_s : text;
    }
    return shortestText(value);
}

void SpotlightHelper::retrieveAndStoreAllTagsForPath(const QString& fullPath)
{
    // Without an extraction helper only what is already cached is used; geolocation is not asked
    // for here.
    if (m_extraction)
        m_extraction->obtainMetaDataForPath(fullPath, false);
    const FileItem item(fullPath, m_storage, m_dates);
    // A file that statx cannot see gets no keys, even though the extraction above was asked for
    // it.
    if (!item.exists())
        return;

    for (const auto& reader : kTextReaders) {
        const std::optional<QString> text = reader.read ? reader.read(item) : item.cached(reader.tags);
        if (text && !text->isEmpty())
            m_storage.storeWithFullPathString(fullPath, kSpotlight, QString::fromUtf16(reader.key), *text);
    }
    for (const auto& reader : kListReaders) {
        const std::optional<QStringList> list =
            reader.read ? reader.read(item) : std::optional<QStringList>(item.cachedList(reader.tags));
        if (list && !list->isEmpty())
            m_storage.storeWithFullPathString(fullPath, kSpotlight, QString::fromUtf16(reader.key),
                                              joinedWithCommaSpace(*list));
    }
    for (const auto& reader : kNumberReaders) {
        const std::optional<double> value = reader.read ? reader.read(item) : item.cachedNumber(reader.tags);
        if (!value)
            continue;
        const QString key = QString::fromUtf16(reader.key);
        m_storage.storeWithFullPathString(fullPath, kSpotlight, key, textForNumber(*value, reader.policy));
        // Only a fractional duration gets the human-readable form, made from the unrounded value:
        // 12.34 is stored as "12.3" and formatted from 12.34.
        if (key == u"duration" && !isWholeInteger(*value))
            m_storage.storeWithFullPathString(fullPath, kSpotlight, u"human_readable_duration"_s,
                                              formatAsDaysAndHoursAndMinutes(*value));
    }
    for (const auto& reader : kDateReaders) {
        const std::optional<QDateTime> date = reader.read ? reader.read(item) : std::nullopt;
        if (!date)
            continue;
        const QString key = QString::fromUtf16(reader.key);
        // Each date key is stored as a date and again as text under the same key.
        m_storage.storeWithFullPathDate(fullPath, kSpotlight, key, *date);
        // The tags read texts; a colon would show as a slash in a name, so the time uses dots.
        m_storage.storeWithFullPathString(fullPath, kSpotlight, key,
                                          date->toLocalTime().toString(u"yyyy-MM-dd HH.mm.ss"_s));
    }
}

} // namespace corvantis
