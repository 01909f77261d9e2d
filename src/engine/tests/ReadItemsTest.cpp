#include "store/EngineControl.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "store/SourceItem.h"
#include "engine/SourceItemManager.h"
#include "engine/tests/StagesTestSupport.h"
#include "core/CVTSFileManager.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class SourceItemManagerTest : public StagesTest {};
class ReadItemsTest : public StagesTest {};

TEST_F(SourceItemManagerTest, RefusesMissingDuplicateAndOverlappingPaths)
{
    const QString file = tree.file(u"a/b.txt"_s);
    const QString folder = tree.path(u"a"_s);
    EXPECT_TRUE(SourceItemManager::addSourceItem(file));
    EXPECT_FALSE(SourceItemManager::addSourceItem(file)) << "already in the list";
    EXPECT_FALSE(SourceItemManager::addSourceItem(folder)) << "a folder over an item added from inside it";
    EXPECT_FALSE(SourceItemManager::addSourceItem(tree.path(u"missing"_s)));
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{file});

    SourceItemManager::removeItem(file);
    EXPECT_TRUE(SourceItemManager::isEmpty());
    EXPECT_TRUE(SourceItemManager::addSourceItem(folder));
    EXPECT_FALSE(SourceItemManager::checkPathValidity(file)) << "inside an added folder";
    EXPECT_FALSE(SourceItemManager::checkPathValidity(folder));
    EXPECT_TRUE(SourceItemManager::checkPathValidity(tree.path(u"ab"_s))) << "a sibling sharing a prefix";
}

// A batch refuses what single additions refuse, counting what it added itself, and saves once.
TEST_F(SourceItemManagerTest, ABatchChecksAgainstTheListAndItsOwnAdditions)
{
    const QString inListed = tree.file(u"listed/x.txt"_s);
    const QString listed = tree.path(u"listed"_s);
    const QString file = tree.file(u"a/b.txt"_s);
    const QString folder = tree.path(u"a"_s);
    const QString other = tree.file(u"c/d.txt"_s);
    const QString link = tree.path(u"to-root"_s);
    ASSERT_TRUE(QFile::link(u"/"_s, link));
    ASSERT_TRUE(SourceItemManager::addSourceItem(listed));

    SourceItemBatch batch;
    EXPECT_FALSE(batch.addSourceItem(listed)) << "already in the list";
    EXPECT_FALSE(batch.checkPathValidity(inListed)) << "inside a listed folder";
    EXPECT_TRUE(batch.addSourceItem(file));
    EXPECT_FALSE(batch.addSourceItem(file)) << "added by the batch";
    EXPECT_FALSE(batch.addSourceItem(folder)) << "a folder over an item the batch added from inside it";
    EXPECT_FALSE(batch.checkPathValidity(file));
    EXPECT_TRUE(batch.checkPathValidity(tree.path(u"ab"_s))) << "a sibling sharing a prefix";
    EXPECT_TRUE(batch.addSourceItem(tree.path(u"c"_s)));
    EXPECT_FALSE(batch.checkPathValidity(other)) << "inside a folder the batch added";
    for (const QString& refused : {u"/"_s, link, tree.path(u"missing"_s)})
        EXPECT_FALSE(batch.addSourceItem(refused)) << qPrintable(refused);
    expectOk(batch.save());
    EXPECT_EQ(SourceItemManager::pathArray(), (QStringList{listed, file, tree.path(u"c"_s)}));
}

// Looks taken from an open folder, or from its listing for a run of paths in it, answer as a plain
// look at each path does: links, folders, missing names, names the listing spells otherwise, and a
// path too long to be looked at whole.
TEST_F(SourceItemManagerTest, ALookerAnswersAsAPlainLook)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths.append(tree.file(u"many/f%1.txt"_s.arg(i)));
    const QString many = tree.path(u"many"_s);
    tree.folder(u"many/sub"_s);
    ASSERT_TRUE(QFile::link(paths.first(), many + u"/to-file"_s));
    ASSERT_TRUE(QFile::link(many + u"/sub"_s, many + u"/to-folder"_s));
    ASSERT_TRUE(QFile::link(u"/"_s, many + u"/to-root"_s));
    ASSERT_TRUE(QFile::link(many + u"/gone"_s, many + u"/dangling"_s));
    tree.file(u"many/é ü:b.txt"_s);
    for (const QString& name : {u"sub"_s, u"to-file"_s, u"to-folder"_s, u"to-root"_s, u"dangling"_s, u"gone"_s,
                               u"é ü:b.txt"_s, u"F1.TXT"_s, u"f1.txt/x"_s})
        paths.append(many + u'/' + name);
    // A folder a little short of the longest path, holding files whose paths are longer and files
    // whose paths are not.
    constexpr qsizetype kDeep = PATH_MAX - 196;
    int descriptor = ::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY);
    QString deep = tree.root();
    while (deep.size() + 1 < kDeep) {
        const QByteArray level(std::min<qsizetype>(250, kDeep - deep.size() - 1), 'd');
        ASSERT_EQ(::mkdirat(descriptor, level.constData(), 0755), 0);
        const int below = ::openat(descriptor, level.constData(), O_RDONLY | O_DIRECTORY);
        ::close(descriptor);
        descriptor = below;
        deep += u'/' + QString::fromLatin1(level);
    }
    for (int i = 0; i < 20; ++i) {
        const QByteArray name = QByteArray(i % 2 ? 200 : 150, 'n') + QByteArray::number(i);
        ::close(::openat(descriptor, name.constData(), O_CREAT | O_WRONLY, 0644));
        paths.append(deep + u'/' + QString::fromLatin1(name));
    }
    ::close(descriptor);
    paths += QStringList{u"/"_s, u"/tmp"_s, QString(), tree.path(u"missing/x"_s), u"relative"_s};

    std::vector<const QString*> given;
    for (const QString& path : std::as_const(paths))
        given.push_back(&path);
    std::vector<std::optional<SourceItemBatch::Look>> looks(given.size());
    SourceItemBatch::Looker looker;
    looker.lookAt(given, looks.data());
    SourceItemBatch::Looker single;
    for (size_t i = 0; i < given.size(); ++i) {
        const auto plain = SourceItemBatch::lookAt(paths[qsizetype(i)]);
        for (const auto& look : {looks[i], single.lookAt(paths[qsizetype(i)])}) {
            ASSERT_EQ(look.has_value(), plain.has_value()) << qPrintable(paths[qsizetype(i)].left(300));
            if (!plain)
                continue;
            EXPECT_EQ(look->directory, plain->directory) << qPrintable(paths[qsizetype(i)]);
            // The device and inode tell the root folder: a file's stand for no folder.
            if (plain->directory) {
                EXPECT_EQ(std::pair(look->device, look->inode), std::pair(plain->device, plain->inode));
            }
        }
    }
    EXPECT_TRUE(looks[0] && !looks[0]->directory);
}

