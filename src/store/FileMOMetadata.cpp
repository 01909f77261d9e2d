// The metadata values of the file record: each reads one or more keys of the metadata cache in the
// preferred source order and answers the first value present, some of them reshaped.
#include "store/FileMO.h"

#include "metadata/BWFTimecode.h"
#include "platform/UserDefaults.h"
#include "toolkit/commons/StringHelpers.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The text's leading integer ("3725 s" -> 3725), saturated to 64 bits; none without one.
std::optional<qint64> leadingInteger(const QString& text)
{
    // The parsing rule is left to the shared `UserDefaults::toInteger` conversion. Callers here
    // rely only on getting none when the text yields no integer.
    return UserDefaults::toInteger(QVariant(text));
}

// The text's leading decimal number, read the same way whatever the user's locale.
std::optional<double> leadingNumber(const QString& text)
{
    // `std::from_chars` accepts no leading whitespace, so the text is trimmed first. Latin-1 bytes
    // suffice because only digits, sign, point and exponent can be parsed, and any other character
    // simply ends the number.
    QByteArray bytes = text.trimmed().toLatin1();
    // `std::from_chars` rejects a leading plus sign, so one is dropped first: "+29.97" becomes
    // "29.97" and then parses.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double value = 0;
    // With `general` format both fixed and scientific notation parse, and the decimal point is
    // always "." whatever the locale. Parsing stops at the first unusable character, so "29.97
    // fps" yields 29.97.
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value,
                                              std::chars_format::general);
    // Three cases give none: nothing was consumed ("fps"), the parse failed (an out-of-range
    // "1e999"), or the result is infinite or NaN, which `from_chars` produces for "inf" and "nan".
    if (error != std::errc() || end == bytes.constData() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value is taken by value and padded in the copy. Only a value of exactly one UTF-16 unit
// changes: "7" becomes "07", while "12", "" and none pass through unchanged.
std::optional<QString> zeroPadded(std::optional<QString> value)
{
    if (value && value->size() == 1)
        value->prepend(u'0');
    return value;
}

// `durationInSeconds` read as a signed 32-bit integer.
std::optional<int> wholeSeconds(const std::optional<QString>& seconds)
{
    // A missing duration stays none, so both formatted duration getters answer none too.
    if (!seconds)
        return std::nullopt;
    // A present duration with no leading integer counts as 0 seconds rather than none, so "abc"
    // formats as "00_00".
    const qint64 value = leadingInteger(*seconds).value_or(0);
    // Clamping before the narrowing cast makes a huge 64-bit value saturate at the `int` limits
    // instead of wrapping, and the `%d` formats then get a true `int`.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

using Getter = std::optional<QString> (FileMO::*)();

// The views point at UTF-16 string literals, which have static storage, so both the table and the
// hash keyed on these views stay valid for the whole run.
struct NamedGetter {
    QStringView name;
    Getter getter;
};

// Every metadata getter by name, for the tag library and other look-ups by key.
const NamedGetter kGetters[] = {
    {u"imageWidth", &FileMO::imageWidth},
    {u"imageHeight", &FileMO::imageHeight},
    {u"exifImageWidth", &FileMO::exifImageWidth},
    {u"exifImageHeight", &FileMO::exifImageHeight},
    {u"sourceImageWidth", &FileMO::sourceImageWidth},
    {u"sourceImageHeight", &FileMO::sourceImageHeight},
    {u"dpi", &FileMO::dpi},
    {u"retinaScale", &FileMO::retinaScale},
    {u"bitDepth", &FileMO::bitDepth},
    {u"colorMode", &FileMO::colorMode},
    {u"colorComponents", &FileMO::colorComponents},
    {u"colorSpace", &FileMO::colorSpace},
    {u"cameraMake", &FileMO::cameraMake},
    {u"cameraModel", &FileMO::cameraModel},
    {u"cameraSerialNumber", &FileMO::cameraSerialNumber},
    {u"lens", &FileMO::lens},
    {u"lensMake", &FileMO::lensMake},
    {u"lensModel", &FileMO::lensModel},
    {u"focalLength", &FileMO::focalLength},
    {u"focalLength35mm", &FileMO::focalLength35mm},
    {u"aperture", &FileMO::aperture},
    {u"exposureTime", &FileMO::exposureTime},
    {u"exposureCompensation", &FileMO::exposureCompensation},
    {u"shutterSpeed", &FileMO::shutterSpeed},
    {u"shutterCount", &FileMO::shutterCount},
    {u"iso", &FileMO::iso},
    {u"focusMode", &FileMO::focusMode},
    {u"autoFocus", &FileMO::autoFocus},
    {u"gpsLatitude", &FileMO::gpsLatitude},
    {u"gpsLatitudeRef", &FileMO::gpsLatitudeRef},
    {u"gpsLongitude", &FileMO::gpsLongitude},
    {u"gpsLongitudeRef", &FileMO::gpsLongitudeRef},
    {u"gpsAltitude", &FileMO::gpsAltitude},
    {u"gpsAltitudeRef", &FileMO::gpsAltitudeRef},
    {u"gpsImgDirection", &FileMO::gpsImgDirection},
    {u"gpsImgDirectionRef", &FileMO::gpsImgDirectionRef},
    {u"gpsPosition", &FileMO::gpsPosition},
    {u"iptcTitle", &FileMO::iptcTitle},
    {u"caption", &FileMO::caption},
    {u"keywords", &FileMO::keywords},
    {u"iptcSublocation", &FileMO::iptcSublocation},
    {u"iptcCity", &FileMO::iptcCity},
    {u"iptcProvinceState", &FileMO::iptcProvinceState},
    {u"iptcCountry", &FileMO::iptcCountry},
    {u"imageUserComment", &FileMO::imageUserComment},
    {u"videoFrameRate", &FileMO::videoFrameRate},
    {u"compressorName", &FileMO::compressorName},
    {u"compressorID", &FileMO::compressorID},
    {u"durationInSeconds", &FileMO::durationInSeconds},
    {u"duration_MM_SS", &FileMO::duration_MM_SS},
    {u"duration_HH_MM_SS", &FileMO::duration_HH_MM_SS},
    {u"studio", &FileMO::studio},
    {u"tvNetwork", &FileMO::tvNetwork},
    {u"tvShow", &FileMO::tvShow},
    {u"tvSeason", &FileMO::tvSeason},
    {u"tv0Season", &FileMO::tv0Season},
    {u"tvEpisode", &FileMO::tvEpisode},
    {u"tv0Episode", &FileMO::tv0Episode},
    {u"artistName", &FileMO::artistName},
    {u"albumArtistName", &FileMO::albumArtistName},
    {u"albumName", &FileMO::albumName},
    {u"songName", &FileMO::songName},
    {u"genreName", &FileMO::genreName},
    {u"trackNum", &FileMO::trackNum},
    {u"trackNumZeroPadded", &FileMO::trackNumZeroPadded},
    {u"numTracks", &FileMO::numTracks},
    {u"numTracksZeroPadded", &FileMO::numTracksZeroPadded},
    {u"cdNum", &FileMO::cdNum},
    {u"cdNumZeroPadded", &FileMO::cdNumZeroPadded},
    {u"numCds", &FileMO::numCds},
    {u"numCdsZeroPadded", &FileMO::numCdsZeroPadded},
    {u"recordYear", &FileMO::recordYear},
    {u"beatsPerMinute", &FileMO::beatsPerMinute},
    {u"audioBitRate", &FileMO::audioBitRate},
    {u"averageBitRate", &FileMO::averageBitRate},
    {u"audioSampleRate", &FileMO::audioSampleRate},
    {u"audioBitDepth", &FileMO::audioBitDepth},
    {u"audioChannels", &FileMO::audioChannels},
    {u"audioFormat", &FileMO::audioFormat},
    {u"scene", &FileMO::scene},
    {u"take", &FileMO::take},
    {u"tape", &FileMO::tape},
    {u"note", &FileMO::note},
    {u"project", &FileMO::project},
    {u"circled", &FileMO::circled},
    {u"originator", &FileMO::originator},
    {u"bwfOriginalFilename", &FileMO::bwfOriginalFilename},
    {u"bwfOriginalFilenameNoExtension", &FileMO::bwfOriginalFilenameNoExtension},
    {u"trackNames", &FileMO::trackNames},
    {u"timecodeRate", &FileMO::timecodeRate},
    {u"timecodeFlag", &FileMO::timecodeFlag},
    {u"startTimecode", &FileMO::startTimecode},
    {u"startTimecode_HH_MM_SS_FF", &FileMO::startTimecode_HH_MM_SS_FF},
    {u"startTimecode_HHMMSSFF", &FileMO::startTimecode_HHMMSSFF},
    {u"fileSize", &FileMO::fileSize},
    {u"fileSizeInBytes", &FileMO::fileSizeInBytes},
    {u"uuid30", &FileMO::uuid30},
    {u"uuid8", &FileMO::uuid8},
    {u"uuid16", &FileMO::uuid16},
    {u"uuid24", &FileMO::uuid24},
};

// The hash is a function-local static, built once on first use; C++ makes that initialisation
// thread-safe. Look-ups compare view contents, so any `QStringView` with the right characters
// finds its entry.
const QHash<QStringView, Getter>& gettersByName()
{
    static const QHash<QStringView, Getter> byName = [] {
        QHash<QStringView, Getter> map;
        // If a name appeared twice in the table, `insert` would keep the later getter for it.
        for (const NamedGetter& entry : kGetters)
            map.insert(entry.name, entry.getter);
        return map;
    }();
    return byName;
}

} // namespace

// Keys are tried in list order, and the first one whose value is present wins, even an empty
// string. An empty key list answers none.
std::optional<QString> FileMO::firstPreferredValue(std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        // Each key is turned into a `QString` for the call. Repeated calls cost no extra reading,
        // because the tags are loaded only once per object.
        if (std::optional<QString> value = preferredMetadataString(key.toString()))
            return value;
    }
    return std::nullopt;
}

