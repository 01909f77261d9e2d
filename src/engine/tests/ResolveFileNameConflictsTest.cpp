/*
 * Exercises ResolveFileNameConflictsStage, which gives items in the same folder that end up with
 * the same final name a distinguisher inserted before the last dot. Each fixture test follows the
 * same order: build folders and items with folder() and item(), commit(), run a fresh stage
 * through resolve(), then read final names and ranges back from the store. Settings select the
 * numbering scheme and whether the first item in sort order keeps its name. Volume case
 * sensitivity is forced per test, and a file metadata source can be installed to watch which
 * shooting dates are read.
 */
#include "store/EngineControl.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "engine/tests/ConflictsTestSupport.h"

#include <algorithm>
#include <thread>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// Zero is "A" and there is no leading "A" digit, so 26 = 1·26 + 0 gives "BA", 675 = 25·26 + 25
// gives "ZZ", and 676 = 1·676 gives "BAA".
TEST(DistinguisherTest, LettersAreBaseTwentySixWithAForZero)
{
    const struct {
        qint64 number;
        const char16_t* letters;
    } rows[] = {{0, u"A"}, {1, u"B"}, {25, u"Z"}, {26, u"BA"}, {27, u"BB"}, {675, u"ZZ"}, {676, u"BAA"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(ResolveFileNameConflictsStage::uNumToAlpha(row.number), QString::fromUtf16(row.letters));
    }
}

// The position is the index where the distinguisher is inserted and the length is its own length,
// 3 for "(1)". A leading dot counts as the last dot, so ".profile" gets position 0, and
// "archive.tar.gz" splits at index 11.
TEST(DistinguisherTest, GoesBeforeTheLastDot)
{
    const struct {
        const char16_t* name;
        const char16_t* result;
        qsizetype position;
    } rows[] = {
        {u"Notes", u"Notes(1)", 5},
        {u".profile", u"(1).profile", 0},
        {u"archive.tar.gz", u"archive.tar(1).gz", 11},
        {u"photo.jpg", u"photo(1).jpg", 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.name).toStdString());
        ResolveFileNameConflictsStage stage;
        // Scheme 0 starts at "(1)", as in the scheme table below.
        stage.setScheme(0);
        const auto made = stage.addDistinguisherToName(QString::fromUtf16(row.name));
        EXPECT_EQ(made.name, QString::fromUtf16(row.result));
        EXPECT_EQ(made.position, row.position);
        EXPECT_EQ(made.length, 3);
    }
}

// One stage is reused, so its counter advances on every call. Counting from "a" as zero, the 27th
// call yields value 26, which is "ba" with or without the parentheses scheme 2 adds.
TEST(DistinguisherTest, TheTwentySeventhLetterDistinguisherIsBa)
{
    for (const int scheme : {9, 2}) {
        ResolveFileNameConflictsStage stage;
        stage.setScheme(scheme);
        QString name;
        for (int i = 0; i < 27; ++i)
            name = stage.addDistinguisherToName(u"x"_s).name;
        EXPECT_EQ(name, scheme == 9 ? u"xba"_s : u"x(ba)"_s);
    }
}

class ResolveConflictsTest : public ConflictsTest {
protected:
    // A new stage per call, so no counter carries over from a previous resolve.
    bool resolve()
    {
        ResolveFileNameConflictsStage stage;
        return runStage(stage);
    }
};

