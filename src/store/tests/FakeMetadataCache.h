#pragma once

#include "store/FileMetadataSource.h"

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

namespace corvantis::test {

// A metadata cache in memory whose files all count as read: the record never asks for an extraction.
// Install it with `FileMetadataSource::install` and remove it again at the end of the test.
class FakeMetadataCache final : public FileMetadataSource {
public:
    // Preferred texts and desktop-metadata texts, by path and key.
    QHash<QString, QHash<QString, QString>> values;
    QHash<QString, QHash<QString, QString>> spotlight;

    bool shouldRetrieveEXIFInformation() override { return true; }
    bool boolValueExistsAndIsTrueWithFullPath(const QString&, const QString&, int) override { return true; }
    void storeWithFullPathBoolValue(const QString&, int, const QString&, bool) override {}
    qint64 getOstrelIntegerValueWithFullPath(const QString&, const QString&, int) override { return -1; }
    void storeWithFullPathValue(const QString&, int, const QString&, qint64) override {}
    std::optional<QString> getPreferredStringValueWithFullPath(const QString& path,
                                                               const QString& key) override
    {
        return find(values, path, key);
    }
    std::optional<QString> getStringValueWithFullPath(const QString& path, const QString& key,
                                                      int source) override
    {
        return source == kSpotlightSource ? find(spotlight, path, key) : std::nullopt;
    }
    void obtainMetaDataForPath(const QString&, bool) override
    {
        ADD_FAILURE() << "the cache holds every file";
    }
    void retrieveAndStoreAllTagsForPath(const QString&) override
    {
        ADD_FAILURE() << "the cache holds every file";
    }

private:
    static std::optional<QString> find(const QHash<QString, QHash<QString, QString>>& map,
                                       const QString& path, const QString& key)
    {
        const auto file = map.constFind(path);
        if (file == map.cend())
            return std::nullopt;
        const auto value = file->constFind(key);
        return value == file->cend() ? std::nullopt : std::optional<QString>(*value);
    }
};

} // namespace corvantis::test