std::optional<QString> FileMO::metadataValueForKey(QStringView getterName)
{
    // An unknown name maps to a null member pointer, which is checked before the call through
    // `this->*`. That makes an unknown name indistinguishable from a known getter without a value;
    // `isMetadataGetterName` tells the two apart.
    const Getter getter = gettersByName().value(getterName, nullptr);
    if (!getter)
        return std::nullopt;
    return (this->*getter)();
}

bool FileMO::isMetadataGetterName(QStringView getterName)
{
    return gettersByName().contains(getterName);
}

QStringList FileMO::metadataGetterNames()
{
    // The names are built from the array, not the hash, because `QHash` iteration order is
    // unspecified while the array keeps its declared order.
    QStringList names;
    for (const NamedGetter& entry : kGetters)
        names << entry.name.toString();
    return names;
}

// --- Image

std::optional<QString> FileMO::imageWidth()
{
    // The fallbacks run in order: a file whose cache holds only "ExifImageWidth" answers that
    // value, but any "BestImageWidth#" or "ImageWidth#" value takes precedence.
    return firstPreferredValue({u"BestImageWidth#", u"ImageWidth#", u"ExifImageWidth"});
}
std::optional<QString> FileMO::imageHeight()
{
    return firstPreferredValue({u"BestImageHeight#", u"ImageHeight#", u"ExifImageHeight"});
}
std::optional<QString> FileMO::exifImageWidth()
{
    // Unlike `imageWidth`, this reads the one key only, with no fallback.
    return firstPreferredValue({u"ExifImageWidth"});
}
std::optional<QString> FileMO::exifImageHeight()
{
    return firstPreferredValue({u"ExifImageHeight"});
}
std::optional<QString> FileMO::sourceImageWidth()
{
    return firstPreferredValue({u"SourceImageWidth#"});
}
std::optional<QString> FileMO::sourceImageHeight()
{
    return firstPreferredValue({u"SourceImageHeight#"});
}
std::optional<QString> FileMO::dpi()
{
    return firstPreferredValue({u"BestDPI#"});
}
std::optional<QString> FileMO::retinaScale()
{
    // A present scale wins outright. Otherwise a present DPI value yields an empty string; only
    // its presence matters, and its text is discarded.
    if (std::optional<QString> scale = firstPreferredValue({u"BestRetinaScale"}))
        return scale;
    if (firstPreferredValue({u"BestDPI#"}))
        return u""_s;
    return std::nullopt;
}
std::optional<QString> FileMO::bitDepth()
{
    // Like most getters here, it answers the cached text unchanged.
    return firstPreferredValue({u"BitDepth"});
}
std::optional<QString> FileMO::colorMode()
{
    return firstPreferredValue({u"ColorMode"});
}
std::optional<QString> FileMO::colorComponents()
{
    return firstPreferredValue({u"ColorComponents"});
}
std::optional<QString> FileMO::colorSpace()
{
    return firstPreferredValue({u"ColorSpace"});
}