TEST_F(SourceItemManagerTest, TheRootFolderIsNeverAnItem)
{
    const QString link = tree.path(u"to-root"_s);
    ASSERT_TRUE(QFile::link(u"/"_s, link));
    EXPECT_TRUE(SourceItemManager::isRootFolder(u"/"_s));
    EXPECT_TRUE(SourceItemManager::isRootFolder(link));
    EXPECT_FALSE(SourceItemManager::isRootFolder(tree.root()));
    EXPECT_FALSE(SourceItemManager::addSourceItem(u"/"_s));
    EXPECT_FALSE(SourceItemManager::addSourceItem(link));
    EXPECT_TRUE(SourceItemManager::isEmpty());

    // Put in the list by other means, it is left out of the reading with a reason, and no record is
    // its own folder.
    worker->insertSourceItem()->setPath(u"/"_s);
    expectOk(worker->save());
    ReadItemsIntoDatabaseStage stage;
    (void)run(stage);
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(errorPaths(), QStringList{u"/"_s});
}

TEST_F(SourceItemManagerTest, RemovingTheOnlyFileOfAFolderRemovesItsGhostButNotASharedOne)
{
    const QString only = tree.file(u"one/only.txt"_s);
    const QString first = tree.file(u"two/first.txt"_s);
    const QString second = tree.file(u"two/second.txt"_s);
    readItems({only, first, second});
    ASSERT_EQ(records().size(), 5) << "three files and two ghosts";

    SourceItemManager::removeItem(only);
    SourceItemManager::removeItem(first);
    const auto left = records();
    EXPECT_EQ(left.keys(), (QList<QString>{tree.path(u"two"_s), second}));
    EXPECT_TRUE(left.value(tree.path(u"two"_s)).ghost);
}

TEST_F(SourceItemManagerTest, RemovingAnUnreadInvisibleFolderRemovesWhatWasReadFromInsideIt)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString hidden = tree.folder(u".hidden"_s);
    tree.file(u".hidden/inner/x.txt"_s);
    tree.file(u".hidden2/y.txt"_s);
    readItems({hidden, tree.path(u".hidden2"_s)});
    ASSERT_TRUE(records().contains(hidden + u"/inner/x.txt"));

    SourceItemManager::removeItem(hidden);
    const auto left = records();
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        EXPECT_FALSE(it.key().startsWith(hidden + u'/') || it.key() == hidden) << it.key().toStdString();
    EXPECT_TRUE(left.contains(tree.path(u".hidden2/y.txt"_s))) << "a path sharing the prefix stays";
}

// Many paths at once leave what removing them one by one leaves, read from the saved records or,
// with changes of the context unsaved, through record objects.
TEST_F(SourceItemManagerTest, RemovingManyPathsAtOnceActsAsOneByOne)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString only = tree.file(u"one/only.txt"_s);
    const QString first = tree.file(u"two/first.txt"_s);
    const QString second = tree.file(u"two/second.txt"_s);
    const QString third = tree.file(u"three/a.txt"_s);
    const QString fourth = tree.file(u"three/b.txt"_s);
    const QString hidden = tree.folder(u".hidden"_s);
    tree.file(u".hidden/inner/x.txt"_s);
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "with unsaved changes" : "all saved");
        readItems({only, first, second, third, fourth, hidden});
        CurrentContextScope scope(worker.get());
        if (unsaved)
            RenameEngine::setNumberOfFolders(RenameEngine::numberOfFolders(*worker) + 1, *worker);
        ASSERT_EQ(worker->hasChanges(), unsaved);

        SourceItemManager::removeItems({only, first, tree.path(u"never-listed"_s), third, fourth, hidden});
        EXPECT_FALSE(worker->hasChanges());
        const auto left = records();
        EXPECT_EQ(left.keys(), (QList<QString>{tree.path(u"two"_s), second}));
        EXPECT_EQ(SourceItemManager::pathArray(), QStringList{second});
        SourceItemManager::removeItems({second, second});
        worker->reset();
        ASSERT_TRUE(records().isEmpty());
        ASSERT_TRUE(SourceItemManager::isEmpty());
    }
}

