/*
 * Tests MetadataStorage, which keeps values by full path, key and MetadataSource, with separate
 * slots for each value kind: string, date, boolean and integer. The tests cover typed reads, the
 * neutral answers for missing values and the preferred-source read that walks the sources in a
 * fixed order. They also cover the kind-agnostic wrapped read, replacing values, listing by path
 * or by key, clearing, removing one path and the string pool that shares equal texts.
 */
#include "metadata/MetadataStorage.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// These paths are only map keys. The storage never touches the files.
const QString kPath = u"/photos/a.jpg"_s;
const QString kOtherPath = u"/photos/b.jpg"_s;

TEST(MetadataStorageTest, StoredValuesAreReadBackByKindAndSource)
{
    MetadataStorage storage;
    // This date is one day after 2001-01-01T00:00:00Z, so its time interval reads back as 86400.
    // Intervals count seconds from that moment.
    const QDateTime date = QDateTime::fromString(u"2001-01-02T00:00:00Z"_s, Qt::ISODate);
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    // The date is stored under the same key and source as the string "Canon", and both stay
    // readable, because each kind has its own slot.
    storage.storeWithFullPathDate(kPath, MetadataSource::exif, u"Make"_s, date);
    storage.storeWithFullPathBoolValue(kPath, MetadataSource::bookkeeping, u"retrieved"_s, true);
    storage.storeWithFullPathValue(kPath, MetadataSource::bookkeeping, u"counter"_s, 42);

    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::exif), u"Canon"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::iptc), std::nullopt);
    EXPECT_EQ(storage.getTimeIntervalValueWithFullPath(kPath, u"Make"_s, MetadataSource::exif), 86400.0);
    EXPECT_TRUE(
        storage.boolValueExistsAndIsTrueWithFullPath(kPath, u"retrieved"_s, MetadataSource::bookkeeping));
    // The plain-int reader and the optional reader return the same stored 42. They differ only
    // when the value is missing, which gives -1 or nullopt.
    EXPECT_EQ(storage.getOstrelIntegerValueWithFullPath(kPath, u"counter"_s, MetadataSource::bookkeeping),
              42);
    EXPECT_EQ(storage.getIntegerValueWithFullPath(kPath, u"counter"_s, MetadataSource::bookkeeping), 42);
    // Four stores into four distinct slots give a count of 4.
    EXPECT_EQ(storage.itemCounter(), 4);
}

TEST(MetadataStorageTest, MissingValuesGiveTheirNeutralAnswers)
{
    MetadataStorage storage;
    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::exif), std::nullopt);
    EXPECT_EQ(storage.getPreferredStringValueWithFullPath(kPath, u"Make"_s), std::nullopt);
    EXPECT_FALSE(
        storage.boolValueExistsAndIsTrueWithFullPath(kPath, u"retrieved"_s, MetadataSource::bookkeeping));
    EXPECT_EQ(storage.getOstrelIntegerValueWithFullPath(kPath, u"n"_s, MetadataSource::bookkeeping), -1);
    EXPECT_EQ(storage.getIntegerValueWithFullPath(kPath, u"n"_s, MetadataSource::bookkeeping), std::nullopt);
    // A missing date gives a fixed far-past interval, not 0. A result of 0 would read as the
    // reference date 2001-01-01 itself.
    EXPECT_EQ(storage.getTimeIntervalValueWithFullPath(kPath, u"d"_s, MetadataSource::exif), -63114076800.0);
    EXPECT_TRUE(storage.getWrappedValueWithFullPath(kPath, u"d"_s, MetadataSource::exif).isNone());
    EXPECT_TRUE(
        storage.getKeysForAllAvailableStringValuesWithFullPath(kPath, MetadataSource::exif).isEmpty());
    EXPECT_TRUE(storage.getAllCurrentStringValuesForKey(u"Make"_s, MetadataSource::exif).isEmpty());

    // Storing false makes the value exist, but the check still fails because it also needs the
    // value to be true.
    storage.storeWithFullPathBoolValue(kPath, MetadataSource::bookkeeping, u"retrieved"_s, false);
    EXPECT_FALSE(
        storage.boolValueExistsAndIsTrueWithFullPath(kPath, u"retrieved"_s, MetadataSource::bookkeeping));
}

// Each case stores the same key under several sources and expects the preferred read to return the
// earlier source in the order. Bookkeeping and the reserved sources are never returned, even when
// nothing else is stored.
TEST(MetadataStorageTest, PreferredReadFollowsTheSourceOrderAndSkipsBookkeeping)
{
    struct Case {
        const char* name;
        std::vector<std::pair<MetadataSource, const char*>> stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"composite before exif",
         {{MetadataSource::exif, "exif"}, {MetadataSource::composite, "composite"}},
         u"composite"_s},
        {"other before spotlight",
         {{MetadataSource::spotlight, "spot"}, {MetadataSource::other, "other"}},
         u"other"_s},
        {"xmp before quicktime", {{MetadataSource::quickTime, "qt"}, {MetadataSource::xmp, "xmp"}}, u"xmp"_s},
        {"bookkeeping and reserved never",
         {{MetadataSource::bookkeeping, "b"},
          {MetadataSource::reserved0, "r0"},
          {MetadataSource::reserved2, "r2"}},
         std::nullopt},
    };
    // A fresh storage for each case keeps values from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetadataStorage storage;
        for (const auto& [source, text] : c.stored)
            storage.storeWithFullPathString(kPath, source, u"Title"_s, QString::fromUtf8(text));
        EXPECT_EQ(storage.getPreferredStringValueWithFullPath(kPath, u"Title"_s), c.expected);
    }
}