// --- Camera and exposure

std::optional<QString> FileMO::cameraMake()
{
    // The "#"-suffixed key is preferred, and the plain key serves only when it is absent; several
    // other getters below follow the same pairing.
    return firstPreferredValue({u"Make#", u"Make"});
}
std::optional<QString> FileMO::cameraModel()
{
    return firstPreferredValue({u"Model#", u"Model"});
}
std::optional<QString> FileMO::cameraSerialNumber()
{
    return firstPreferredValue({u"SerialNumber"});
}
std::optional<QString> FileMO::lens()
{
    return firstPreferredValue({u"Lens"});
}
std::optional<QString> FileMO::lensMake()
{
    return firstPreferredValue({u"LensMake"});
}
std::optional<QString> FileMO::lensModel()
{
    return firstPreferredValue({u"LensModel"});
}
std::optional<QString> FileMO::focalLength()
{
    return firstPreferredValue({u"FocalLength#"});
}
std::optional<QString> FileMO::focalLength35mm()
{
    return firstPreferredValue({u"FocalLengthIn35mmFormat#"});
}
std::optional<QString> FileMO::aperture()
{
    return firstPreferredValue({u"Aperture"});
}
std::optional<QString> FileMO::exposureTime()
{
    return firstPreferredValue({u"ExposureTime"});
}
std::optional<QString> FileMO::exposureCompensation()
{
    return firstPreferredValue({u"ExposureCompensation"});
}
std::optional<QString> FileMO::shutterSpeed()
{
    return firstPreferredValue({u"ShutterSpeed"});
}
std::optional<QString> FileMO::shutterCount()
{
    return firstPreferredValue({u"ShutterCount"});
}
std::optional<QString> FileMO::iso()
{
    return firstPreferredValue({u"ISO#"});
}
std::optional<QString> FileMO::focusMode()
{
    return firstPreferredValue({u"FocusMode"});
}
std::optional<QString> FileMO::autoFocus()
{
    return firstPreferredValue({u"AutoFocus"});
}