// A batch with nothing else unsaved puts its items straight into the store; one whose save clashes
// with a path saved meanwhile by another context saves none of them and keeps them unsaved, as a
// save of records does.
TEST_F(SourceItemManagerTest, ABatchSavesStraightToTheStoreOrFailsWhole)
{
    const QString a = tree.file(u"a.txt"_s);
    const QString b = tree.file(u"b.txt"_s);
    CurrentContextScope scope(worker.get());
    {
        SourceItemBatch batch;
        EXPECT_TRUE(batch.addSourceItem(a));
        expectOk(batch.save());
        EXPECT_FALSE(worker->hasChanges());
    }
    const QString c = tree.file(u"c.txt"_s);
    SourceItemBatch batch;
    EXPECT_TRUE(batch.addSourceItem(c));
    EXPECT_TRUE(batch.addSourceItem(b));
    auto other = store.newContext();
    other->insertSourceItem()->setPath(b);
    expectOk(other->save());
    EXPECT_FALSE(bool(batch.save()));
    EXPECT_TRUE(worker->hasChanges()) << "the additions stay unsaved";
    worker->reset();
    EXPECT_EQ(SourceItemManager::pathArray(), (QStringList{a, b}));
}

TEST_F(SourceItemManagerTest, ResetCacheMakesTheNextPreviewReadEverythingAgain)
{
    readItems({tree.file(u"a.txt"_s)});
    SourceItemManager::resetCache();
    auto reader = store.newContext();
    auto items = valueOf(reader->fetch<SourceItem>(FetchRequest(Entity::SourceItem)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items.front()->readInRoot());
    EXPECT_FALSE(items.front()->readInSubfolders());
}

// The walk: invisible items (with everything below an invisible folder), packages read as one item,
// folders before their contents and linked to them, names that are not UTF-8 left out with an error
// naming their folder.
TEST_F(ReadItemsTest, ReadsAnAddedFolderWithItsVisibleContents)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString root = tree.folder(u"root"_s);
    tree.file(u"root/a.txt"_s);
    tree.file(u"root/.invisible.txt"_s);
    tree.file(u"root/.hidden/visible.txt"_s);
    tree.file(u"root/Tool.app/Contents/Info.plist"_s);
    tree.file(u"root/sub/b.txt"_s);
    tree.file(u"root/sub/deeper/c:d.txt"_s);
    fileWithRawName(root + u"/sub"_s, QByteArray("bad\xff.txt"));
    ASSERT_EQ(::symlink("sub", QFile::encodeName(root + u"/link"_s).constData()), 0);
    add(root);

    ReadItemsIntoDatabaseStage stage;
    ASSERT_TRUE(run(stage));
    const auto read = records();

    struct Expected {
        const char16_t* path;
        bool root;
        bool folder;
        const char16_t* parent;
        const char16_t* name;
    };
    const Expected expected[] = {
        {u"root", true, true, u"", u"root"},
        {u"root/Tool.app", false, false, u"root", u"Tool.app"},
        {u"root/a.txt", false, false, u"root", u"a.txt"},
        {u"root/link", false, true, u"root", u"link"},
        {u"root/sub", false, true, u"root", u"sub"},
        {u"root/sub/b.txt", false, false, u"root/sub", u"b.txt"},
        {u"root/sub/deeper", false, true, u"root/sub", u"deeper"},
        {u"root/sub/deeper/c:d.txt", false, false, u"root/sub/deeper", u"c/d.txt"},
    };
    QStringList expectedPaths{tree.root()}; // the ghost of the added folder's own folder
    for (const Expected& row : expected) {
        const QString path = tree.path(QString::fromUtf16(row.path));
        expectedPaths.append(path);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(read.contains(path));
        const auto& record = read.value(path);
        EXPECT_FALSE(record.ghost);
        EXPECT_EQ(record.root, row.root);
        EXPECT_EQ(record.folder, row.folder);
        const QString parent = QString::fromUtf16(row.parent);
        EXPECT_EQ(record.parent, parent.isEmpty() ? tree.root() : tree.path(parent));
        EXPECT_EQ(record.name, QString::fromUtf16(row.name));
        EXPECT_EQ(record.finalName, record.name);
    }
    expectedPaths.sort();
    EXPECT_EQ(read.keys(), expectedPaths);
    EXPECT_TRUE(read.value(tree.root()).ghost);
    EXPECT_EQ(errorPaths(), QStringList{root + u"/sub"_s});
    EXPECT_EQ(RenameEngine::totalNumberOfFiles(*worker), 8u);
}

TEST_F(ReadItemsTest, WithoutSubfoldersOnlyTheAddedItemsAreRead)
{
    const QString root = tree.folder(u"root"_s);
    tree.file(u"root/a.txt"_s);
    readItems({root});
    EXPECT_EQ(records().keys(), (QList<QString>{tree.root(), root}));
}

TEST_F(ReadItemsTest, AnInvisibleAddedFolderHasNoRecordButItsContentsAreRead)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString hidden = tree.folder(u".hidden"_s);
    tree.file(u".hidden/x.txt"_s);
    readItems({hidden, tree.file(u".profile"_s)});
    const auto read = records();
    EXPECT_EQ(read.keys(), (QList<QString>{hidden, hidden + u"/x.txt"}));
    EXPECT_TRUE(read.value(hidden).ghost);
}