// Schemes 0–13 vary three things: parentheses or none, starting at 1 or 0, and letters or digits
// padded to two or three places. Out-of-range values produce the same names as scheme 9.
TEST_F(ResolveConflictsTest, EachSchemeNumbersAGroupInItsOwnStyle)
{
    const struct {
        int scheme;
        std::array<const char16_t*, 3> names;
    } rows[] = {
        {0, {u"photo(1).jpg", u"photo(2).jpg", u"photo(3).jpg"}},
        {1, {u"photo(0).jpg", u"photo(1).jpg", u"photo(2).jpg"}},
        {2, {u"photo(a).jpg", u"photo(b).jpg", u"photo(c).jpg"}},
        {3, {u"photo(01).jpg", u"photo(02).jpg", u"photo(03).jpg"}},
        {4, {u"photo(00).jpg", u"photo(01).jpg", u"photo(02).jpg"}},
        {5, {u"photo(001).jpg", u"photo(002).jpg", u"photo(003).jpg"}},
        {6, {u"photo(000).jpg", u"photo(001).jpg", u"photo(002).jpg"}},
        {7, {u"photo1.jpg", u"photo2.jpg", u"photo3.jpg"}},
        {8, {u"photo0.jpg", u"photo1.jpg", u"photo2.jpg"}},
        {9, {u"photoa.jpg", u"photob.jpg", u"photoc.jpg"}},
        {10, {u"photo01.jpg", u"photo02.jpg", u"photo03.jpg"}},
        {11, {u"photo00.jpg", u"photo01.jpg", u"photo02.jpg"}},
        {12, {u"photo001.jpg", u"photo002.jpg", u"photo003.jpg"}},
        {13, {u"photo000.jpg", u"photo001.jpg", u"photo002.jpg"}},
        // Only edited settings hold these; they get the default style.
        {14, {u"photoa.jpg", u"photob.jpg", u"photoc.jpg"}},
        {-1, {u"photoa.jpg", u"photob.jpg", u"photoc.jpg"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scheme);
        settings.setValue(u"conflictResolutionScheme"_s, row.scheme);
        // Each row builds its own folder ("/s0" for scheme -1), so items from earlier rows never
        // share a folder with the new ones.
        const QString path = u"/s"_s + QString::number(row.scheme + 1);
        auto parent = folder(path);
        for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"})
            item(*parent, QString::fromUtf16(name), u"photo.jpg"_s);
        commit();

        EXPECT_TRUE(resolve());
        const auto result = records();
        EXPECT_EQ(result.value(path + u"/a.jpg").finalName, QString::fromUtf16(row.names[0]));
        EXPECT_EQ(result.value(path + u"/b.jpg").finalName, QString::fromUtf16(row.names[1]));
        EXPECT_EQ(result.value(path + u"/c.jpg").finalName, QString::fromUtf16(row.names[2]));
    }
}

TEST_F(ResolveConflictsTest, FirstUnchangedKeepsTheFirstNameInSortOrder)
{
    // With this setting the first item in sort order keeps the shared name, and the rest count
    // from the scheme's first value.
    settings.setValue(u"conflictResolutionDontChangeFirst"_s, true);
    for (const int scheme : {0, 1}) {
        SCOPED_TRACE(scheme);
        settings.setValue(u"conflictResolutionScheme"_s, scheme);
        const QString path = u"/f"_s + QString::number(scheme);
        auto parent = folder(path);
        // The modification date comes before the name in the default order.
        item(*parent, u"a.txt"_s, u"x.txt"_s)->setModDate(200);
        item(*parent, u"b.txt"_s, u"x.txt"_s)->setModDate(100);
        commit();

        EXPECT_TRUE(resolve());
        EXPECT_EQ(finalNameOf(path + u"/b.txt"), u"x.txt"_s);
        EXPECT_EQ(finalNameOf(path + u"/a.txt"), scheme == 0 ? u"x(1).txt"_s : u"x(0).txt"_s);
    }
}

// Metadata reading switched on, with no file holding any: notes every path asked for, and the
// largest number asked for at once.
class BatchCountingMetadata final : public SilentFileMetadataSource {
public:
    QStringList requested;
    qsizetype largestRequest = 0;
    // Returning true makes the stage ask for shooting dates at all.
    bool shouldRetrieveEXIFInformation() override { return true; }
    void obtainMetaDataForPath(const QString& path, bool) override
    {
        requested << path;
        // A single-path request counts as a batch of one.
        largestRequest = std::max<qsizetype>(largestRequest, 1);
    }
    void obtainMetaDataForPaths(const QStringList& paths, bool) override
    {
        requested += paths;
        largestRequest = std::max(largestRequest, paths.size());
    }
};

// The default order compares shooting dates first: they are read for the items that share a name,
// not for every item of the folder. In a long list those of many folders are read side by side.
TEST_F(ResolveConflictsTest, ShootingDatesAreReadOnlyForItemsThatShareAName)
{
    for (const int folders : {1, 150}) {
        SCOPED_TRACE(folders);
        auto metadata = std::make_shared<BatchCountingMetadata>();
        FileMetadataSource::install(metadata);
        QStringList sharing;
        for (int i = 0; i < folders; ++i) {
            const QString path = u"/dates"_s + QString::number(folders) + u'/' + QString::number(i);
            auto parent = folder(path);
            item(*parent, u"a.jpg"_s, u"x.jpg"_s);
            // Only every third folder has two items sharing "x.jpg"; c never meets anything.
            item(*parent, u"b.jpg"_s, i % 3 == 0 ? u"x.jpg"_s : u"y.jpg"_s);
            item(*parent, u"c.jpg"_s, u"c2.jpg"_s);
            if (i % 3 == 0)
                sharing << path + u"/a.jpg"_s << path + u"/b.jpg"_s;
        }
        commit();

        EXPECT_TRUE(resolve());
        // Requests may arrive in any order and more than once, so only the set of paths asked for
        // is compared.
        metadata->requested.sort();
        metadata->requested.removeDuplicates();
        sharing.sort();
        EXPECT_EQ(metadata->requested, sharing);
        // Folders are looked through on several threads only where there are several processors.
        if (folders > 1 && std::thread::hardware_concurrency() > 1) {
            // Each folder has only two sharing items, so a request larger than 2 shows that paths
            // from several folders were read together.
            EXPECT_GT(metadata->largestRequest, 2);
        }
        const auto result = records();
        for (int i = 0; i < folders; ++i) {
            const QString path = u"/dates"_s + QString::number(folders) + u'/' + QString::number(i);
            EXPECT_EQ(result.value(path + u"/c.jpg"_s).finalName, u"c2.jpg"_s);
            EXPECT_NE(result.value(path + u"/a.jpg"_s).finalName, result.value(path + u"/b.jpg"_s).finalName);
        }
        // Uninstalled so later tests do not read through the counting source.
        FileMetadataSource::install(nullptr);
    }
}

TEST_F(ResolveConflictsTest, ATakenCandidateIsSkippedAndItsValueConsumed)
{
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    auto parent = folder(u"/t"_s);
    // Items 1 and 2 share "a.txt", while item 3 already holds "a(1).txt", the first candidate.
    item(*parent, u"1"_s, u"a.txt"_s);
    item(*parent, u"2"_s, u"a.txt"_s);
    item(*parent, u"3"_s, u"a(1).txt"_s);
    commit();

    EXPECT_TRUE(resolve());
    // (1) is taken, so 1 gets (2) and 2 gets (3): the skipped value is used up, not reused for the
    // next item. Item 3 keeps its unique name.
    EXPECT_EQ(finalNameOf(u"/t/1"_s), u"a(2).txt"_s);
    EXPECT_EQ(finalNameOf(u"/t/2"_s), u"a(3).txt"_s);
    EXPECT_EQ(finalNameOf(u"/t/3"_s), u"a(1).txt"_s);
}

TEST_F(ResolveConflictsTest, NamesDifferingInCaseMeetOnlyInCaseInsensitiveFolders)
{
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    for (const bool caseInsensitive : {true, false}) {
        SCOPED_TRACE(caseInsensitive);
        // The folder counts as case-insensitive only on the true pass; otherwise the two names are
        // distinct.
        VolumeCaseSensitivity::setForcedAnswerForTesting(caseInsensitive);
        const QString path = caseInsensitive ? u"/ci"_s : u"/cs"_s;
        auto parent = folder(path);
        item(*parent, u"a"_s, u"Photo.JPG"_s)->setModDate(100);
        item(*parent, u"b"_s, u"photo.jpg"_s)->setModDate(200);
        commit();

        EXPECT_TRUE(resolve());
        const auto result = records();
        // When the names meet, each item keeps its own casing and gets its own distinguisher. a,
        // the older one, is numbered first.
        EXPECT_EQ(result.value(path + u"/a").finalName, caseInsensitive ? u"Photo(1).JPG"_s : u"Photo.JPG"_s);
        EXPECT_EQ(result.value(path + u"/b").finalName, caseInsensitive ? u"photo(2).jpg"_s : u"photo.jpg"_s);
        // b's final name differs from its current name "b" on both passes.
        EXPECT_TRUE(result.value(path + u"/b").diff);
    }
}

// In a long list the folders are looked through on a few threads first; only those where names meet
// are resolved, and a second run finds nothing left to do.
TEST_F(ResolveConflictsTest, ManyFoldersAreLookedThroughAndOnlyThoseWhereNamesMeetResolved)
{
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    constexpr int kFolders = 150;
    for (int i = 0; i < kFolders; ++i) {
        auto parent = folder(u"/m/"_s + QString::number(i));
        item(*parent, u"a"_s, u"x.txt"_s)->setModDate(100);
        // Every third folder has both items on "x.txt"; the others never clash.
        item(*parent, u"b"_s, i % 3 == 0 ? u"x.txt"_s : u"y.txt"_s)->setModDate(200);
    }
    commit();

    EXPECT_TRUE(resolve());
    const auto result = records();
    for (int i = 0; i < kFolders; ++i) {
        const QString path = u"/m/"_s + QString::number(i);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(result.value(path + u"/a").finalName, i % 3 == 0 ? u"x(1).txt"_s : u"x.txt"_s);
        EXPECT_EQ(result.value(path + u"/b").finalName, i % 3 == 0 ? u"x(2).txt"_s : u"y.txt"_s);
    }
    EXPECT_FALSE(RenameEngine::needToRedoConflictResolution(*worker));
}

// A folder of many items among few is looked through on several threads: names that meet there, at
// either end of it or only as the volume folds case, are still resolved; elsewhere every name stands.
TEST_F(ResolveConflictsTest, NamesThatMeetInALargeFolderAreResolved)
{
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    // Ten more than kLargeFolder items, so the folder takes the large-folder path.
    constexpr int kItems = int(ResolveFileNameConflictsStage::kLargeFolder) + 10;
    for (const bool caseInsensitive : {false, true}) {
        SCOPED_TRACE(caseInsensitive);
        VolumeCaseSensitivity::setForcedAnswerForTesting(caseInsensitive);
        const QString path = caseInsensitive ? u"/large-ci"_s : u"/large-cs"_s;
        auto parent = folder(path);
        for (int i = 0; i < kItems; ++i) {
            // Only the last item, which is also the newest, takes "x.txt"; every other name is
            // unique.
            const QString finalName = i == kItems - 1 ? u"x.txt"_s : u"n"_s + QString::number(i) + u".txt"_s;
            item(*parent, u"i"_s + QString::number(i), finalName)->setModDate(100 + i);
        }
        // Dated 1, "first" sorts at the opposite end from the last item. "X.TXT" meets "x.txt"
        // only when case is folded.
        item(*parent, u"first"_s, u"X.TXT"_s)->setModDate(1);
        commit();

        EXPECT_TRUE(resolve());
        const auto result = records();
        EXPECT_EQ(result.value(path + u"/first").finalName, caseInsensitive ? u"X(1).TXT"_s : u"X.TXT"_s);
        EXPECT_EQ(result.value(path + u"/i"_s + QString::number(kItems - 1)).finalName,
                  caseInsensitive ? u"x(2).txt"_s : u"x.txt"_s);
        // An item with no clash keeps its name on both passes.
        EXPECT_EQ(result.value(path + u"/i0"_s).finalName, u"n0.txt"_s);
    }
}

TEST_F(ResolveConflictsTest, AnItemOfAKindNotProcessedKeepsItsName)
{
    VolumeCaseSensitivity::setForcedAnswerForTesting(true);
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    // Folders are not processed in this run.
    settings.setValue(u"processFolders"_s, 0);
    for (const bool firstUnchanged : {false, true}) {
        SCOPED_TRACE(firstUnchanged);
        settings.setValue(u"conflictResolutionDontChangeFirst"_s, firstUnchanged);
        const QString path = firstUnchanged ? u"/k1"_s : u"/k0"_s;
        auto parent = folder(path);
        // The file sorts first by date, yet the folder the run leaves alone keeps the name.
        item(*parent, u"notes"_s, u"data"_s)->setModDate(100);
        // The folder "Data" is the item with the trailing true argument; in a case-insensitive
        // folder it clashes with the file "data".
        item(*parent, u"Data"_s, u"Data"_s, true)->setModDate(200);
        commit();

        EXPECT_TRUE(resolve());
        EXPECT_EQ(finalNameOf(path + u"/Data"), u"Data"_s);
        // Even with the first-unchanged setting, the file that sorts first by date is the one
        // numbered.
        EXPECT_EQ(finalNameOf(path + u"/notes"), u"data(1)"_s);
    }
}

TEST_F(ResolveConflictsTest, RecordsTheDistinguisherAndMovesTheExclusionRangeBehindIt)
{
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    settings.setValue(u"conflictResolutionDontChangeFirst"_s, true);
    auto parent = folder(u"/r"_s);
    item(*parent, u"photo.jpg"_s, u"photo.jpg"_s)->setModDate(100);
    auto second = item(*parent, u"b.jpg"_s, u"photo.jpg"_s);
    second->setModDate(200);
    // The exclusion range starts at 5, exactly where the distinguisher will be inserted.
    second->setIntegerAt(NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly, 5);
    // A preset length of 9 that the stage must overwrite.
    second->setIntegerAt(NodeAttr::distinguisherRangeLength, 9);
    commit();

    EXPECT_TRUE(resolve());
    // The item that keeps its name records an empty range (0, 0).
    EXPECT_EQ(distinguisherRangeOf(u"/r/photo.jpg"_s), (std::pair<qint64, qint64>{0, 0}));
    EXPECT_FALSE(records().value(u"/r/photo.jpg"_s).diff);
    // "photo(1).jpg" has "(1)" inserted at index 5 with length 3.
    EXPECT_EQ(distinguisherRangeOf(u"/r/b.jpg"_s), (std::pair<qint64, qint64>{5, 3}));
    auto reader = store.newContext();
    auto files =
        valueOf(reader->fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"name"_s, u"b.jpg"_s))));
    ASSERT_EQ(files.size(), 1u);
    // The exclusion range moves right by the 3 inserted characters, from 5 to 8.
    EXPECT_EQ(files.front()->integerAt(NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly), 8);
    // Only b.jpg needs renaming; photo.jpg already has its final name.
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*reader), 1u);
}