// --- GPS

std::optional<QString> FileMO::gpsLatitude()
{
    // The GPS getters each read a single key and return the cached text as is, with no conversion
    // of units or references.
    return firstPreferredValue({u"GPSLatitude"});
}
std::optional<QString> FileMO::gpsLatitudeRef()
{
    return firstPreferredValue({u"GPSLatitudeRef"});
}
std::optional<QString> FileMO::gpsLongitude()
{
    return firstPreferredValue({u"GPSLongitude"});
}
std::optional<QString> FileMO::gpsLongitudeRef()
{
    return firstPreferredValue({u"GPSLongitudeRef"});
}
std::optional<QString> FileMO::gpsAltitude()
{
    return firstPreferredValue({u"GPSAltitude"});
}
std::optional<QString> FileMO::gpsAltitudeRef()
{
    return firstPreferredValue({u"GPSAltitudeRef"});
}
std::optional<QString> FileMO::gpsImgDirection()
{
    return firstPreferredValue({u"GPSImgDirection"});
}
std::optional<QString> FileMO::gpsImgDirectionRef()
{
    return firstPreferredValue({u"GPSImgDirectionRef"});
}
std::optional<QString> FileMO::gpsPosition()
{
    return firstPreferredValue({u"GPSPosition"});
}

// --- IPTC and comments

