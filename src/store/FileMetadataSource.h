#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvantis {

// What the file record needs of the metadata side: the per-path metadata cache, the extraction
// helper, the Spotlight-like reader, and the user's setting whether metadata is read at all. The
// metadata subsystem installs an implementation at start-up; until then `shared()` answers nothing.
// Sources are the numbered metadata sources of the cache (3 bookkeeping marks, 29 Spotlight).
class FileMetadataSource {
public:
    static constexpr int kBookkeepingSource = 3;
    static constexpr int kSpotlightSource = 29;

    virtual ~FileMetadataSource() = default;

    // The global setting "shouldRetrieveEXIFInformation".
    [[nodiscard]] virtual bool shouldRetrieveEXIFInformation() = 0;

    // The metadata cache.
    [[nodiscard]] virtual bool boolValueExistsAndIsTrueWithFullPath(const QString& fullPath,
                                                                    const QString& key, int source) = 0;
    virtual void storeWithFullPathBoolValue(const QString& fullPath, int source, const QString& key,
                                            bool value) = 0;
    // -1 when absent.
    [[nodiscard]] virtual qint64 getOstrelIntegerValueWithFullPath(const QString& fullPath,
                                                                   const QString& key, int source) = 0;
    virtual void storeWithFullPathValue(const QString& fullPath, int source, const QString& key,
                                        qint64 value) = 0;
    [[nodiscard]] virtual std::optional<QString> getPreferredStringValueWithFullPath(const QString& fullPath,
                                                                                     const QString& key) = 0;
    [[nodiscard]] virtual std::optional<QString>
    getStringValueWithFullPath(const QString& fullPath, const QString& key, int source) = 0;

    // Whether the cache holds anything for the path; a path without an entry has no metadata.
    [[nodiscard]] virtual bool hasValuesForPath(const QString& fullPath)
    {
        (void)fullPath;
        return true;
    }

    // Fills the cache for the path; returns when the values are stored.
    virtual void obtainMetaDataForPath(const QString& fullPath, bool geolocation) = 0;
    // The same for many paths; a source may read them side by side.
    virtual void obtainMetaDataForPaths(const QStringList& fullPaths, bool geolocation)
    {
        for (const QString& fullPath : fullPaths)
            obtainMetaDataForPath(fullPath, geolocation);
    }
    virtual void retrieveAndStoreAllTagsForPath(const QString& fullPath) = 0;

    // The installed source, or the silent one. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<FileMetadataSource> shared();
    // Installs the process-wide source; none restores the silent one.
    static void install(std::shared_ptr<FileMetadataSource> source);
};

// Knows no metadata and reads none: every value is absent and metadata reading is off.
class SilentFileMetadataSource : public FileMetadataSource {
public:
    bool shouldRetrieveEXIFInformation() override { return false; }
    bool boolValueExistsAndIsTrueWithFullPath(const QString&, const QString&, int) override { return false; }
    void storeWithFullPathBoolValue(const QString&, int, const QString&, bool) override {}
    qint64 getOstrelIntegerValueWithFullPath(const QString&, const QString&, int) override { return -1; }
    void storeWithFullPathValue(const QString&, int, const QString&, qint64) override {}
    std::optional<QString> getPreferredStringValueWithFullPath(const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> getStringValueWithFullPath(const QString&, const QString&, int) override
    {
        return std::nullopt;
    }
    bool hasValuesForPath(const QString&) override { return false; }
    void obtainMetaDataForPath(const QString&, bool) override {}
    void retrieveAndStoreAllTagsForPath(const QString&) override {}
};

} // namespace corvantis
