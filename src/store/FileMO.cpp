/*
 * Works out a file record's derived values. Its name and extension are cut from the full path, and
 * its modification and creation dates are cached as seconds since the reference date. Its shooting
 * date and metadata strings come from the shared FileMetadataSource and ShootingDateServices. The
 * date-part getters resolve a name through FileDateValues and format the value in that class's
 * process-wide calendar. Metadata is loaded on first need: per-object flags and bookkeeping
 * entries in the metadata cache keep a source from being read again, and a caching counter decides
 * when a path's shooting date is computed afresh. A filter change script may be stored as a marker
 * and rebuilt from the source name change script.
 */
#include "store/FileMO.h"

#include "core/DebugLog.h"
#include "store/FileMetadataSource.h"
#include "shootingdate/ShootingDateServices.h"
#include "platform/Log.h"
#include "toolkit/commons/Clock.h"
#include "toolkit/commons/StringHelpers.h"

#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounds to the nearest millisecond rather than truncating, and gives the date in UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + kReferenceDateUnixOffset) * 1000.0)),
                                          Qt::UTC);
}

double referenceSecondsOf(const QDateTime& date)
{
    // The inverse of dateFromReferenceSeconds, keeping milliseconds as a fraction of a second.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

} // namespace

const QByteArray& FileMO::namesOnlyFilterScript()
{
    // Not JSON, so no script written out in full is ever taken for it.
    static const QByteArray names = QByteArrayLiteral("names");
    return names;
}

QByteArray FileMO::filterChangeScript()
{
    QByteArray script = dataAt(NodeAttr::filterChangeScript);
    // When the stored value is the marker, the script is rebuilt on reading from the naming steps
    // of the source name change script.
    if (script == namesOnlyFilterScript())
        return filterScriptNamingSteps(sourceNameChangeScript());
    return script;
}

// Keeps only each step's name: `[[{"name":"a"},1]]` becomes `[[{"name":"a"}]]`. Each step must
// begin with kStepStart and be followed by ',' or by the final ']'. Any other shape, or a string
// or bracket left open, gives an empty array.
QByteArray FileMO::filterScriptNamingSteps(const QByteArray& sourceScript)
{
    static constexpr QByteArrayView kStepStart = R"([{"name":")";
    const qsizetype size = sourceScript.size();
    // Past the JSON string that starts at `at`; -1 when it does not end.
    const auto pastString = [&sourceScript, size](qsizetype at) {
        for (++at; at < size; ++at) {
            // A backslash skips the byte after it, so an escaped quote does not end the string.
            if (sourceScript[at] == '\\')
                ++at;
            else if (sourceScript[at] == '"')
                return at + 1;
        }
        return qsizetype(-1);
    };
    if (!sourceScript.startsWith('['))
        return {};
    QByteArray names;
    names.reserve(size);
    names += '[';
    for (qsizetype at = 1; at < size;) {
        if (!QByteArrayView(sourceScript).sliced(at).startsWith(kStepStart))
            return {};
        // kStepStart ends on the name's opening quote, so its size minus one points at that quote.
        const qsizetype nameEnd = pastString(at + kStepStart.size() - 1);
        if (nameEnd < 0)
            return {};
        if (names.size() > 1)
            names += ',';
        // Copies the step opening and the name string; `}]` then closes the object and the step.
        names += QByteArrayView(sourceScript).sliced(at, nameEnd - at);
        names += "}]";
        // The rest of the step: its marks, then the step's own closing bracket.
        int depth = 2;
        at = nameEnd;
        // Two levels are open after the name: the step's array and the name's object. Strings are
        // skipped whole, so brackets inside them are not counted.
        while (at < size && depth > 0) {
            const char c = sourceScript[at];
            if (c == '"') {
                at = pastString(at);
                if (at < 0)
                    return {};
                continue;
            }
            depth += (c == '[' || c == '{') ? 1 : (c == ']' || c == '}') ? -1 : 0;
            ++at;
        }
        if (depth != 0 || at >= size)
            return {};
        // The last step is the one that ends at the script's final byte, and only when that byte
        // is ']'.
        if (sourceScript[at] == ']' && at + 1 == size) {
            names += ']';
            return names;
        }
        if (sourceScript[at] != ',')
            return {};
        ++at;
    }
    return {};
}

QString FileMO::fileNameAsString()
{
    return deletingPathExtension(lastPathComponent(fullPath()));
}

std::optional<QString> FileMO::fileExtensionAsStringOrNil()
{
    const QString component = lastPathComponent(fullPath());
    const qsizetype dot = component.lastIndexOf(u'.');
    // ".profile" and "a." have no extension; "a.tar.gz" gives "gz".
    if (dot <= 0 || dot == component.size() - 1)
        return std::nullopt;
    return component.mid(dot + 1);
}

double FileMO::modificationSeconds()
{
    // Read once per object and kept; a missing date counts as 0, which is the reference date
    // itself.
    if (!m_modificationDate)
        m_modificationDate = modDate().value_or(0.0);
    return *m_modificationDate;
}

double FileMO::creationSeconds()
{
    if (!m_creationDate)
        m_creationDate = crDate().value_or(0.0);
    return *m_creationDate;
}

std::optional<double> FileMO::exifSeconds()
{
    const std::optional<QDateTime> date = exifDate();
    if (!date)
        return std::nullopt;
    return referenceSecondsOf(*date);
}

QDateTime FileMO::modificationDate()
{
    return dateFromReferenceSeconds(modificationSeconds());
}

QDateTime FileMO::creationDate()
{
    return dateFromReferenceSeconds(creationSeconds());
}