std::optional<QString> FileMO::iptcTitle()
{
    // The title is read from the "ObjectName" key.
    return firstPreferredValue({u"ObjectName"});
}
std::optional<QString> FileMO::caption()
{
    return firstPreferredValue({u"Caption-Abstract"});
}
std::optional<QString> FileMO::keywords()
{
    return firstPreferredValue({u"Keywords"});
}
std::optional<QString> FileMO::iptcSublocation()
{
    return firstPreferredValue({u"Sub-location"});
}
std::optional<QString> FileMO::iptcCity()
{
    return firstPreferredValue({u"City"});
}
std::optional<QString> FileMO::iptcProvinceState()
{
    return firstPreferredValue({u"Province-State"});
}
std::optional<QString> FileMO::iptcCountry()
{
    return firstPreferredValue({u"Country"});
}
std::optional<QString> FileMO::imageUserComment()
{
    return firstPreferredValue({u"UserComment"});
}

// --- Video

std::optional<QString> FileMO::videoFrameRate()
{
    // The cached frame rate is returned raw, unlike `timecodeRate`, which reparses and reformats
    // its value.
    return firstPreferredValue({u"VideoFrameRate"});
}
std::optional<QString> FileMO::compressorName()
{
    return firstPreferredValue({u"CompressorName"});
}
std::optional<QString> FileMO::compressorID()
{
    return firstPreferredValue({u"CompressorID"});
}
std::optional<QString> FileMO::durationInSeconds()
{
    std::optional<QString> seconds = firstPreferredValue({u"Duration#"});
    if (seconds) {
        // Everything from the first "." is cut off without rounding: "12.75" gives "12", and
        // "1.2.3" gives "1". A value without a dot is returned unchanged.
        const qsizetype dot = seconds->indexOf(u'.');
        if (dot >= 0)
            seconds->truncate(dot);
    }
    return seconds;
}
std::optional<QString> FileMO::duration_MM_SS()
{
    const std::optional<int> n = wholeSeconds(durationInSeconds());
    if (!n)
        return std::nullopt;
    // Minutes are not capped at 59: 3725 s gives "62_05", and 6000 s gives "100_00", since `%02d`
    // sets only a minimum width.
    return QString::asprintf("%02d_%02d", *n / 60, *n % 60);
}
std::optional<QString> FileMO::duration_HH_MM_SS()
{
    const std::optional<int> n = wholeSeconds(durationInSeconds());
    if (!n)
        return std::nullopt;
    const int hours = *n / 3600;
    // Minutes are the total minutes less whole hours. For 3725 s, hours = 1, minutes = 62 - 60 = 2
    // and seconds = 5, giving "01_02_05".
    return QString::asprintf("%02d_%02d_%02d", hours, *n / 60 - hours * 60, *n % 60);
}
std::optional<QString> FileMO::studio()
{
    return firstPreferredValue({u"Studio"});
}
std::optional<QString> FileMO::tvNetwork()
{
    return firstPreferredValue({u"TVNetworkName"});
}
std::optional<QString> FileMO::tvShow()
{
    return firstPreferredValue({u"TVShow"});
}
std::optional<QString> FileMO::tvSeason()
{
    return firstPreferredValue({u"TVSeason"});
}
std::optional<QString> FileMO::tv0Season()
{
    // Season "3" becomes "03"; the padding rules are those of `zeroPadded`.
    return zeroPadded(tvSeason());
}
std::optional<QString> FileMO::tvEpisode()
{
    return firstPreferredValue({u"TVEpisode"});
}
std::optional<QString> FileMO::tv0Episode()
{
    return zeroPadded(tvEpisode());
}

// --- Music

