/*
 * Tests both impression stores: the file store, which keeps one JSON file per kind of fact in a
 * folder, and the store that keeps each fact under its own key in a user defaults suite. Each test
 * works in a fresh TempTree folder. The tests write through a store, then read the raw files or
 * keys, or reopen the folder, to check what was kept. They also cover how the file store treats
 * unreadable or unwritable files, and how the last automatic presentation date is derived once
 * from impression dates and older per-category dates.
 */
#include "news/NewsImpressionStore.h"
#include "news/NewsStateFile.h"

#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using corvantis::test::LogCapture;
using corvantis::test::TempTree;

namespace {

// A file that fails to open is reported as a test failure, and the function still returns an empty
// object, so the caller's own checks fail instead of crashing.
QJsonObject readObject(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Lists the copies the store made of an unparseable file. These are renamed to the original name
// plus ".unreadable-" and a suffix, next to the live files.
QStringList setAside(const TempTree& tree, const QString& name)
{
    return QDir(tree.path(QStringLiteral("news"))).entryList({name + u".unreadable-*"}, QDir::Files);
}

// kD2 carries 500 milliseconds, so comparing it for equality after a reload also checks that
// stored dates keep sub-second precision.
const QDateTime kD1(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
const QDateTime kD2(QDate(2024, 6, 1), QTime(10, 0, 0, 500), Qt::UTC);

} // namespace

// Uses a nested folder that does not exist yet, to check that the store creates the whole path
// itself.
TEST(FileImpressionStoreTest, FirstLaunchThenImpressionsAreCountedAndStored)
{
    TempTree tree;
    const QString folder = tree.path(QStringLiteral("news/deeper"));
    FileImpressionStore store(folder);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(store.impressionCount(QStringLiteral("a")), 0);
    EXPECT_FALSE(store.lastAutomaticPresentationDate());
    // An empty store has no dates to derive a last automatic presentation from, so its file must
    // not appear.
    EXPECT_FALSE(QFile::exists(store.automaticPresentationFileURL())) << "nothing to derive, nothing written";

    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(store.recordImpression(QStringLiteral("a")));
    EXPECT_TRUE(store.recordImpression(QStringLiteral("a")));
    EXPECT_EQ(store.impressionCount(QStringLiteral("a")), 2);
    // The recorded date must not be earlier than the moment taken just before recording.
    EXPECT_GE(*store.lastImpressionDate(QStringLiteral("a")), before);

    const QJsonObject record = readObject(store.fileURL()).value(QStringLiteral("a")).toObject();
    // A record holds exactly these two keys. QJsonObject::keys() is sorted, so the order of the
    // list is fixed.
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("count"), QStringLiteral("lastShown")}));
    EXPECT_EQ(record.value(QStringLiteral("count")).toInteger(), 2);
    // lastShown is a floating-point number, so it is compared within a tolerance and not exactly.
    EXPECT_NEAR(record.value(QStringLiteral("lastShown")).toDouble(),
                jsonDateNumber(*store.lastImpressionDate(QStringLiteral("a"))), 0.001);
}

