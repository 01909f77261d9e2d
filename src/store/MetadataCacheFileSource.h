#pragma once

#include "store/FileMetadataSource.h"

#include <functional>

namespace corvantis {

// The file record's metadata side over the process-wide metadata cache, the extraction helper and the
// desktop-metadata reader. A source number outside the cache's table reads as absent and stores nothing.
class MetadataCacheFileSource final : public FileMetadataSource {
public:
    // `shouldRetrieveEXIFInformation` answers the user's setting; without one, metadata is read.
    explicit MetadataCacheFileSource(std::function<bool()> shouldRetrieveEXIFInformation = {});

    bool shouldRetrieveEXIFInformation() override;
    bool boolValueExistsAndIsTrueWithFullPath(const QString& fullPath, const QString& key,
                                              int source) override;
    void storeWithFullPathBoolValue(const QString& fullPath, int source, const QString& key,
                                    bool value) override;
    qint64 getOstrelIntegerValueWithFullPath(const QString& fullPath, const QString& key,
                                             int source) override;
    void storeWithFullPathValue(const QString& fullPath, int source, const QString& key,
                                qint64 value) override;
    std::optional<QString> getPreferredStringValueWithFullPath(const QString& fullPath,
                                                               const QString& key) override;
    std::optional<QString> getStringValueWithFullPath(const QString& fullPath, const QString& key,
                                                      int source) override;
    bool hasValuesForPath(const QString& fullPath) override;
    void obtainMetaDataForPath(const QString& fullPath, bool geolocation) override;
    void obtainMetaDataForPaths(const QStringList& fullPaths, bool geolocation) override;
    void retrieveAndStoreAllTagsForPath(const QString& fullPath) override;

private:
    std::function<bool()> m_shouldRetrieveEXIFInformation;
};

// Makes file records read real metadata: installs the extraction's tag lists (once) and the
// cache-backed metadata source. The application and the command line call it at start-up, before the
// first file is read; calling it again replaces the settings function.
void startMetadataServices(std::function<bool()> shouldRetrieveEXIFInformation = {});

} // namespace corvantis