std::optional<QDateTime> FileMO::exifDate()
{
    // Nothing reads every file's metadata ahead of the steps any more: with metadata reading on, the
    // first question for a date reads this file's.
    if (FileMetadataSource::shared()->shouldRetrieveEXIFInformation())
        obtainTagsFromExifTools();
    return ShootingDateServices::shared()->getBestDate(fullPath());
}

std::optional<QDateTime> FileMO::exifCalendarDate()
{
    // Refreshes the stored shooting date first, then expresses the instant in the zone
    // FileDateValues formats in, so its fields match the date getters.
    obtainShootingDate();
    const std::optional<QDateTime> date = exifDate();
    if (!date)
        return std::nullopt;
    return date->toTimeZone(QTimeZone(FileDateValues::calendarTimeZoneId().toUtf8()));
}

std::optional<QString> FileMO::dateValue(FileDateBase base, FileDatePart part)
{
    std::optional<double> seconds;
    switch (base) {
    case FileDateBase::ModDate:
        seconds = modificationSeconds();
        break;
    case FileDateBase::CrDate:
        seconds = creationSeconds();
        break;
    case FileDateBase::ExifDate:
        seconds = exifSeconds();
        break;
    }
    // Only the shooting date can be missing; the other two default to 0.
    if (!seconds)
        return std::nullopt;
    return FileDateValues::format(*seconds, part);
}

std::optional<QString> FileMO::dateValueForKey(QStringView getterName)
{
    const std::optional<FileDateValues::Getter> getter = FileDateValues::getterNamed(getterName);
    if (!getter)
        return std::nullopt;
    // A getter without a part is one of the two sub-second getters.
    if (!getter->part)
        return subSecond(getter->subSecondDigits);
    return dateValue(getter->base, *getter->part);
}

std::optional<QString> FileMO::exifDateSubSecond()
{
    return subSecond(2);
}

std::optional<QString> FileMO::exifDate0SubSecond()
{
    return subSecond(3);
}

std::optional<QString> FileMO::subSecond(int digits)
{
    // Reads the SubSecTimeOriginal tag after both metadata sources are loaded; the services pad it
    // to 2 or 3 digits.
    const std::optional<QString> raw = preferredMetadataString(u"SubSecTimeOriginal"_s);
    if (!raw)
        return std::nullopt;
    const auto services = ShootingDateServices::shared();
    return digits == 2 ? services->padToTwoDigitsWithRawString(*raw)
                       : services->padToThreeDigitsWithRawString(*raw);
}

void FileMO::obtainShootingDate()
{
    const auto source = FileMetadataSource::shared();
    if (!source->shouldRetrieveEXIFInformation())
        return;
    const QString path = fullPath();
    DebugLog("[][][] retrieving for %@", path);
    source->obtainMetaDataForPath(path, false);
    // The best date comes from the cache alone: a path without metadata has none, and its caching
    // mark would be its only entry.
    if (!source->hasValuesForPath(path)) {
        // A path with no metadata gets kDistantPast as its shooting value.
        setValue(u"exif"_s, kDistantPast);
        return;
    }
    const auto services = ShootingDateServices::shared();
    const QString counterKey = u"shootingDateCachingCounter"_s;
    const qint64 current = services->cachingCounter();
    // If the path's stored counter equals the current one, its date was already worked out under
    // that counter; a different counter makes the path compute and store the date again.
    if (source->getOstrelIntegerValueWithFullPath(path, counterKey, FileMetadataSource::kBookkeepingSource) ==
        current)
        return;
    // The counter is kept in the bookkeeping source, apart from the file's own tags.
    source->storeWithFullPathValue(path, FileMetadataSource::kBookkeepingSource, counterKey, current);
    const std::optional<QDateTime> best = services->getBestDate(path);
    setValue(u"exif"_s, best ? referenceSecondsOf(*best) : kDistantPast);
}

void FileMO::loadAllTagsIfNecessary()
{
    obtainTagsFromExifTools();
    obtainTagsFromSpotlight();
}

void FileMO::obtainTagsFromExifTools()
{
    // Each object asks for the exiftool metadata at most once, and a path already marked as
    // retrieved in the bookkeeping source is not read again.
    if (m_exifToolsDataRetrieved)
        return;
    const auto source = FileMetadataSource::shared();
    const QString path = fullPath();
    if (!source->boolValueExistsAndIsTrueWithFullPath(path, u"retrieved"_s,
                                                      FileMetadataSource::kBookkeepingSource))
        source->obtainMetaDataForPath(path, false);
    m_exifToolsDataRetrieved = true;
}

void FileMO::obtainTagsFromSpotlight()
{
    if (m_spotlightDataRetrieved)
        return;
    const auto source = FileMetadataSource::shared();
    const QString path = fullPath();
    if (!source->boolValueExistsAndIsTrueWithFullPath(path, u"retrieved"_s,
                                                      FileMetadataSource::kSpotlightSource)) {
        // This source writes its own retrieved mark, after all the tags are stored.
        source->retrieveAndStoreAllTagsForPath(path);
        source->storeWithFullPathBoolValue(path, FileMetadataSource::kSpotlightSource, u"retrieved"_s, true);
    }
    m_spotlightDataRetrieved = true;
}

std::optional<QString> FileMO::spotlightItemStringForKey(const QString& key)
{
    loadSpotlightTagDictionary();
    return FileMetadataSource::shared()->getStringValueWithFullPath(fullPath(), key,
                                                                    FileMetadataSource::kSpotlightSource);
}

std::optional<QString> FileMO::preferredMetadataString(const QString& key)
{
    // Both sources are loaded first, so the preferred value can be chosen from either of them.
    loadAllTagsIfNecessary();
    return FileMetadataSource::shared()->getPreferredStringValueWithFullPath(fullPath(), key);
}

} // namespace corvantis