TEST_F(ReadItemsTest, AddedFilesOfOneFolderShareOneGhostAndASecondRunReadsNothing)
{
    add(tree.file(u"f/a.txt"_s));
    add(tree.file(u"f/b.txt"_s));
    ReadItemsIntoDatabaseStage first;
    ASSERT_TRUE(run(first));
    EXPECT_EQ(first.filesRead(), 2u);
    const auto read = records();
    EXPECT_EQ(read.size(), 3);
    EXPECT_TRUE(read.value(tree.path(u"f"_s)).ghost);

    add(tree.file(u"f/c.txt"_s));
    ReadItemsIntoDatabaseStage second;
    ASSERT_TRUE(run(second));
    EXPECT_EQ(second.filesRead(), 1u) << "only the new item is read";
    EXPECT_EQ(records().value(tree.path(u"f/c.txt"_s)).parent, tree.path(u"f"_s));

    ReadItemsIntoDatabaseStage third;
    ASSERT_TRUE(run(third));
    EXPECT_EQ(third.filesRead(), 0u);
    EXPECT_EQ(RenameEngine::totalNumberOfFiles(*worker), 3u) << "the files are still counted";
    EXPECT_TRUE(RenameEngine::needToRedoConflictResolution(*worker));
}

// One record per item: a folder given directly and through a link, a folder inside another given
// one, a file given twice by different paths.
TEST_F(ReadItemsTest, AnItemReachedByTwoPathsIsReadOnce)
{
    settings.setValue(u"processSubfolders"_s, 1);
    tree.file(u"real/a.txt"_s);
    tree.file(u"real/sub/b.txt"_s);
    tree.file(u"other/c.txt"_s);
    ASSERT_EQ(::symlink("real", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    ASSERT_EQ(::symlink("../real/sub", QFile::encodeName(tree.path(u"other/sub-link"_s)).constData()), 0);
    ASSERT_EQ(::symlink("other/c.txt", QFile::encodeName(tree.path(u"c-link"_s)).constData()), 0);
    // Hard links are names of their own, even with the same name in another folder.
    ASSERT_EQ(::link(QFile::encodeName(tree.path(u"real/a.txt"_s)).constData(),
                     QFile::encodeName(tree.path(u"real/hard.txt"_s)).constData()),
              0);
    tree.folder(u"other/copy"_s);
    ASSERT_EQ(::link(QFile::encodeName(tree.path(u"real/a.txt"_s)).constData(),
                     QFile::encodeName(tree.path(u"other/copy/a.txt"_s)).constData()),
              0);
    readItems({tree.path(u"real"_s), tree.path(u"link"_s)});
    readItems({tree.path(u"other"_s), tree.path(u"real/../other/c.txt"_s), tree.path(u"c-link"_s)});

    QStringList files;
    const auto read = records();
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!it.value().ghost && !it.value().folder)
            files.append(it.key().mid(tree.root().size() + 1));
    }
    // A link given as an item is an item of its own (which the renaming refuses to rename).
    EXPECT_EQ(files, (QStringList{u"c-link"_s, u"other/c.txt"_s, u"other/copy/a.txt"_s, u"real/a.txt"_s,
                                  u"real/hard.txt"_s, u"real/sub/b.txt"_s}));
    EXPECT_TRUE(read.contains(tree.path(u"link"_s))) << "the link itself is an item";
    EXPECT_FALSE(read.contains(tree.path(u"link/a.txt"_s)));
    EXPECT_TRUE(read.contains(tree.path(u"other/sub-link"_s))) << "a link inside a folder is an item";
}

// A file given through a link before its folder, and the folder reached again through a link to it,
// in one run; a later run reads only what is new.
TEST_F(ReadItemsTest, AnItemGivenBeforeItsFolderOrReachedAgainInTheSameRunIsReadOnce)
{
    settings.setValue(u"processSubfolders"_s, 1);
    tree.file(u"album/a.jpg"_s);
    tree.file(u"album/b.jpg"_s);
    ASSERT_EQ(::symlink("album", QFile::encodeName(tree.path(u"alias"_s)).constData()), 0);
    ASSERT_EQ(::symlink("album", QFile::encodeName(tree.path(u"again"_s)).constData()), 0);
    const auto files = [&] {
        QStringList found;
        const auto read = records();
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            if (!it.value().ghost && !it.value().folder)
                found.append(it.key().mid(tree.root().size() + 1));
        }
        return found;
    };
    readItems({tree.path(u"alias/b.jpg"_s), tree.path(u"album"_s), tree.path(u"again"_s)});
    EXPECT_EQ(files(), (QStringList{u"album/a.jpg"_s, u"alias/b.jpg"_s}));
    EXPECT_FALSE(records().contains(tree.path(u"again/a.jpg"_s)));

    tree.file(u"album/c.jpg"_s);
    readItems({tree.path(u"alias/a.jpg"_s), tree.path(u"alias/c.jpg"_s)});
    EXPECT_EQ(files(), (QStringList{u"album/a.jpg"_s, u"alias/b.jpg"_s, u"alias/c.jpg"_s}));
}

// Items whose folders are the same folder on disk hang under one folder: one given through a link to
// the folder hangs under the folder as it was read first, and keeps the path it was given by, as its
// source item does.
TEST_F(ReadItemsTest, ItemsOfOneFolderGivenByTwoPathsHangUnderOneFolder)
{
    for (const bool recordObjects : {true, false}) {
        SCOPED_TRACE(recordObjects ? "record objects" : "rows");
        test::TempTree own;
        const QString a = own.file(u"real/a.txt"_s);
        own.file(u"real/b.txt"_s);
        ASSERT_EQ(::symlink("real", QFile::encodeName(own.path(u"link"_s)).constData()), 0);
        const QString b = own.path(u"link/b.txt"_s);
        add(a);
        add(b);
        ReadItemsIntoDatabaseStage stage;
        stage.setUsesRecordObjects(recordObjects);
        ASSERT_TRUE(run(stage));
        const auto read = records();
        EXPECT_FALSE(read.contains(own.path(u"real/b.txt"_s)));
        EXPECT_FALSE(read.contains(own.path(u"link"_s)));
        EXPECT_EQ(read.value(b).parent, own.path(u"real"_s));
        EXPECT_EQ(read.value(a).parent, own.path(u"real"_s));
        EXPECT_EQ(SourceItemManager::pathArray(), (QStringList{a, b}));
        SourceItemManager::removeItems({a, b});
    }
}

