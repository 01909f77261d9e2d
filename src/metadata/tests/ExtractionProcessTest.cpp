#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"

#include "support/TempTree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvantis {
namespace {

// Stands in for the extraction script; what it does depends on the requested path.
constexpr char kFakeChild[] = R"PERL(
use strict; use warnings; use Cwd;
binmode STDIN; binmode STDOUT; $| = 1;
my $M = '-<-do-not_use_thisInMetaData-Finished-->';
my $K = '{extracted-key}:';
while (defined(my $p = <STDIN>)) {
    chomp $p;
    if ($p =~ /hang/) { sleep 600; }
    if ($p =~ /crash/) { exit 1; }
    if ($p =~ /partial/) { print "${K}EXIF:Make\nCanon\n${K}EXIF:Model\nEO"; exit 0; }
    if ($p =~ /bare/) { print $M; next; }
    if ($p =~ /embedded/) { print "${K}XMP:Title\nA$M B\n${K}\n$M"; next; }
    if ($p =~ /latin1/) { print "${K}EXIF:Artist\n\xe9t\xe9\n${K}\n$M"; next; }
    if ($p =~ /split/) {
        for my $piece ("${K}Fake:Path\n", "$p\n${K}\n-<-do-not_use_th", "isInMetaData-Finished-->") {
            print $piece;
            select(undef, undef, undef, 0.05);
        }
        next;
    }
    print "${K}Fake:Path\n$p\n${K}Fake:Pid\n$$\n${K}Fake:RawTags\n$ENV{EXIFTOOL_INCLUDE_RAW_TAGS}\n",
          "${K}Fake:Tags\n$ENV{EXIFTOOL_INCLUDE_TAGS}\n${K}Fake:Geolocation\n$ENV{EXIFTOOL_ENABLE_GEOLOCATION}\n",
          "${K}Fake:Charset\n$ENV{EXIFTOOL_CHARSET} $ENV{EXIFTOOL_CHARSET_FILENAME}\n",
          "${K}Fake:Folder\n", getcwd(), "\n${K}Fake:Library\n$INC[0]\n${K}\n$M";
    exit 0 if $p =~ /exit-after/;
}
)PERL";

// Each test gets a fresh temp tree, storage, extraction and helper. The helper keeps references to
// the extraction and the storage, so the extraction is always built first.
class ExtractionProcessTest : public ::testing::Test {
protected:
    // The script is written under bundle/ so that the tests can check the child's working folder
    // and its library path, which are both taken relative to the script.
    void SetUp() override
    {
        const QString script = tree.fileWithContents(u"bundle/extract.pl"_s, QByteArray(kFakeChild));
        extraction = std::make_unique<ModernExifExtraction>(storage, ExtractionLaunchOptions{script, 5000ms});
        helper = std::make_unique<ExifToolHelper>(*extraction, storage);
    }

    // Rebuilds the extraction with another time limit. It reuses the script SetUp already wrote,
    // and a new helper is made because the old one points at the replaced extraction.
    void useTimeLimit(std::chrono::milliseconds limit)
    {
        extraction = std::make_unique<ModernExifExtraction>(
            storage, ExtractionLaunchOptions{tree.path(u"bundle/extract.pl"_s), limit});
        helper = std::make_unique<ExifToolHelper>(*extraction, storage);
    }

    std::optional<QString> fake(const QString& path, const char* key)
    {
        return storage.getStringValueWithFullPath(path, QString::fromLatin1(key), MetadataSource::other);
    }

    // Turns a name into a full path in the temp tree and asks the helper for that one path. It
    // returns the full path, because storage lookups need it.
    QString request(const QString& name)
    {
        const QString path = tree.path(name);
        helper->obtainMetaDataForPath(path, false);
        return path;
    }

    test::TempTree tree;
    MetadataStorage storage;
    std::unique_ptr<ModernExifExtraction> extraction;
    std::unique_ptr<ExifToolHelper> helper;
};

// Every launch setting the child receives shows up in its echoed reply.
TEST_F(ExtractionProcessTest, ChildIsStartedWithTheProtocolsArgumentsAndEnvironment)
{
    const QString path = request(u"photo.jpg"_s);
    EXPECT_EQ(fake(path, "Path"), path);
    EXPECT_EQ(fake(path, "RawTags"), u"GPSLatitude#,GPSLongitude#,GPSAltitude#"_s);
    EXPECT_EQ(fake(path, "Tags"), ExifToolHelper::defaultWhiteList().join(u','));
    EXPECT_EQ(fake(path, "Geolocation"), u"0"_s);
    EXPECT_EQ(fake(path, "Charset"), u"utf8 utf8"_s);
    // getcwd reports the resolved folder, so the expected value is canonicalised in case the temp
    // folder is reached through a symlink.
    const QString bundle = QDir(tree.path(u"bundle"_s)).canonicalPath();
    EXPECT_EQ(fake(path, "Folder"), bundle);
    EXPECT_EQ(fake(path, "Library"), tree.path(u"bundle/lib"_s));
}

