#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace corvantis {

class MetadataStorage;
class ModernExifExtraction;

// The tag lists the application installs at launch in place of `ExifToolHelper`'s defaults.
[[nodiscard]] QStringList applicationTagWhiteList();
[[nodiscard]] QStringList applicationRawTagWhiteList();

// The entry point the file record calls: keeps the tag white lists, decides which files are worth
// sending to the extraction child, and marks each path as "retrieved" so it is sent at most once.
class ExifToolHelper {
public:
    ExifToolHelper(ModernExifExtraction& extraction, MetadataStorage& storage);
    ExifToolHelper(const ExifToolHelper&) = delete;
    ExifToolHelper& operator=(const ExifToolHelper&) = delete;

    [[nodiscard]] static ExifToolHelper& sharedInstance();

    [[nodiscard]] static QStringList defaultWhiteList();
    [[nodiscard]] static QStringList defaultRawWhiteList();

    [[nodiscard]] QStringList rawWhiteList() const;
    void setRawWhiteList(const QStringList& list);
    [[nodiscard]] QStringList whiteList() const;
    void setWhiteList(const QStringList& list);

    // True when the upper-cased extension is one of the supported file formats.
    [[nodiscard]] static bool fileFormatSupportedWithFileExtension(const QString& extension);

    // Makes sure the file's embedded metadata is in the cache; returns once it is. A path already
    // marked "retrieved" (bookkeeping source) is not sent again.
    void obtainMetaDataForPath(const QString& fullPath, bool geolocation);
    // The same for many files at once, so that a long list can be shared among several children.
    void obtainMetaDataForPaths(const QStringList& fullPaths, bool geolocation);

private:
    ModernExifExtraction& m_extraction;
    MetadataStorage& m_storage;
    mutable QMutex m_lock;
    QStringList m_rawWhiteList;
    QStringList m_whiteList;
};

} // namespace corvantis