// An item gone between being added and being read still counts as a file, and an error names it.
TEST_F(ReadItemsTest, AnItemGoneBeforeItIsReadIsNamedInAnError)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString folder = tree.folder(u"gone"_s);
    const QString file = tree.file(u"gone.txt"_s);
    const QString kept = tree.file(u"kept.txt"_s);
    add(folder);
    add(file);
    add(kept);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::remove(file));
    ReadItemsIntoDatabaseStage stage;
    ASSERT_TRUE(run(stage));
    EXPECT_EQ(errorPaths(), (QStringList{folder, file}));
    const auto read = records();
    EXPECT_FALSE(read.value(folder).folder);
    EXPECT_TRUE(read.contains(file));
    EXPECT_TRUE(read.contains(kept));
}

TEST_F(ReadItemsTest, FoldersThatCannotBeOpenedAreNamedInAnError)
{
    settings.setValue(u"processSubfolders"_s, 1);
    tree.file(u"top/readable/a.txt"_s);
    // A chain of folders whose full path grows past the longest path the system opens.
    const QByteArray part(250, 'd');
    int fd = ::open(QFile::encodeName(tree.folder(u"top/deep"_s)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString tooLong = tree.path(u"top/deep"_s);
    for (int level = 0; level < 18; ++level) {
        ASSERT_EQ(::mkdirat(fd, part.constData(), 0755), 0);
        const int next = ::openat(fd, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        tooLong += u'/' + QString::fromLatin1(part);
    }
    ::close(fd);
    const bool asRoot = ::geteuid() == 0;
    if (!asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(tree.folder(u"top/locked"_s)).constData(), 0), 0);
    }

    readItems({tree.path(u"top"_s)});
    const QStringList errors = errorPaths();
    EXPECT_TRUE(std::any_of(errors.cbegin(), errors.cend(), [&](const QString& path) {
        return path.size() > 4096 && tooLong.startsWith(path);
    })) << "the first folder whose path is too long";
    if (!asRoot) {
        EXPECT_TRUE(errors.contains(tree.path(u"top/locked"_s)));
    }
    EXPECT_TRUE(records().contains(tree.path(u"top/readable/a.txt"_s)));

    // The temporary tree cannot remove a path that long: shorten the chain first.
    if (!asRoot)
        ::chmod(QFile::encodeName(tree.path(u"top/locked"_s)).constData(), 0700);
    fd = ::open(QFile::encodeName(tree.path(u"top/deep"_s)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 9; ++level) {
        const int next = ::openat(fd, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_EQ(::renameat(fd, part.constData(), AT_FDCWD, QFile::encodeName(tree.path(u"lower"_s)).constData()), 0);
    ::close(fd);
}

TEST_F(ReadItemsTest, NamesLeftByAnInterruptedRunAreReportedWithTheirOriginalNames)
{
    settings.setValue(u"processSubfolders"_s, 1);
    tree.file(u"photos/_temp_ab12cd34_holiday.jpg"_s);
    tree.file(u"photos/temporary file name for swapped file-0123abcd_beach.jpg"_s);
    tree.file(u"photos/_temp_notmine.jpg"_s);
    readItems({tree.path(u"photos"_s)});

    auto reader = store.newContext();
    QMap<QString, QString> messages;
    for (const auto& error : valueOf(reader->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
        messages.insert(error->path().section(u'/', -1), error->message());
    EXPECT_EQ(messages.keys(), (QStringList{u"_temp_ab12cd34_holiday.jpg"_s,
                                             u"temporary file name for swapped file-0123abcd_beach.jpg"_s}));
    EXPECT_TRUE(messages.first().contains(u"\"holiday.jpg\""_s)) << messages.first().toStdString();
    EXPECT_TRUE(messages.last().contains(u"\"beach.jpg\""_s));
}

TEST_F(ReadItemsTest, NoSourceItemsInterruptsTheRun)
{
    ReadItemsIntoDatabaseStage stage;
    EXPECT_FALSE(run(stage));
}

// Replaces "top/f40" by a new folder while a helper lists it ahead of the walk, so that the listing
// handed over is of a folder the path no longer names. The stage's own thread, whenever it lists a
// folder itself before then, waits for the replacement: the folders ahead of it are then being listed
// by the helpers, and the stage reaches "top/f40" only after it was replaced, however the threads are
// scheduled. Should the stage list "top/f40" itself, the folder is replaced there too, so that the
// test fails rather than hangs.
std::atomic<bool> g_replaced{false};
QByteArray g_replacedFolder;
std::thread::id g_stageThread;
std::mutex g_replacedMutex;
std::condition_variable g_replacedChanged;

QByteArray folderOf(int dirfd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? QByteArray(target, qsizetype(length)) : QByteArray();
}

void replaceFolder()
{
    const std::lock_guard lock(g_replacedMutex);
    if (g_replaced)
        return;
    const QByteArray old = g_replacedFolder + ".old";
    const QByteArray inside = g_replacedFolder + "/new";
    (void)::rename(g_replacedFolder.constData(), old.constData());
    (void)::mkdir(g_replacedFolder.constData(), 0755);
    (void)::mkdir(inside.constData(), 0755);
    g_replaced = true;
    g_replacedChanged.notify_all();
}

int statxReplacingAFolder(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer)
{
    const bool inside = std::strcmp(path, "a.txt") == 0 || std::strcmp(path, "sub") == 0 ||
                        std::strcmp(path, "b.txt") == 0;
    if (inside && !g_replaced.load()) {
        if (folderOf(dirfd) == g_replacedFolder) {
            replaceFolder();
        } else if (std::this_thread::get_id() == g_stageThread) {
            std::unique_lock lock(g_replacedMutex);
            // Bounded, so that a stage that lists nothing ahead fails the test instead of hanging it.
            (void)g_replacedChanged.wait_for(lock, std::chrono::seconds(30), [] { return g_replaced.load(); });
        }
    }
    return ::statx(dirfd, path, flags, mask, buffer);
}

// Folders inside an added one are listed ahead of the walk: the records come in the walk's order
// all the same, and a folder replaced once it was listed in its parent is not read, however far
// ahead it was listed.
TEST_F(ReadItemsTest, FoldersListedAheadKeepTheWalkOrderAndAReplacedOneIsNotRead)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString top = tree.folder(u"top"_s);
    QStringList walkOrder{top};
    // More folders than are listed ahead at once, each with a subfolder.
    for (int i = 0; i < 80; ++i) {
        const QString folder = u"top/f%1"_s.arg(i, 2, 10, QChar(u'0'));
        const QStringList inside{u"/a.txt"_s, u"/sub"_s, u"/sub/b.txt"_s};
        walkOrder.append(tree.path(folder));
        for (const QString& relative : inside) {
            if (i == 40 && relative != u"/a.txt"_s)
                continue;
            relative == u"/sub"_s ? (void)tree.folder(folder + relative) : (void)tree.file(folder + relative);
            if (i != 40)
                walkOrder.append(tree.path(folder + relative));
        }
    }
    g_replaced = false;
    g_stageThread = std::this_thread::get_id();
    // As the kernel names an open folder, to know it when it is listed.
    g_replacedFolder = QFile::encodeName(QFileInfo(tree.path(u"top/f40"_s)).canonicalFilePath());
    CVTSFileManager::setStatxCallForTesting(statxReplacingAFolder);
    const auto restore = qScopeGuard([] { CVTSFileManager::setStatxCallForTesting(nullptr); });

    readItems({top});
    EXPECT_TRUE(g_replaced);
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"top/f40"_s)});
    QStringList read;
    auto reader = store.newContext();
    for (const auto& record : valueOf(reader->fetch<FileMO>(
             FetchRequest(Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)}))))
        read.append(record->fullPath());
    EXPECT_EQ(read, walkOrder);
}

