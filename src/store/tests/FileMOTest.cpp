/*
 * Tests how the file record parses names and extensions, caches base dates per object, decides
 * when to work out the shooting date, and how often it requests metadata. Two fakes replace the
 * installed services. FakeMetadataSource keeps strings, integers and flags in hash maps keyed by
 * path, key and source, and counts extractions and desktop reads. FakeShootingDates counts
 * best-date lookups and hands out a caching counter that the test raises by hand. SetUp installs
 * both fakes and TearDown removes them; one test removes them early to see what the record answers
 * without metadata.
 */
#include "core/DebugLog.h"
#include "store/FileMetadataSource.h"
#include "shootingdate/ShootingDateServices.h"
#include "shootingdate/SubSecondHelper.h"
#include "store/tests/StoreTestSupport.h"
#include "support/LogCapture.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;
using test::expectOk;

// A metadata cache in memory that counts the requests made of it.
class FakeMetadataSource final : public FileMetadataSource {
public:
    bool retrieve = true;
    int extractions = 0;
    int spotlightReads = 0;
    QHash<QString, QString> strings; // "path|key"
    QHash<QString, qint64> integers; // "path|key|source"
    QHash<QString, bool> flags;      // "path|key|source"

    // Joins path, key and source with "|". Strings are stored and read with the default source -1,
    // so getStringValueWithFullPath serves the same table whatever source it is asked for.
    static QString slot(const QString& path, const QString& key, int source = -1)
    {
        return path + u'|' + key + u'|' + QString::number(source);
    }

    bool shouldRetrieveEXIFInformation() override { return retrieve; }
    bool boolValueExistsAndIsTrueWithFullPath(const QString& path, const QString& key, int source) override
    {
        // QHash::value gives false for an unknown slot, so a path that was never marked reads as
        // not retrieved.
        return flags.value(slot(path, key, source));
    }
    void storeWithFullPathBoolValue(const QString& path, int source, const QString& key, bool value) override
    {
        flags[slot(path, key, source)] = value;
    }
    qint64 getOstrelIntegerValueWithFullPath(const QString& path, const QString& key, int source) override
    {
        // Answers -1 for a slot that was never stored.
        return integers.value(slot(path, key, source), -1);
    }
    void storeWithFullPathValue(const QString& path, int source, const QString& key, qint64 value) override
    {
        integers[slot(path, key, source)] = value;
    }
    std::optional<QString> getPreferredStringValueWithFullPath(const QString& path,
                                                               const QString& key) override
    {
        const auto found = strings.constFind(slot(path, key));
        return found == strings.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    std::optional<QString> getStringValueWithFullPath(const QString& path, const QString& key, int) override
    {
        return getPreferredStringValueWithFullPath(path, key);
    }
    void obtainMetaDataForPath(const QString& path, bool) override
    {
        ++extractions;
        // Sets the retrieved mark under kBookkeepingSource; this is the flag that
        // MetadataIsRequestedOncePerObjectAndOncePerPath relies on when a second object for the
        // same path asks for nothing.
        storeWithFullPathBoolValue(path, kBookkeepingSource, u"retrieved"_s, true);
    }
    // Only counts the call; it stores nothing.
    void retrieveAndStoreAllTagsForPath(const QString&) override { ++spotlightReads; }
};

class FakeShootingDates final : public ShootingDateServices {
public:
    qint64 counter = 0;
    int lookups = 0;
    std::optional<QDateTime> date;

    // ShootingDateIsWorkedOutOncePerCachingCounter raises this value by hand to make
    // obtainShootingDate look the date up again.
    qint64 cachingCounter() override { return counter; }
    void incrementCachingCounter() override { ++counter; }
    std::optional<QDateTime> getBestDate(const QString&) override
    {
        ++lookups;
        return date;
    }
    // Both pads are passed to SubSecondHelper, the helper that FileMODateValuesTest checks
    // directly.
    std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) override
    {
        return SubSecondHelper::pad(raw, 2);
    }
    std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) override
    {
        return SubSecondHelper::pad(raw, 3);
    }
};

class FileMOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileMetadataSource::install(metadata);
        ShootingDateServices::install(dates);
    }
    void TearDown() override
    {
        // Removing both services keeps these fakes from answering in later tests.
        FileMetadataSource::install(nullptr);
        ShootingDateServices::install(nullptr);
    }

    test::StoreFixture store;
    StoreContext& context = store.main();
    std::shared_ptr<FakeMetadataSource> metadata = std::make_shared<FakeMetadataSource>();
    std::shared_ptr<FakeShootingDates> dates = std::make_shared<FakeShootingDates>();
};