std::optional<QString> FileMO::artistName()
{
    // Without an "Artist#" value, the album artist from "Albumartist" stands in. Keys differ by
    // case, so "AlbumArtist" below is a separate key.
    return firstPreferredValue({u"Artist#", u"Albumartist"});
}
std::optional<QString> FileMO::albumArtistName()
{
    return firstPreferredValue({u"AlbumArtist", u"Albumartist"});
}
std::optional<QString> FileMO::albumName()
{
    return firstPreferredValue({u"Album#"});
}
std::optional<QString> FileMO::songName()
{
    return firstPreferredValue({u"Title#"});
}
std::optional<QString> FileMO::genreName()
{
    return firstPreferredValue({u"Genre"});
}
std::optional<QString> FileMO::trackNum()
{
    // The lowercase "track" key is distinct from any capitalised form.
    return firstPreferredValue({u"track"});
}
std::optional<QString> FileMO::trackNumZeroPadded()
{
    return zeroPadded(trackNum());
}
std::optional<QString> FileMO::numTracks()
{
    return firstPreferredValue({u"numTrack", u"Totaltracks"});
}
std::optional<QString> FileMO::numTracksZeroPadded()
{
    // The total is padded the same way as the track number, so "9" becomes "09".
    return zeroPadded(numTracks());
}
std::optional<QString> FileMO::cdNum()
{
    // "cd" is preferred, and "Discnumber" serves only when "cd" is absent.
    return firstPreferredValue({u"cd", u"Discnumber"});
}
std::optional<QString> FileMO::cdNumZeroPadded()
{
    return zeroPadded(cdNum());
}
std::optional<QString> FileMO::numCds()
{
    return firstPreferredValue({u"numCds", u"Disctotal"});
}
std::optional<QString> FileMO::numCdsZeroPadded()
{
    return zeroPadded(numCds());
}
std::optional<QString> FileMO::recordYear()
{
    // A present "Year" value is returned as is, without any length check.
    if (std::optional<QString> year = firstPreferredValue({u"Year"}))
        return year;
    const std::optional<QString> created = firstPreferredValue({u"ContentCreateDate"});
    // Only a value of five or more characters is cut to its first four, so a "ContentCreateDate"
    // of exactly four characters yields none here.
    if (created && created->size() >= 5)
        return created->left(4);
    return std::nullopt;
}
std::optional<QString> FileMO::beatsPerMinute()
{
    // "BeatsPerMinute" is preferred over "Bpm#".
    return firstPreferredValue({u"BeatsPerMinute", u"Bpm#"});
}

// --- Audio

std::optional<QString> FileMO::audioBitRate()
{
    // The plain key is tried before its "#"-suffixed form.
    return firstPreferredValue({u"AudioBitrate", u"AudioBitrate#"});
}
std::optional<QString> FileMO::averageBitRate()
{
    return firstPreferredValue({u"AvgBitrate"});
}
std::optional<QString> FileMO::audioSampleRate()
{
    // The fallback key "SampleRate" is also one of the inputs of the start timecode.
    return firstPreferredValue({u"AudioSampleRate", u"SampleRate"});
}
std::optional<QString> FileMO::audioBitDepth()
{
    return firstPreferredValue({u"BitsPerSample", u"AudioBitsPerSample"});
}
std::optional<QString> FileMO::audioChannels()
{
    return firstPreferredValue({u"NumChannels", u"AudioChannels"});
}
std::optional<QString> FileMO::audioFormat()
{
    return firstPreferredValue({u"Encoding", u"AudioFormat"});
}

// --- Broadcast-wave production values and timecode