// The stored identity text, read back as it was written; inode 0 is the unknown identity.
TEST(FileIdentityTest, TextRoundTripsUpToTheLargestValues)
{
    constexpr auto largest = std::numeric_limits<unsigned long long>::max();
    const struct {
        FileIdentity identity;
        const char16_t* text;
    } cases[] = {
        {{dev_t(0), ino_t(0)}, u""},
        {{dev_t(7), ino_t(0)}, u""},
        {{dev_t(0), ino_t(5)}, u"0:5"},
        {{dev_t(2049), ino_t(1234567890)}, u"2049:1234567890"},
        {{dev_t(largest), ino_t(largest)}, u"18446744073709551615:18446744073709551615"},
    };
    for (const auto& row : cases) {
        const QString text = row.identity.toText();
        EXPECT_EQ(text, QString::fromUtf16(row.text));
        EXPECT_EQ(FileIdentity::fromText(text), row.identity.isKnown() ? row.identity : FileIdentity{});
    }
}

TEST_F(ReadItemsTest, ManyFilesAreSavedInBatchesAndAFailedSaveEndsTheReading)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString root = manyFiles(u"many"_s, 12000);
    add(root);

    CountedSaves<ReadItemsIntoDatabaseStage> failing;
    failing.failSaves = true;
    EXPECT_FALSE(run(failing, false));
    EXPECT_EQ(failing.saves, 1);
    EXPECT_EQ(failing.filesRead(), ReadItemsIntoDatabaseStage::kSaveInterval);
    EXPECT_TRUE(records().isEmpty()) << "nothing of the failed run was kept";

    CountedSaves<ReadItemsIntoDatabaseStage> stage;
    ASSERT_TRUE(run(stage));
    EXPECT_EQ(stage.saves, 2) << "after 5,000 and 10,000 files";
    EXPECT_EQ(records().size(), 12002);
}

