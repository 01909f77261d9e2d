/*
 * Adapts the file metadata interface onto the process-wide `MetadataStorage`, `ExifToolHelper` and
 * `SpotlightHelper` instances. Each integer source number is converted by
 * `metadataSourceFromRawValue`. When a number does not convert, reads answer absent (false, -1 or
 * none) and writes store nothing. `startMetadataServices` sets up the extraction tool and then
 * installs one of these objects as the shared source.
 */
#include "store/MetadataCacheFileSource.h"

#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStartup.h"
#include "metadata/MetadataStorage.h"
#include "metadata/SpotlightHelper.h"

namespace corvantis {

MetadataCacheFileSource::MetadataCacheFileSource(std::function<bool()> shouldRetrieveEXIFInformation)
    : m_shouldRetrieveEXIFInformation(std::move(shouldRetrieveEXIFInformation))
{
}

bool MetadataCacheFileSource::shouldRetrieveEXIFInformation()
{
    // With no settings function, reading is on.
    return !m_shouldRetrieveEXIFInformation || m_shouldRetrieveEXIFInformation();
}

bool MetadataCacheFileSource::boolValueExistsAndIsTrueWithFullPath(const QString& fullPath,
                                                                   const QString& key, int source)
{
    // The conversion happens before the cache is touched, so an unknown number never reaches
    // `MetadataStorage`.
    const auto from = metadataSourceFromRawValue(source);
    return from && MetadataStorage::shared().boolValueExistsAndIsTrueWithFullPath(fullPath, key, *from);
}

void MetadataCacheFileSource::storeWithFullPathBoolValue(const QString& fullPath, int source,
                                                         const QString& key, bool value)
{
    if (const auto to = metadataSourceFromRawValue(source))
        MetadataStorage::shared().storeWithFullPathBoolValue(fullPath, *to, key, value);
}

qint64 MetadataCacheFileSource::getOstrelIntegerValueWithFullPath(const QString& fullPath, const QString& key,
                                                                  int source)
{
    const auto from = metadataSourceFromRawValue(source);
    // -1 matches the interface's marker for an absent integer, whether the source number is
    // unknown or the cache holds nothing.
    return from ? MetadataStorage::shared().getOstrelIntegerValueWithFullPath(fullPath, key, *from) : -1;
}

void MetadataCacheFileSource::storeWithFullPathValue(const QString& fullPath, int source, const QString& key,
                                                     qint64 value)
{
    if (const auto to = metadataSourceFromRawValue(source))
        MetadataStorage::shared().storeWithFullPathValue(fullPath, *to, key, value);
}

std::optional<QString> MetadataCacheFileSource::getPreferredStringValueWithFullPath(const QString& fullPath,
                                                                                    const QString& key)
{
    // The preferred value takes no source number, so the call is passed straight through without
    // conversion.
    return MetadataStorage::shared().getPreferredStringValueWithFullPath(fullPath, key);
}

std::optional<QString> MetadataCacheFileSource::getStringValueWithFullPath(const QString& fullPath,
                                                                           const QString& key, int source)
{
    const auto from = metadataSourceFromRawValue(source);
    if (!from)
        return std::nullopt;
    return MetadataStorage::shared().getStringValueWithFullPath(fullPath, key, *from);
}

bool MetadataCacheFileSource::hasValuesForPath(const QString& fullPath)
{
    // A path with no cache entry reports false here, while the base class answers true.
    return MetadataStorage::shared().hasValuesWithFullPath(fullPath);
}

void MetadataCacheFileSource::obtainMetaDataForPath(const QString& fullPath, bool geolocation)
{
    ExifToolHelper::sharedInstance().obtainMetaDataForPath(fullPath, geolocation);
}

void MetadataCacheFileSource::obtainMetaDataForPaths(const QStringList& fullPaths, bool geolocation)
{
    // The whole list goes to the helper in one call instead of the base class's loop over single
    // paths.
    ExifToolHelper::sharedInstance().obtainMetaDataForPaths(fullPaths, geolocation);
}

void MetadataCacheFileSource::retrieveAndStoreAllTagsForPath(const QString& fullPath)
{
    SpotlightHelper::shared().retrieveAndStoreAllTagsForPath(fullPath);
}

void startMetadataServices(std::function<bool()> shouldRetrieveEXIFInformation)
{
    // The tool is set up before the source is installed, so any caller that gets this source from
    // `shared` gets it after initialization has finished. A second call installs a new source with
    // the new settings function.
    initializeExifTool();
    FileMetadataSource::install(
        std::make_shared<MetadataCacheFileSource>(std::move(shouldRetrieveEXIFInformation)));
}

} // namespace corvantis