std::optional<QString> FileMO::scene()
{
    return firstPreferredValue({u"BwfxmlScene"});
}
std::optional<QString> FileMO::take()
{
    return firstPreferredValue({u"BwfxmlTake"});
}
std::optional<QString> FileMO::tape()
{
    return firstPreferredValue({u"BwfxmlTape"});
}
std::optional<QString> FileMO::note()
{
    return firstPreferredValue({u"BwfxmlNote"});
}
std::optional<QString> FileMO::project()
{
    return firstPreferredValue({u"BwfxmlProject"});
}
std::optional<QString> FileMO::circled()
{
    return firstPreferredValue({u"BwfxmlCircled"});
}
std::optional<QString> FileMO::originator()
{
    // "Originator" is preferred over the BWF XML "BwfxmlOriginator".
    return firstPreferredValue({u"Originator", u"BwfxmlOriginator"});
}
std::optional<QString> FileMO::bwfOriginalFilename()
{
    return firstPreferredValue({u"BwfxmlHistoryOriginalFilename"});
}
std::optional<QString> FileMO::bwfOriginalFilenameNoExtension()
{
    const std::optional<QString> name = bwfOriginalFilename();
    if (!name)
        return std::nullopt;
    // The name goes through the shared `deletingPathExtension` helper; none when no original
    // filename is cached.
    return deletingPathExtension(*name);
}
std::optional<QString> FileMO::trackNames()
{
    std::optional<QString> names = firstPreferredValue({u"BWFTrackNames"});
    if (names)
        names->replace(QChar(0x1F), u", "_s);
    return names;
}
std::optional<QString> FileMO::timecodeRate()
{
    const std::optional<QString> rate = firstPreferredValue({u"BwfxmlSpeedTimecodeRate"});
    // A missing or unparsable rate counts as 0, so it fails the positive test below, as do zero
    // and negative rates.
    const double value = rate ? leadingNumber(*rate).value_or(0.0) : 0.0;
    if (!(value > 0))
        return std::nullopt;
    // `%g` gives the short form with up to six significant digits: 29.97 gives "29.97", and 25.0
    // gives "25".
    return QString::asprintf("%g", value);
}
std::optional<QString> FileMO::timecodeFlag()
{
    return firstPreferredValue({u"BwfxmlSpeedTimecodeFlag"});
}
std::optional<QString> FileMO::startTimecodeWithSeparator(const QString& separator)
{
    // All four keys are looked up before any check. Only the flag is optional: when it is missing,
    // the comparison with "DF" is false and the timecode is treated as non-drop-frame.
    const std::optional<QString> reference = firstPreferredValue({u"TimeReference"});
    const std::optional<QString> sampleRate = firstPreferredValue({u"SampleRate"});
    const std::optional<QString> frameRate = firstPreferredValue({u"BwfxmlSpeedTimecodeRate"});
    const std::optional<QString> flag = firstPreferredValue({u"BwfxmlSpeedTimecodeFlag"});
    // The time reference, sample rate and frame rate must all be present.
    if (!reference || !sampleRate || !frameRate)
        return std::nullopt;
    const qint64 samples = leadingInteger(*reference).value_or(0);
    // A zero, negative or unparsable time reference (parsed as 0) yields none rather than a zero
    // timecode.
    if (samples < 1)
        return std::nullopt;
    // The drop-frame test is an exact, case-sensitive match against "DF". Unparsable rates reach
    // the formatter as 0.0.
    return BWFTimecode::formatWithSamples(samples, leadingNumber(*sampleRate).value_or(0.0),
                                          leadingNumber(*frameRate).value_or(0.0), flag == u"DF"_s,
                                          separator);
}
std::optional<QString> FileMO::startTimecode()
{
    // The three start-timecode getters differ only in the separator passed: "-", "_", or an empty
    // string.
    return startTimecodeWithSeparator(u"-"_s);
}
std::optional<QString> FileMO::startTimecode_HH_MM_SS_FF()
{
    return startTimecodeWithSeparator(u"_"_s);
}
std::optional<QString> FileMO::startTimecode_HHMMSSFF()
{
    return startTimecodeWithSeparator(QString());
}

// --- File values and identifiers

std::optional<QString> FileMO::fileSize()
{
    // "FileSize" and "FileSize#" are separate cache keys, read by `fileSize` and `fileSizeInBytes`
    // respectively.
    return firstPreferredValue({u"FileSize"});
}
std::optional<QString> FileMO::fileSizeInBytes()
{
    return firstPreferredValue({u"FileSize#"});
}
std::optional<QString> FileMO::uuid30()
{
    const QString identifier = random();
    // An unset or empty identifier gives none, but a short one is returned whole, with no length
    // check.
    if (identifier.isEmpty())
        return std::nullopt;
    return identifier;
}
std::optional<QString> FileMO::identifierPrefix(qsizetype length)
{
    const QString identifier = random();
    // A shorter identifier, including an empty one, yields the fixed text "notsorandom" instead of
    // none, so the prefix getters never answer none.
    if (identifier.size() < length)
        return u"notsorandom"_s;
    // `left` counts UTF-16 units, so the prefix is exactly `length` units long.
    return identifier.left(length);
}
std::optional<QString> FileMO::uuid8()
{
    // `uuid8`, `uuid16` and `uuid24` differ only in the prefix length they pass.
    return identifierPrefix(8);
}
std::optional<QString> FileMO::uuid16()
{
    return identifierPrefix(16);
}
std::optional<QString> FileMO::uuid24()
{
    return identifierPrefix(24);
}

} // namespace corvantis