// A large folder is looked at and prepared in shares on several threads, and its rows go to the store
// while the walk goes on: a subfolder met in its middle, just after a batch, still finds its own record,
// and the files after it their folder's.
TEST_F(ReadItemsTest, AFolderOfManyBatchesKeepsItsOrderAndTheFoldersOfItsRecords)
{
    ReadItemsIntoDatabaseStage::setLargeFolderForTesting(8192, 0);
    const auto usualSizes = qScopeGuard([] { ReadItemsIntoDatabaseStage::setLargeFolderForTesting(0, 0); });
    settings.setValue(u"processSubfolders"_s, 1);
    const QString root = manyFiles(u"many"_s, 12000);
    // "f5 sub" sorts after some 6,400 of the files: the walk enters it after the first batch.
    const QString inner = tree.file(u"many/f5 sub/inner.txt"_s);
    add(root);

    ReadItemsIntoDatabaseStage stage;
    ASSERT_TRUE(run(stage));
    const auto read = records();
    EXPECT_EQ(read.size(), 12004) << "the files, the subfolder with its file, the folder and its ghost";
    const QString sub = root + u"/f5 sub"_s;
    EXPECT_FALSE(read.value(sub).ghost);
    EXPECT_EQ(read.value(sub).parent, root);
    EXPECT_EQ(read.value(inner).parent, sub);
    EXPECT_EQ(read.value(root + u"/f6"_s).parent, root);
    auto reader = store.newContext();
    EXPECT_EQ(valueOf(reader->count(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, sub)))), 1);
    // Read in byte order of the names, across the shares.
    QStringList order;
    expectOk(reader->fetchTexts(FetchRequest(Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)}),
                                {u"fullPath"_s}, [&](const QStringList& values) {
                                    if (values[0].startsWith(root + u'/') && values[0] != inner)
                                        order.append(values[0]);
                                }));
    EXPECT_EQ(order.size(), 12001);
    EXPECT_TRUE(std::is_sorted(order.cbegin(), order.cend()));
}

// The rows go to the store a batch at a time while the next batch is read: a file added after a
// batch boundary still finds its folder's record, whether the folder is an added item or the ghost
// made for an earlier file, and no folder gets a second ghost.
TEST_F(ReadItemsTest, FilesAddedAfterABatchFindTheirFolderRecordsMadeBefore)
{
    const QString many = manyFiles(u"many"_s, int(ReadItemsIntoDatabaseStage::kSaveInterval) + 10);
    QStringList items{tree.folder(u"d"_s)};
    for (int i = 0; i < int(ReadItemsIntoDatabaseStage::kSaveInterval) + 5; ++i)
        items.append(many + u"/f"_s + QString::number(i));
    items.append(tree.file(u"d/x.txt"_s));
    items.append(many + u"/f"_s + QString::number(ReadItemsIntoDatabaseStage::kSaveInterval + 5));
    readItems(items);

    const auto read = records();
    EXPECT_FALSE(read.value(tree.path(u"d"_s)).ghost);
    EXPECT_EQ(read.value(tree.path(u"d/x.txt"_s)).parent, tree.path(u"d"_s));
    EXPECT_EQ(read.value(items.back()).parent, many);
    EXPECT_TRUE(read.value(many).ghost);
    auto reader = store.newContext();
    for (const QString& folder : {tree.path(u"d"_s), many})
        EXPECT_EQ(valueOf(reader->count(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folder)))), 1)
            << folder.toStdString();
    EXPECT_EQ(read.size(), items.size() + 2) << "the items, the ghost of their folder and that of d's";
}

// Added items are looked at ahead, a share at a time: many files added one by one keep their order
// across the shares and the periodic saves, one that vanished after it was added is still read (as a
// file without an identity), and items read before are passed over.
TEST_F(ReadItemsTest, ManyAddedFilesAreReadInTheOrderTheyWereAdded)
{
    const QString folder = manyFiles(u"many"_s, 5200);
    QStringList items;
    for (int i = 0; i < 5200; ++i)
        items.append(folder + u"/f"_s + QString::number((i * 7919) % 5200)); // not in name order
    ASSERT_EQ(SourceItemManager::addSourceItems(items.mid(0, 100)), 0);
    ReadItemsIntoDatabaseStage first;
    ASSERT_TRUE(run(first));
    ASSERT_EQ(SourceItemManager::addSourceItems(items.mid(100)), 0);
    ASSERT_EQ(::unlink(QFile::encodeName(items[3000]).constData()), 0);

    ReadItemsIntoDatabaseStage stage;
    ASSERT_TRUE(run(stage));
    EXPECT_EQ(stage.filesRead(), 5100u) << "the first hundred were read before";
    QStringList read;
    QStringList withoutIdentity;
    auto reader = store.newContext();
    expectOk(reader->fetchTexts(FetchRequest(Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)}),
                                {u"fullPath"_s, u"fileIdentity"_s}, [&](const QStringList& values) {
                                    read.append(values[0]);
                                    if (values[1].isEmpty())
                                        withoutIdentity.append(values[0]);
                                }));
    EXPECT_EQ(read, items);
    EXPECT_EQ(withoutIdentity, QStringList{items[3000]});
}

// A later run that reads something else still reports the temporary names read before.
TEST_F(ReadItemsTest, TemporaryNamesReadByAnEarlierRunAreReportedAgain)
{
    readItems({tree.file(u"_temp_ab12cd34_holiday.jpg"_s)});
    readItems({tree.file(u"other.jpg"_s)});
    QStringList paths = errorPaths();
    paths.sort();
    EXPECT_EQ(paths, QStringList(2, tree.path(u"_temp_ab12cd34_holiday.jpg"_s)));
}