TEST_F(ResolveConflictsTest, DoesNothingOnceThePreviewResolvedTheNames)
{
    auto parent = folder(u"/n"_s);
    item(*parent, u"a"_s, u"x"_s);
    item(*parent, u"b"_s, u"x"_s);
    expectOk(worker->save());
    // A saved count shows the stage that names were already resolved, so it leaves both clashing
    // "x" names alone and keeps the count at 7.
    RenameEngine::setNumberOfFilesThatNeedRenaming(7, *worker);
    expectOk(worker->save());
    worker->reset();

    EXPECT_TRUE(resolve());
    EXPECT_EQ(finalNameOf(u"/n/a"_s), u"x"_s);
    EXPECT_EQ(finalNameOf(u"/n/b"_s), u"x"_s);
    auto reader = store.newContext();
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*reader), 7u);
}

TEST_F(ResolveConflictsTest, ASideCarTakesItsMastersDistinguisher)
{
    settings.setValue(u"conflictResolutionScheme"_s, 0);
    // pairWith() with no arguments turns on the fixture's default side-car pairing.
    pairWith();
    auto parent = folder(u"/p"_s);
    // The masters sort a before b, their side-cars b before a: numbered on their own the pairs
    // would split.
    item(*parent, u"a.jpg"_s, u"photo.jpg"_s)->setModDate(1);
    item(*parent, u"b.jpg"_s, u"photo.jpg"_s)->setModDate(2);
    for (const auto& [name, date] : {std::pair{u"a.CR2"_s, 4}, std::pair{u"b.CR2"_s, 3}}) {
        auto sideCar = item(*parent, name, u"photo.CR2"_s);
        sideCar->setModDate(date);
        sideCar->setSlaved(true);
    }
    // A master renamed into a clash, its side-car alone under its name.
    item(*parent, u"c.jpg"_s, u"view.jpg"_s)->setModDate(5);
    item(*parent, u"view.jpg"_s, u"view.jpg"_s)->setModDate(6);
    // c.nef clashes with nothing under "view.nef" yet still takes its master's "(1)".
    item(*parent, u"c.nef"_s, u"view.nef"_s)->setSlaved(true);
    // A distinguisher whose side-car name another item holds is skipped for the master too.
    item(*parent, u"d.jpg"_s, u"sea.jpg"_s)->setModDate(7);
    item(*parent, u"e.jpg"_s, u"sea.jpg"_s)->setModDate(8);
    item(*parent, u"d.nef"_s, u"sea.nef"_s)->setSlaved(true);
    // "sea(1).nef" is already held, so the distinguisher (1) would clash for d.nef and is skipped
    // for d.jpg as well.
    item(*parent, u"other"_s, u"sea(1).nef"_s);
    commit();

    EXPECT_TRUE(resolve());
    const auto result = records();
    EXPECT_EQ(result.value(u"/p/a.jpg"_s).finalName, u"photo(1).jpg"_s);
    EXPECT_EQ(result.value(u"/p/a.CR2"_s).finalName, u"photo(1).CR2"_s);
    EXPECT_EQ(result.value(u"/p/b.jpg"_s).finalName, u"photo(2).jpg"_s);
    EXPECT_EQ(result.value(u"/p/b.CR2"_s).finalName, u"photo(2).CR2"_s);
    EXPECT_EQ(result.value(u"/p/c.jpg"_s).finalName, u"view(1).jpg"_s);
    EXPECT_EQ(result.value(u"/p/c.nef"_s).finalName, u"view(1).nef"_s);
    // Position 4 is the length of "view", and 3 is the length of "(1)".
    EXPECT_EQ(distinguisherRangeOf(u"/p/c.nef"_s), (std::pair<qint64, qint64>{4, 3}));
    // d and e both move past the skipped (1): d takes (2), e takes (3).
    EXPECT_EQ(result.value(u"/p/d.jpg"_s).finalName, u"sea(2).jpg"_s);
    EXPECT_EQ(result.value(u"/p/d.nef"_s).finalName, u"sea(2).nef"_s);
    EXPECT_EQ(result.value(u"/p/e.jpg"_s).finalName, u"sea(3).jpg"_s);
    EXPECT_EQ(result.value(u"/p/other"_s).finalName, u"sea(1).nef"_s);
}

} // namespace