// Writes one fact of every kind, then checks each raw file and reopens the folder with a second
// store.
TEST(FileImpressionStoreTest, AllFilesReadBackWithTheirKeys)
{
    TempTree tree;
    const QString folder = tree.path(QStringLiteral("news"));
    {
        FileImpressionStore store(folder);
        EXPECT_TRUE(store.recordImpression(QStringLiteral("item")));
        // v2 replaces v1 for group g. h is set and then removed, so only g may reach the file.
        store.setVariantAssignment(QStringLiteral("v1"), QStringLiteral("g"));
        store.setVariantAssignment(QStringLiteral("v2"), QStringLiteral("g"));
        store.setVariantAssignment(QStringLiteral("v3"), QStringLiteral("h"));
        store.removeVariantAssignment(QStringLiteral("h"));
        EXPECT_TRUE(store.recordAutomaticPresentation(kD2));
        store.markItemSeen(QStringLiteral("seen"));
        store.setRolloutDate(kD1, QStringLiteral("staged"));
    }
    EXPECT_EQ(readObject(folder + u"/variant-assignments.json"),
              (QJsonObject{{QStringLiteral("g"), QStringLiteral("v2")}}));
    EXPECT_EQ(readObject(folder + u"/automatic-presentation.json"),
              (QJsonObject{{QStringLiteral("lastPresentation"), jsonDateNumber(kD2)}}));
    EXPECT_EQ(readObject(folder + u"/rollout-dates.json"),
              (QJsonObject{{QStringLiteral("staged"), jsonDateNumber(kD1)}}));
    // Only the keys are compared, because the value is the time of marking.
    EXPECT_EQ(readObject(folder + u"/seen-items.json").keys(), QStringList{QStringLiteral("seen")});

    FileImpressionStore reopened(folder);
    EXPECT_EQ(reopened.impressionCount(QStringLiteral("item")), 1);
    EXPECT_EQ(reopened.variantAssignment(QStringLiteral("g")), QStringLiteral("v2"));
    EXPECT_FALSE(reopened.variantAssignment(QStringLiteral("h")));
    EXPECT_EQ(reopened.lastAutomaticPresentationDate(), kD2);
    EXPECT_TRUE(reopened.hasSeenItem(QStringLiteral("seen")));
    EXPECT_FALSE(reopened.hasSeenItem(QStringLiteral("other")));
    EXPECT_EQ(reopened.rolloutDate(QStringLiteral("staged")), kD1);
}

// The variant file parses as JSON, but its value is a number where a variant name is expected. The
// store must still report it as a failed load and start that file empty.
TEST(FileImpressionStoreTest, UnreadableFileIsSetAsideNotOverwritten)
{
    TempTree tree;
    const QByteArray junk = "{ not json";
    tree.fileWithContents(QStringLiteral("news/impressions.json"), junk);
    tree.fileWithContents(QStringLiteral("news/variant-assignments.json"), R"({"g": 5})");
    LogCapture log;
    FileImpressionStore store(tree.path(QStringLiteral("news")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("{Kelvary} NewsImpressionStore: failed to load ") + store.fileURL()));
    EXPECT_TRUE(log.contains(QStringLiteral("failed to load ") + store.variantAssignmentsFileURL()));
    EXPECT_EQ(store.impressionCount(QStringLiteral("x")), 0);
    EXPECT_FALSE(store.variantAssignment(QStringLiteral("g")));

    // The first successful save writes only the new state. The junk is moved aside byte for byte
    // instead of being lost.
    EXPECT_TRUE(store.recordImpression(QStringLiteral("x")));
    EXPECT_EQ(readObject(store.fileURL()).keys(), QStringList{QStringLiteral("x")});
    const QStringList aside = setAside(tree, QStringLiteral("impressions.json"));
    ASSERT_EQ(aside.size(), 1);
    QFile kept(tree.path(u"news/" + aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), junk);
}

// Checks that a failed save returns false and rolls back the in-memory change, so memory never
// runs ahead of disk.
TEST(FileImpressionStoreTest, FailedWritesAnswerFalseAndUndo)
{
    TempTree tree;
    FileImpressionStore store(tree.path(QStringLiteral("news")));
    // This first save succeeds, so kD1 is the value that must survive the later failed write.
    ASSERT_TRUE(store.recordAutomaticPresentation(kD1));
    // A folder where the files belong makes every atomic replacement fail, even for root.
    ASSERT_TRUE(QDir().mkpath(store.fileURL()));
    // The presentation file exists since the save above, so it is deleted before a folder can take
    // its path.
    ASSERT_TRUE(QFile::remove(store.automaticPresentationFileURL()));
    ASSERT_TRUE(QDir().mkpath(store.automaticPresentationFileURL()));
    LogCapture log;
    EXPECT_FALSE(store.recordImpression(QStringLiteral("a")));
    EXPECT_EQ(store.impressionCount(QStringLiteral("a")), 0);
    EXPECT_FALSE(store.lastImpressionDate(QStringLiteral("a")));
    EXPECT_FALSE(store.recordAutomaticPresentation(kD2));
    // The failed recording of kD2 leaves the earlier kD1 in place.
    EXPECT_EQ(store.lastAutomaticPresentationDate(), kD1);
    EXPECT_TRUE(
        log.contains(QStringLiteral("{Kelvary} NewsImpressionStore: failed to save ") + store.fileURL()));
}

