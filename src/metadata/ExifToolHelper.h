#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <iterator>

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

    // While one lives on a thread, the first file that thread sends for extraction through
    // `obtainMetaDataForPath` brings along the files `upcoming` lists (asked for then, once), and all
    // are read side by side: a step that reads one file's metadata reads every file's. Nothing is read
    // for a run of files that no step asks metadata of. Scopes nest; the innermost counts.
    class ReadAhead {
    public:
        explicit ReadAhead(std::function<QStringList()> upcoming);
        ~ReadAhead();
        ReadAhead(const ReadAhead&) = delete;
        ReadAhead& operator=(const ReadAhead&) = delete;

        // The files of `records` (anything holding pointers to objects with `fullPath()`), listed only
        // when a file is sent; the records must outlive the scope.
        template <typename Records>
        [[nodiscard]] static std::function<QStringList()> pathsOf(const Records& records)
        {
            return [&records] {
                QStringList paths;
                paths.reserve(qsizetype(std::size(records)));
                for (const auto& record : records)
                    paths.append(record->fullPath());
                return paths;
            };
        }

    private:
        friend class ExifToolHelper;
        std::function<QStringList()> m_upcoming;
        ReadAhead* m_outer = nullptr;
    };

private:
    ModernExifExtraction& m_extraction;
    MetadataStorage& m_storage;
    mutable QMutex m_lock;
    QStringList m_rawWhiteList;
    QStringList m_whiteList;
};

} // namespace corvantis