TEST_F(ExtractionProcessTest, OnlySupportedExtensionsAreSentAndGetAnEntryAndEveryPathOnlyOnce)
{
    const QString jpg = request(u"photo.Jpg"_s);
    // The pid is kept so the end of the test can show that the same child is still running.
    const QString pid = fake(jpg, "Pid").value_or(QString());
    for (const QString& name : {u"photo"_s, u"notes.txt"_s, u".jpg"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = request(name);
        // Never sent, so not even a mark: a type without metadata costs the cache nothing.
        EXPECT_FALSE(storage.hasValuesWithFullPath(path));
        EXPECT_EQ(fake(path, "Path"), std::nullopt);
    }
    // Overwrites the child's answer. If the helper sent jpg again, the child's reply would put the
    // real path back in place of "untouched".
    storage.storeWithFullPathString(jpg, MetadataSource::other, u"Path"_s, u"untouched"_s);
    helper->obtainMetaDataForPath(jpg, false);
    EXPECT_EQ(fake(jpg, "Path"), u"untouched"_s);
    EXPECT_EQ(QString::number(extraction->processId()), pid);
}

// A long list is shared among up to four children; a short one stays with the long-running child.
TEST_F(ExtractionProcessTest, ManyFilesWaitingAreSharedAmongAFewChildren)
{
    auto paths = [&](const QString& prefix, int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(tree.path(prefix + QString::number(i) + u".jpg"_s));
        return list;
    };
    // Checks that each path got its own echoed reply, and collects the pids of the children that
    // answered.
    auto pidsOf = [&](const QStringList& list) {
        std::set<QString> pids;
        for (const QString& path : list) {
            EXPECT_EQ(fake(path, "Path"), path);
            pids.insert(fake(path, "Pid").value_or(QString()));
        }
        return pids;
    };
    // Three paths stay below kPoolThreshold, so one child answers them all.
    const QStringList few = paths(u"few"_s, 3);
    helper->obtainMetaDataForPaths(few, false);
    const std::set<QString> onePid = pidsOf(few);
    ASSERT_EQ(onePid.size(), 1u);

    // kPoolThreshold + 100 paths go over the threshold. The .txt path is mixed in to show that
    // batch requests filter by extension too.
    const QStringList many = paths(u"many"_s, int(ModernExifExtraction::kPoolThreshold) + 100);
    helper->obtainMetaDataForPaths(many + QStringList{tree.path(u"notes.txt"_s)}, false);
    const std::set<QString> pids = pidsOf(many);
    EXPECT_GT(pids.size(), 1u);
    // The number of distinct pids is bounded by kPoolSize, the most children that take part in one
    // call.
    EXPECT_LE(pids.size(), size_t(ModernExifExtraction::kPoolSize));
    EXPECT_TRUE(pids.count(*onePid.begin()) == 1) << "the long-running child takes its share";
    EXPECT_FALSE(storage.hasValuesWithFullPath(tree.path(u"notes.txt"_s)));
    // The helpers went with the call; the long-running child is still there.
    EXPECT_EQ(QString::number(extraction->processId()), *onePid.begin());
}

// Many paths go out in one request; every file still gets its own reply, whatever the files around it
// do to the child.
TEST_F(ExtractionProcessTest, FilesSentTogetherEachGetTheirOwnReply)
{
    // A 1000 ms limit keeps the hang in the middle of the batch to about one second.
    useTimeLimit(1000ms);
    // The problem files are placed between ordinary ones. This shows that a crash, a hang or a
    // partial reply only costs the file that caused it.
    const QStringList names = {u"a.jpg"_s,    u"embedded.jpg"_s, u"bare.jpg"_s, u"b.jpg"_s,     u"crash.jpg"_s,
                               u"c.jpg"_s,    u"partial.jpg"_s,  u"d.jpg"_s,    u"hang.jpg"_s,  u"split.jpg"_s,
                               u"e.jpg"_s,    u"latin1.jpg"_s,   u"f.jpg"_s};
    QStringList paths;
    for (const QString& name : names)
        paths.append(tree.path(name));
    helper->obtainMetaDataForPaths(paths, false);

    // split.jpg is listed with the ordinary files because, once its pieces are joined, it is an
    // ordinary reply.
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s, u"d.jpg"_s, u"split.jpg"_s, u"e.jpg"_s,
                                u"f.jpg"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(fake(tree.path(name), "Path"), tree.path(name));
    }
    // The marker's text inside a value does not end the reply.
    EXPECT_EQ(storage.getStringValueWithFullPath(tree.path(u"embedded.jpg"_s), u"Title"_s, MetadataSource::xmp),
              u"A"_s + QString::fromLatin1(kExtractionEndMarker) + u" B"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(tree.path(u"latin1.jpg"_s), u"Artist"_s, MetadataSource::exif),
              u"été"_s);
    // partial.jpg's child exited mid-value. The finished Make pair is kept and the open Model pair
    // is dropped.
    EXPECT_EQ(storage.getStringValueWithFullPath(tree.path(u"partial.jpg"_s), u"Make"_s, MetadataSource::exif),
              u"Canon"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(tree.path(u"partial.jpg"_s), u"Model"_s, MetadataSource::exif),
              std::nullopt);
    // bare.jpg sent only the marker, crash.jpg got no reply and hang.jpg was cut off by the time
    // limit, so none of them has a Fake key.
    for (const QString& name : {u"bare.jpg"_s, u"crash.jpg"_s, u"hang.jpg"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(storage.getKeysForAllAvailableStringValuesWithFullPath(tree.path(name), MetadataSource::other)
                        .isEmpty());
    }
}

// A step that asks for one file's metadata gets the whole run of files read with it; a run whose steps
// ask for none reads nothing.
TEST_F(ExtractionProcessTest, FirstFileSentBringsTheUpcomingFilesAlong)
{
    // Sets up a run larger than kPoolThreshold, so the read-ahead has to share it among several
    // children. A .txt file at the end shows that filtering still applies.
    QStringList upcoming;
    for (int i = 0; i < int(ModernExifExtraction::kPoolThreshold) + 50; ++i)
        upcoming.append(tree.path(u"run%1.jpg"_s.arg(i)));
    upcoming.append(tree.path(u"notes.txt"_s));
    // Counts how often the helper asks for the upcoming list, which shows when read-ahead actually
    // starts.
    int listed = 0;
    auto list = [&] {
        ++listed;
        return upcoming;
    };
    // before.jpg is read before any read-ahead scope, so inside the first scope it is already
    // retrieved.
    const QString before = request(u"before.jpg"_s);
    {
        const ExifToolHelper::ReadAhead quiet(list);
        // Nothing sent: a file of a type without metadata, and one already read.
        helper->obtainMetaDataForPath(tree.path(u"notes.txt"_s), false);
        helper->obtainMetaDataForPath(before, false);
    }
    // Neither request in the quiet scope needed sending, so the list was never asked for.
    EXPECT_EQ(listed, 0);

    {
        // The first request sends upcoming[7] together with the whole run. upcoming[8] is already
        // read by then, and elsewhere.jpg, which is not in the run, is still sent on its own. The
        // list is asked for only once in this scope.
        const ExifToolHelper::ReadAhead readAhead(list);
        helper->obtainMetaDataForPath(upcoming[7], false);
        helper->obtainMetaDataForPath(upcoming[8], false);
        helper->obtainMetaDataForPath(tree.path(u"elsewhere.jpg"_s), false);
    }
    EXPECT_EQ(listed, 1);
    std::set<QString> pids;
    // Leaves out the trailing notes.txt, which gets no entry.
    for (const QString& path : upcoming.first(upcoming.size() - 1)) {
        EXPECT_EQ(fake(path, "Path"), path);
        pids.insert(fake(path, "Pid").value_or(QString()));
    }
    EXPECT_GT(pids.size(), 1u) << "a long run is shared among several children";
    EXPECT_EQ(fake(tree.path(u"elsewhere.jpg"_s), "Path"), tree.path(u"elsewhere.jpg"_s));
    EXPECT_FALSE(storage.hasValuesWithFullPath(tree.path(u"notes.txt"_s)));
}

TEST_F(ExtractionProcessTest, RepliesArriveWhateverTheirShape)
{
    // Marker split over two writes.
    const QString split = request(u"split.jpg"_s);
    EXPECT_EQ(fake(split, "Path"), split);
    // Only the end of what arrived is checked for the marker.
    const QString embedded = request(u"embedded.jpg"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(embedded, u"Title"_s, MetadataSource::xmp),
              u"A"_s + QString::fromLatin1(kExtractionEndMarker) + u" B"_s);
    // Not UTF-8: read as ISO Latin-1.
    const QString latin1 = request(u"latin1.jpg"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(latin1, u"Artist"_s, MetadataSource::exif), u"été"_s);
    // The child ends in mid-reply: the complete pairs are kept, and the next file gets a new child.
    const QString partial = request(u"partial.jpg"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(partial, u"Make"_s, MetadataSource::exif), u"Canon"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(partial, u"Model"_s, MetadataSource::exif), std::nullopt);
    // partial.jpg's child has exited, so after.jpg can only get a reply from a newly started
    // child.
    const QString after = request(u"after.jpg"_s);
    EXPECT_EQ(fake(after, "Path"), after);
}

TEST_F(ExtractionProcessTest, DeadChildIsReplacedAndTheRequestSentOnce)
{
    // exit-after.jpg gets a full reply, and then its child exits.
    const QString first = request(u"exit-after.jpg"_s);
    const QString second = request(u"second.jpg"_s);
    EXPECT_EQ(fake(second, "Path"), second);
    EXPECT_NE(fake(first, "Pid"), fake(second, "Pid"));

    // A file that kills the child gets nothing, is not sent again, and does not cost the next file.
    const QString crash = request(u"crash.jpg"_s);
    EXPECT_TRUE(
        storage.getKeysForAllAvailableStringValuesWithFullPath(crash, MetadataSource::other).isEmpty());
    const QString third = request(u"third.jpg"_s);
    EXPECT_EQ(fake(third, "Path"), third);
    // The crash took down the child that answered second.jpg, so a different pid answers
    // third.jpg.
    EXPECT_NE(fake(third, "Pid"), fake(second, "Pid"));
}

TEST_F(ExtractionProcessTest, HungChildIsKilledAndTheFileGetsNoMetadata)
{
    useTimeLimit(1000ms);
    const QString before = request(u"before.jpg"_s);
    // The pid of the child that answered before.jpg is the one that will receive hang.jpg.
    const pid_t hungPid = extraction->processId();
    const QString hung = request(u"hang.jpg"_s);
    EXPECT_TRUE(
        storage.getKeysForAllAvailableStringValuesWithFullPath(hung, MetadataSource::other).isEmpty());
    // The hung file is still marked retrieved, so later requests for it are not sent again.
    EXPECT_TRUE(
        storage.boolValueExistsAndIsTrueWithFullPath(hung, u"retrieved"_s, MetadataSource::bookkeeping));
    // A processId of 0 means that no child is running after the kill.
    EXPECT_EQ(extraction->processId(), 0);
    // Signal 0 is never delivered; kill only checks whether the pid still exists.
    EXPECT_NE(::kill(hungPid, 0), 0) << "the hung child must be gone";

    const QString next = request(u"next.jpg"_s);
    EXPECT_EQ(fake(next, "Path"), next);
    EXPECT_NE(fake(next, "Pid"), fake(before, "Pid"));
}

// The child reads one path per line, so a path containing \n or \r can't be sent.
TEST_F(ExtractionProcessTest, PathsWithLineBreaksAreNeverSent)
{
    for (const QString& name : {u"two\nlines.jpg"_s, u"carriage\rreturn.jpg"_s}) {
        const QString path = request(name);
        EXPECT_TRUE(
            storage.boolValueExistsAndIsTrueWithFullPath(path, u"retrieved"_s, MetadataSource::bookkeeping));
        EXPECT_TRUE(storage.getAllCurrentStringValuesForKey(u"Path"_s, MetadataSource::other).isEmpty());
    }
    // No other file was requested, so no child was ever started.
    EXPECT_EQ(extraction->processId(), 0);
}

// Four threads share one helper and send ten requests each. Each path must get back its own echoed
// path, with no replies swapped between threads.
TEST_F(ExtractionProcessTest, ConcurrentRequestsGetTheirOwnReplies)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i)
                helper->obtainMetaDataForPath(tree.path(u"t%1-%2.jpg"_s.arg(t).arg(i)), false);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            const QString path = tree.path(u"t%1-%2.jpg"_s.arg(t).arg(i));
            EXPECT_EQ(fake(path, "Path"), path);
        }
    }
}

} // namespace
} // namespace corvantis