TEST(FileImpressionStoreTest, LastAutomaticPresentationIsDerivedOnceFromImpressionsAndLegacyCategories)
{
    // Runs once with the later date in the impression record and once with it in the legacy
    // category file. Either way the later date, kD2, must win.
    for (const bool legacyIsLater : {false, true}) {
        SCOPED_TRACE(legacyIsLater);
        TempTree tree;
        const QDateTime recordDate = legacyIsLater ? kD1 : kD2;
        const QDateTime legacyDate = legacyIsLater ? kD2 : kD1;
        // The folder is made first so the two state files can be written straight into it before
        // any store exists.
        tree.folder(QStringLiteral("news"));
        ASSERT_TRUE(writeJsonStateFile(
                        tree.path(QStringLiteral("news/impressions.json")),
                        QJsonObject{{QStringLiteral("a"),
                                     QJsonObject{{QStringLiteral("count"), 1},
                                                 {QStringLiteral("lastShown"), jsonDateNumber(recordDate)}}}})
                        .ok());
        ASSERT_TRUE(writeJsonStateFile(tree.path(QStringLiteral("news/category-impressions.json")),
                                       QJsonObject{{QStringLiteral("news"), jsonDateNumber(legacyDate)}})
                        .ok());
        FileImpressionStore store(tree.path(QStringLiteral("news")));
        // Opening the store derives the date and also writes it to its own file.
        EXPECT_EQ(store.lastAutomaticPresentationDate(), kD2);
        EXPECT_EQ(readObject(store.automaticPresentationFileURL())
                      .value(QStringLiteral("lastPresentation"))
                      .toDouble(),
                  jsonDateNumber(kD2));
    }
}