// The extension is the text after the last dot of the last path component, so "archive.tar.gz"
// keeps "archive.tar" as its name. A leading dot (".profile") or a trailing dot gives no
// extension, and a dot in a folder name ("folder.d") is ignored.
TEST_F(FileMOTest, NameAndExtension)
{
    const struct {
        const char* path;
        const char* name;
        const char* extension; // nullptr: none
    } cases[] = {
        {"/p/photo.jpg", "photo", "jpg"},
        {"/p/archive.tar.gz", "archive.tar", "gz"},
        {"/p/README", "README", nullptr},
        {"/p/.profile", ".profile", nullptr},
        {"/p/trailing.", "trailing", nullptr},
        {"/p/folder.d/inner", "inner", nullptr},
        {"/p/Fotos 2005/Über.JPEG", "Über", "JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto file = addFile(context, QString::fromUtf8(c.path));
        EXPECT_EQ(file->fileNameAsString(), QString::fromUtf8(c.name));
        EXPECT_EQ(file->fileExtensionAsStringOrNil(),
                  c.extension ? std::optional<QString>(QString::fromUtf8(c.extension)) : std::nullopt);
    }
}

TEST_F(FileMOTest, BaseDatesAreCachedPerObject)
{
    auto file = addFile(context, u"/d.txt"_s);
    // An unset modification date reads as the reference instant, 2001-01-01 00:00 UTC.
    EXPECT_EQ(file->modificationDate(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)); // never set
    // 86400.5 seconds after the reference is one day and half a second later: 2001-01-02
    // 00:00:00.500 UTC.
    file->setCrDate(86400.5);
    EXPECT_EQ(file->creationDate(), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));

    // Later changes of the stored value are not seen by the object that cached the date ...
    file->setCrDate(0);
    EXPECT_EQ(file->creationDate().date(), QDate(2001, 1, 2));
    // ... not even as a placeholder, but a new object after a reset sees them.
    expectOk(context.save());
    context.refault(*file);
    EXPECT_EQ(file->creationDate().date(), QDate(2001, 1, 2));
    context.reset();
    auto fresh = test::valueOf(context.fetch<FileMO>(FetchRequest(Entity::File))).front();
    // The fresh object reads the saved value of 0 seconds, which is the reference day.
    EXPECT_EQ(fresh->creationDate().date(), QDate(2001, 1, 1));
}

TEST_F(FileMOTest, ShootingDateIsWorkedOutOncePerCachingCounter)
{
    auto file = addFile(context, u"/s/photo.jpg"_s);
    file->setExif(123);
    // With retrieval off, obtainShootingDate leaves the stored exif value (123) alone, makes no
    // lookup and logs nothing.
    metadata->retrieve = false;
    {
        test::LogCapture log;
        file->obtainShootingDate();
        EXPECT_TRUE(log.lines().isEmpty());
    }
    EXPECT_EQ(file->exif(), 123.0);
    EXPECT_EQ(dates->lookups, 0);

    metadata->retrieve = true;
    // 00:01 UTC on the reference day is 60 seconds after the reference instant, which is the exif
    // value expected below.
    dates->date = QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC);
    {
        // A per-file line: written only while debug logging is on.
        test::LogCapture log;
        // exchange turns logging on and keeps the old state, which is restored right after the
        // call so other tests keep their own setting.
        const bool wasLogging = debuglog::g_loggingEnabled.exchange(true);
        file->obtainShootingDate();
        debuglog::g_loggingEnabled.store(wasLogging);
        EXPECT_TRUE(log.contains(u"[][][] retrieving for /s/photo.jpg"_s));
    }
    EXPECT_EQ(file->exif(), 60.0);
    // With the same caching counter the stored result is reused, so lookups stays at 1.
    file->obtainShootingDate();
    EXPECT_EQ(dates->lookups, 1);

    // The next pipeline run raises the counter: the date is worked out again.
    dates->incrementCachingCounter();
    dates->date.reset();
    file->obtainShootingDate();
    EXPECT_EQ(dates->lookups, 2);
    // When there is no best date, the exif value becomes kDistantPast and no calendar date is
    // given.
    EXPECT_EQ(file->exif(), FileMO::kDistantPast);
    EXPECT_EQ(file->exifCalendarDate(), std::nullopt);
}

TEST_F(FileMOTest, MetadataIsRequestedOncePerObjectAndOncePerPath)
{
    auto file = addFile(context, u"/m/a.jpg"_s);
    // Stored with the default source, which matches how the fake reads preferred strings.
    metadata->strings[FakeMetadataSource::slot(u"/m/a.jpg"_s, u"Model"_s)] = u"X100"_s;
    EXPECT_EQ(file->preferredMetadataString(u"Model"_s), u"X100"_s);
    EXPECT_EQ(file->preferredMetadataString(u"Make"_s), std::nullopt);
    // Two keys were asked for, yet there was one extraction and one desktop read: the first
    // request reads everything for the object.
    EXPECT_EQ(metadata->extractions, 1);
    EXPECT_EQ(metadata->spotlightReads, 1);
    EXPECT_TRUE(file->exifToolsDataRetrieved());
    EXPECT_TRUE(file->spotlightDataRetrieved());

    // A new object for the same path finds the marks in the cache and asks for nothing.
    expectOk(context.save());
    context.reset();
    auto again = test::valueOf(context.fetch<FileMO>(FetchRequest(Entity::File))).front();
    // The new object has no mark of its own, yet the retrieved flag in the cache stops both
    // requests below.
    EXPECT_FALSE(again->exifToolsDataRetrieved());
    (void)again->spotlightItemStringForKey(u"kMDItemTitle"_s);
    (void)again->preferredMetadataString(u"Model"_s);
    EXPECT_EQ(metadata->extractions, 1);
    EXPECT_EQ(metadata->spotlightReads, 1);
}

TEST_F(FileMOTest, WithoutMetadataTheShootingDateGettersAnswerNothing)
{
    // Both services are removed before the file is added, so the record finds neither one.
    FileMetadataSource::install(nullptr);
    ShootingDateServices::install(nullptr);
    auto file = addFile(context, u"/n/a.jpg"_s);
    file->setModDate(0);
    EXPECT_EQ(file->exifDate(), std::nullopt);
    EXPECT_EQ(file->dateValueForKey(u"exifDate4DigitYear"), std::nullopt);
    EXPECT_EQ(file->exifDateSubSecond(), std::nullopt);
    // Dates taken from the file's own fields still answer without metadata.
    EXPECT_TRUE(file->dateValueForKey(u"modDate4DigitYear").has_value());
    file->obtainShootingDate(); // metadata reading is off: nothing changes
    EXPECT_FALSE(file->exif().has_value());
}

} // namespace
} // namespace corvantis