// When a key has several kinds, the wrapped read returns the text first. A false boolean still
// counts as present, and a key that only has an integer reads back through integerValue.
TEST(MetadataStorageTest, KindAgnosticReadPrefersTextThenBoolean)
{
    MetadataStorage storage;
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"k"_s, u"text"_s);
    storage.storeWithFullPathDate(kPath, MetadataSource::exif, u"k"_s, QDateTime::currentDateTimeUtc());
    storage.storeWithFullPathBoolValue(kPath, MetadataSource::exif, u"flag"_s, false);
    storage.storeWithFullPathValue(kPath, MetadataSource::exif, u"n"_s, 7);

    const WrappedMetaDataValue text =
        storage.getWrappedValueWithFullPath(kPath, u"k"_s, MetadataSource::exif);
    EXPECT_EQ(text.kind(), WrappedMetaDataValue::Kind::StringValue);
    EXPECT_EQ(text.stringValue(), u"text"_s);
    const WrappedMetaDataValue flag =
        storage.getWrappedValueWithFullPath(kPath, u"flag"_s, MetadataSource::exif);
    EXPECT_EQ(flag.kind(), WrappedMetaDataValue::Kind::BoolValue);
    EXPECT_FALSE(flag.boolValue());
    EXPECT_EQ(storage.getWrappedValueWithFullPath(kPath, u"n"_s, MetadataSource::exif).integerValue(), 7);
}

// Storing again under the same kind and source replaces only that slot. The iptc value stays, and
// the later date does not disturb the exif string.
TEST(MetadataStorageTest, StoringAgainReplacesOnlyThatKindAndSource)
{
    MetadataStorage storage;
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    storage.storeWithFullPathString(kPath, MetadataSource::iptc, u"Make"_s, u"Iptc"_s);
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Make"_s, u"Nikon"_s);
    storage.storeWithFullPathDate(kPath, MetadataSource::exif, u"Make"_s, QDateTime::currentDateTimeUtc());

    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::exif), u"Nikon"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::iptc), u"Iptc"_s);
}

// Key listing filters by path and source; value listing filters by key and source across all
// paths. The xmp "Make" is left out. The order is not fixed, so both lists are sorted before
// comparing.
TEST(MetadataStorageTest, ListOperationsFilterBySource)
{
    MetadataStorage storage;
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Model"_s, u"EOS"_s);
    storage.storeWithFullPathString(kPath, MetadataSource::iptc, u"City"_s, u"Bern"_s);
    storage.storeWithFullPathString(kOtherPath, MetadataSource::exif, u"Make"_s, u"Nikon"_s);
    storage.storeWithFullPathString(kOtherPath, MetadataSource::xmp, u"Make"_s, u"Xmp"_s);

    QStringList keys = storage.getKeysForAllAvailableStringValuesWithFullPath(kPath, MetadataSource::exif);
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"Make"_s, u"Model"_s}));
    QStringList makes = storage.getAllCurrentStringValuesForKey(u"Make"_s, MetadataSource::exif);
    makes.sort();
    EXPECT_EQ(makes, (QStringList{u"Canon"_s, u"Nikon"_s}));
}

TEST(MetadataStorageTest, ClearForgetsEverythingAndEmptiesThePool)
{
    MetadataStorage storage;
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    storage.storeWithFullPathBoolValue(kPath, MetadataSource::bookkeeping, u"retrieved"_s, true);
    // This assert makes sure the pool really held strings, so the zero count after clear() proves
    // something.
    ASSERT_GT(storage.pooledStringCount(), 0);

    storage.clear();

    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::exif), std::nullopt);
    EXPECT_FALSE(
        storage.boolValueExistsAndIsTrueWithFullPath(kPath, u"retrieved"_s, MetadataSource::bookkeeping));
    EXPECT_TRUE(storage.getAllCurrentStringValuesForKey(u"Make"_s, MetadataSource::exif).isEmpty());
    EXPECT_EQ(storage.itemCounter(), 0);
    EXPECT_EQ(storage.pooledStringCount(), 0);
}

TEST(MetadataStorageTest, RemovingOnePathKeepsTheOthers)
{
    MetadataStorage storage;
    storage.storeWithFullPathString(kPath, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    storage.storeWithFullPathString(kOtherPath, MetadataSource::exif, u"Make"_s, u"Nikon"_s);

    storage.removeAllValuesWithFullPath(kPath);

    EXPECT_EQ(storage.getStringValueWithFullPath(kPath, u"Make"_s, MetadataSource::exif), std::nullopt);
    EXPECT_EQ(storage.getStringValueWithFullPath(kOtherPath, u"Make"_s, MetadataSource::exif), u"Nikon"_s);
}

// intern returns the stored copy for equal text, whichever way the text was built. This gives both
// results one shared buffer and keeps a single pool entry.
TEST(MetadataStorageTest, EqualTextsShareOneCopy)
{
    MetadataStorage::StringPool pool;
    const QString first = pool.intern(QString::fromLatin1("DateTimeOriginal"));
    const QString second = pool.intern(QString(u"DateTime"_s + u"Original"_s));
    EXPECT_TRUE(first.isSharedWith(second));
    EXPECT_EQ(pool.count(), 1);
}

} // namespace
} // namespace corvantis