// An older seen-items file is a plain list, here with a duplicate. On open it becomes an object
// keyed by item, dated at conversion time, and the duplicate collapses to one key.
TEST(FileImpressionStoreTest, SeenItemsKeepTheFirstDateAndTheOlderListFormIsConverted)
{
    TempTree tree;
    tree.fileWithContents(QStringLiteral("news/seen-items.json"), R"(["one", "two", "one"])");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    FileImpressionStore store(tree.path(QStringLiteral("news")));
    EXPECT_TRUE(store.hasSeenItem(QStringLiteral("one")));
    EXPECT_TRUE(store.hasSeenItem(QStringLiteral("two")));
    const QJsonObject converted = readObject(store.seenItemsFileURL());
    EXPECT_EQ(converted.keys(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Allows a millisecond of rounding below the time taken before opening.
    EXPECT_GE(converted.value(QStringLiteral("one")).toDouble(), jsonDateNumber(before) - 0.001);

    // Replaces the file with the object form and a known date, to show that marking an item again
    // keeps its first date.
    ASSERT_TRUE(writeJsonStateFile(store.seenItemsFileURL(),
                                   QJsonObject{{QStringLiteral("first"), jsonDateNumber(kD1)}})
                    .ok());
    FileImpressionStore reopened(tree.path(QStringLiteral("news")));
    reopened.markItemSeen(QStringLiteral("first"));
    reopened.markItemSeen(QStringLiteral("second"));
    // Marking "second" twice still leaves a single key.
    reopened.markItemSeen(QStringLiteral("second"));
    const QJsonObject seen = readObject(reopened.seenItemsFileURL());
    EXPECT_EQ(seen.value(QStringLiteral("first")).toDouble(), jsonDateNumber(kD1));
    EXPECT_EQ(seen.keys(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// The defaults store keeps each fact under a key built from a "news." prefix, a kind and the item
// or group id. A key whose value has the wrong type reads as absent.
TEST(UserDefaultsImpressionStoreTest, KeysHoldTheFactsAndWrongTypesReadAsNone)
{
    TempTree tree;
    auto defaults = std::make_shared<UserDefaults>(tree.path(QStringLiteral("suite.plist")));
    UserDefaultsImpressionStore store(defaults);

    EXPECT_FALSE(store.lastAutomaticPresentationDate());
    EXPECT_TRUE(store.recordImpression(QStringLiteral("a")));
    EXPECT_TRUE(store.recordImpression(QStringLiteral("a")));
    EXPECT_EQ(defaults->object(QStringLiteral("news.impression.count.a")).toLongLong(), 2);
    EXPECT_EQ(store.lastImpressionDate(QStringLiteral("a")),
              defaults->object(QStringLiteral("news.impression.last.a")).toDateTime());

    store.setVariantAssignment(QStringLiteral("v"), QStringLiteral("g"));
    EXPECT_EQ(defaults->object(QStringLiteral("news.variant.assignment.g")).toString(), QStringLiteral("v"));
    store.removeVariantAssignment(QStringLiteral("g"));
    EXPECT_FALSE(store.variantAssignment(QStringLiteral("g")));

    store.markItemSeen(QStringLiteral("s"));
    const QVariant firstSeen = defaults->object(QStringLiteral("news.seen.s"));
    store.markItemSeen(QStringLiteral("s"));
    // A second mark leaves the stored value unchanged, so the first date is kept.
    EXPECT_EQ(defaults->object(QStringLiteral("news.seen.s")), firstSeen);

    store.setRolloutDate(kD1, QStringLiteral("r"));
    EXPECT_EQ(store.rolloutDate(QStringLiteral("r")), kD1);
    // A string stored where a date belongs reads as no date at all. It is not parsed.
    defaults->setObject(QStringLiteral("news.rollout.bad"), QStringLiteral("2024-01-01"));
    EXPECT_FALSE(store.rolloutDate(QStringLiteral("bad")));
    defaults->setObject(QStringLiteral("news.seen.bad"), 5);
    EXPECT_FALSE(store.hasSeenItem(QStringLiteral("bad")));

    // The last automatic presentation is derived from impression and legacy category dates, then kept.
    defaults->setObject(QStringLiteral("news.impression.last.a"), kD1);
    // The legacy category date is later than the impression date, so kD2 is derived and then
    // stored under news.automatic.last.
    defaults->setObject(QStringLiteral("news.category.last.news"), kD2);
    EXPECT_EQ(store.lastAutomaticPresentationDate(), kD2);
    EXPECT_EQ(defaults->object(QStringLiteral("news.automatic.last")).toDateTime(), kD2);
    // Once a value is stored it is no longer derived, so recording the earlier kD1 takes effect
    // even though the legacy date is later.
    EXPECT_TRUE(store.recordAutomaticPresentation(kD1));
    EXPECT_EQ(store.lastAutomaticPresentationDate(), kD1);
}

TEST(UserDefaultsImpressionStoreTest, SuitesLiveInTheGroupsSharedFolder)
{
    // The suite's plist sits in a Preferences folder inside the folder named after the group, and
    // takes the group's name.
    auto store = UserDefaultsImpressionStore::create(QStringLiteral("K3ZP8QW2VN.net.quorvel.appnews"));
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->defaults().filePath().endsWith(
        QStringLiteral("/K3ZP8QW2VN.net.quorvel.appnews/Preferences/K3ZP8QW2VN.net.quorvel.appnews.plist")));
    // An empty name, "..", and a name containing a slash must each give no store.
    for (const char* unusable : {"", "..", "a/b"})
        EXPECT_FALSE(UserDefaultsImpressionStore::create(QString::fromUtf8(unusable))) << unusable;
}