// Records made as rows and records made through record objects are the same records: every attribute
// of every record, ids and manual orders counted from the run's first, parents by id.
TEST_F(ReadItemsTest, RowsAndRecordObjectsMakeTheSameRecords)
{
    settings.setValue(u"processSubfolders"_s, 1);
    const QString root = tree.folder(u"root"_s);
    tree.file(u"root/a.txt"_s);
    tree.file(u"root/.invisible.txt"_s);
    tree.file(u"root/Tool.app/Contents/Info.plist"_s);
    tree.file(u"root/sub/b.txt"_s);
    tree.file(u"root/sub/deeper/c:d.txt"_s);
    tree.file(u"root/sub/Ärger 12.txt"_s);
    fileWithRawName(root + u"/sub"_s, QByteArray("bad\xff.txt"));
    ASSERT_EQ(::symlink("sub", QFile::encodeName(root + u"/link"_s).constData()), 0);
    // The same folder walked again through a link given as an item.
    ASSERT_EQ(::symlink("root/sub", QFile::encodeName(tree.path(u"alias"_s)).constData()), 0);
    // A folder given with the other items of its folder.
    tree.file(u"p/q/inside.txt"_s);
    const QStringList items{root, tree.path(u"alias"_s), tree.path(u"p/q"_s), tree.file(u"p/r.txt"_s),
                            tree.file(u"p/s.txt"_s), tree.file(u"p/gone.txt"_s), tree.file(u"p/.dot.txt"_s)};
    for (const QString& item : items)
        add(item);
    // Given items that are not read as they were added: one vanished since, one names the folder of
    // another, one was given twice and one is the root folder.
    ASSERT_EQ(::unlink(QFile::encodeName(tree.path(u"p/gone.txt"_s)).constData()), 0);
    ASSERT_EQ(::symlink("p", QFile::encodeName(tree.path(u"p2"_s)).constData()), 0);
    for (const QString& item : {tree.path(u"p2/r.txt"_s), tree.path(u"p/./s.txt"_s), u"/"_s})
        worker->insertSourceItem()->setPath(item);
    expectOk(worker->save());
    worker->reset();

    const auto readAll = [&](bool recordObjects) {
        ReadItemsIntoDatabaseStage stage;
        stage.setUsesRecordObjects(recordObjects);
        EXPECT_TRUE(run(stage));
        QStringList dump;
        auto reader = store.newContext();
        auto nodes = valueOf(reader->fetch<Node>(FetchRequest(Entity::Node)));
        std::sort(nodes.begin(), nodes.end(),
                  [](const auto& a, const auto& b) { return a->objectId() < b->objectId(); });
        const qint64 firstId = nodes.empty() ? 0 : nodes.front()->objectId();
        qint64 firstOrder = -1;
        for (const auto& node : nodes) {
            const QVariant order = node->valueAt(NodeAttr::manualOrder);
            if (order.isValid() && firstOrder < 0)
                firstOrder = order.toLongLong();
        }
        const TableDescription& table = TableDescription::of(StoreTable::Node);
        for (const auto& node : nodes) {
            QString line = node->entityName() + u' ' + QString::number(node->objectId() - firstId);
            for (int i = 0; i < table.attributeCount(); ++i) {
                QVariant value = node->valueAt(i);
                if (value.isValid() && i == NodeAttr::parent)
                    value = value.toLongLong() - firstId;
                else if (value.isValid() && i == NodeAttr::manualOrder)
                    value = value.toLongLong() - firstOrder;
                else if (value.isValid() && i == NodeAttr::random)
                    value = value.toString().size(); // a new key each time
                line += u' ' + table.attribute(i).name + u'=' +
                        (value.isValid() ? value.toString() + u'/' + QString::fromLatin1(value.typeName())
                                         : u"nil"_s);
            }
            dump.append(line);
        }
        // What was noted as read of the added items, and the errors.
        for (const auto& item : valueOf(reader->fetch<SourceItem>(FetchRequest(Entity::SourceItem))))
            dump.append(item->path() + u' ' + QString::number(item->readInRoot()) +
                        QString::number(item->readInSubfolders()));
        for (const QString& path : errorPaths())
            dump.append(u"error "_s + path);
        return std::pair(dump, stage.filesRead());
    };

    // Everything read again from scratch.
    const auto forgetAll = [&] {
        ASSERT_TRUE(bool(worker->deleteAll(FetchRequest(Entity::Node))));
        ASSERT_TRUE(bool(worker->deleteAll(FetchRequest(Entity::ProcessingError))));
        expectOk(worker->save());
        worker->reset();
        SourceItemManager::resetCache();
        ASSERT_TRUE(records().isEmpty());
    };
    const auto [objects, objectsRead] = readAll(true);
    forgetAll();
    const auto [rows, rowsRead] = readAll(false);

    EXPECT_EQ(rowsRead, objectsRead);
    // Nodes, added items, and the errors: the undecodable name, in the folder and through the link to
    // it, the vanished item, and the root folder given as an item.
    EXPECT_EQ(objects.size(), 17 + 10 + 4) << objects.join(u'\n').toStdString();
    EXPECT_EQ(rows, objects);
    // Every folder read as a large one: its records made two at a time, the next two on another
    // thread while a subfolder is walked in between.
    ReadItemsIntoDatabaseStage::setLargeFolderForTesting(1, 2);
    const auto usualSizes = qScopeGuard([] { ReadItemsIntoDatabaseStage::setLargeFolderForTesting(0, 0); });
    for (const bool recordObjects : {false, true}) {
        forgetAll();
        const auto [large, largeRead] = readAll(recordObjects);
        EXPECT_EQ(largeRead, objectsRead) << recordObjects;
        EXPECT_EQ(large, objects) << recordObjects;
    }
    // The path index keys the rows as it keys saved records.
    auto reader = store.newContext();
    for (const QString& path :
         {tree.path(u"root/sub/Ärger 12.txt"_s), tree.path(u"root/sub"_s), tree.path(u"p"_s)})
        EXPECT_EQ(valueOf(reader->count(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, path)))),
                  1)
            << path.toStdString();
}

} // namespace
