/*
 * Tests the atomic file writer and the saving of user defaults. The write function is swapped out
 * to play a full or nearly full volume. The tests check that a failed write keeps the old file,
 * leaves no temporary files and reports the path, and that leftover temporary files are removed
 * only when they belong to that file and no other process holds its lock. They also check that
 * several `UserDefaults` on one path merge their saves instead of overwriting one another.
 */
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TempTree.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // Answers an empty array when the file cannot be opened, so a missing file compares as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder but the lock files: what a failed write must not leave behind.
QStringList filesIn(const QString& folder)
{
    // `QDir::Hidden` lists dot-named files too, so nothing a failed write left behind escapes the
    // check.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeIf([](const QString& name) { return name.endsWith(u".lock"_s); });
    return names;
}

// A volume that is full: the first byte already does not fit.
ssize_t fullVolume(int, const void*, size_t)
{
    // ENOSPC is the error the writer is expected to report as "the volume is full".
    errno = ENOSPC;
    return -1;
}

// A volume that takes a few bytes and then is full: the buffered part of a write may land.
ssize_t nearlyFullVolume(int fd, const void* buffer, size_t count)
{
    // Odd calls write at most 7 bytes and even calls fail. For a 4096-byte write, the first call
    // lands 7 bytes and the next one fails.
    static thread_local int calls = 0;
    if (++calls % 2 == 1)
        return ::write(fd, buffer, std::min<size_t>(count, 7));
    errno = ENOSPC;
    return -1;
}

// Installs the write function and restores the default at scope end, even when an `ASSERT` leaves
// the test early.
struct WriteFunctionScope {
    explicit WriteFunctionScope(WriteFunction function) { setWriteFunctionForTesting(function); }
    ~WriteFunctionScope() { setWriteFunctionForTesting(nullptr); }
};

TEST(AtomicFile, ReplacesWholeKeepsTheModeAndWritesThroughALink)
{
    test::TempTree tree;
    const QString path = tree.fileWithContents(u"settings.plist"_s, "old");
    // A mode other than the usual default shows whether the replacement keeps the old file's mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(path, "new contents").ok());
    EXPECT_EQ(contentsOf(path), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const QString launcher = tree.path(u"X.desktop"_s);
    // The file does not exist yet, so the explicit 0755 is the mode it gets.
    ASSERT_TRUE(writeFileAtomically(launcher, "[Desktop Entry]\n", 0755).ok());
    ASSERT_EQ(::stat(QFile::encodeName(launcher).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    const QString link = tree.path(u"link.plist"_s);
    ASSERT_TRUE(QFile::link(path, link));
    // Writing through a symlink replaces the target and leaves the link a link.
    ASSERT_TRUE(writeFileAtomically(link, "through the link").ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentsOf(path), "through the link");
    // No temporary file remains beside the three names, which are listed sorted by name.
    EXPECT_EQ(filesIn(tree.root()), (QStringList{u"X.desktop"_s, u"link.plist"_s, u"settings.plist"_s}));
}

TEST(AtomicFile, AFullVolumeKeepsTheOldFileAndSaysSo)
{
    // One volume fails at the first byte and the other after a partial write; both must keep the
    // old contents.
    for (const WriteFunction volume : {&fullVolume, &nearlyFullVolume}) {
        test::TempTree tree;
        const QString path = tree.fileWithContents(u"settings.plist"_s, "the settings of yesterday");
        WriteFunctionScope scope(volume);
        // 4096 bytes is far more than the 7 that `nearlyFullVolume` lets through, so this write
        // fails too.
        const auto written = writeFileAtomically(path, QByteArray(4096, 'x'));
        ASSERT_FALSE(written.ok());
        EXPECT_TRUE(written.error().message.contains(u"the volume is full"_s))
            << written.error().message.toStdString();
        EXPECT_EQ(written.error().path, path);
        EXPECT_EQ(contentsOf(path), "the settings of yesterday");
        EXPECT_EQ(filesIn(tree.root()), QStringList{u"settings.plist"_s});
    }
}

TEST(AtomicFile, OnlyLeftoverTemporaryFilesOfThatFileAreRemoved)
{
    test::TempTree tree;
    const QString path = tree.fileWithContents(u"net.quorvel.cvts12.plist"_s, "<plist/>");
    // Only the two names with six letters or digits after the file's own name are expected to go.
    // Five or eight characters, a hyphen, or another file's name keep a file.
    for (const QString& name : {u"net.quorvel.cvts12.plist.aB3xYz"_s, u"net.quorvel.cvts12.plist.Q1w2E3"_s,
                                u"net.quorvel.cvts12.plist.short"_s, u"net.quorvel.cvts12.plist.toolong7"_s,
                                u"net.quorvel.cvts12.plist.ab-cde"_s, u"other.plist.aB3xYz"_s})
        tree.fileWithContents(name, "partial");
    // Answers how many files were removed.
    EXPECT_EQ(removeLeftoverTemporaryFiles(path), 2);
    EXPECT_EQ(filesIn(tree.root()),
              (QStringList{u"net.quorvel.cvts12.plist"_s, u"net.quorvel.cvts12.plist.ab-cde"_s,
                           u"net.quorvel.cvts12.plist.short"_s, u"net.quorvel.cvts12.plist.toolong7"_s,
                           u"other.plist.aB3xYz"_s}));
}

TEST(UserDefaults, LeftoversOfAKilledSaveGoAtTheNextStartButNotWhileAnotherProcessSaves)
{
    test::TempTree tree;
    const QString path = tree.path(u"net.quorvel.cvts12.plist"_s);
    const QString leftover = tree.fileWithContents(u"net.quorvel.cvts12.plist.Xy12Zq"_s, "<plist><di");
    {
        // Another process is saving: its temporary file is no leftover.
        auto busy = FileLock::acquire(path, FileLock::Wait::DontWait);
        ASSERT_TRUE(busy.ok());
        // A second `DontWait` acquire fails even within this process.
        EXPECT_FALSE(FileLock::acquire(path, FileLock::Wait::DontWait).ok());
        // With the lock held, the temporary file must be left in place.
        UserDefaults whileBusy(path);
        EXPECT_TRUE(QFileInfo::exists(leftover));
    }
    // `busy` went out of scope above, so the lock is free and this open removes the leftover.
    UserDefaults next(path);
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST(UserDefaults, AFailedSaveKeepsTheFileTellsOnceAndSavesLater)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    UserDefaults defaults(path);
    defaults.setObject(u"actions"_s, QVariantList{u"Insert text"_s});
    defaults.setObject(u"autoIncrementCounters"_s, QVariantMap{{u"counter#1"_s, qint64(52)}});
    ASSERT_TRUE(defaults.synchronize().ok());
    const QByteArray before = contentsOf(path);
    int told = 0;
    // Counts each `saveFailed` signal, to check that a run of failures is told only once.
    QObject::connect(&defaults, &UserDefaults::saveFailed, &defaults, [&told] { ++told; });
    {
        WriteFunctionScope scope(&fullVolume);
        defaults.setObject(u"showInvisibles"_s, true);
        const auto saved = defaults.synchronize();
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().message.contains(u"the volume is full"_s));
        // `update` saves at once and fails in the same way, so the counter keeps 52.
        const auto counted = defaults.update(u"autoIncrementCounters"_s, [](const QVariant&) {
            return QVariant(QVariantMap{{u"counter#1"_s, qint64(60)}});
        });
        EXPECT_FALSE(counted.ok());
        EXPECT_TRUE(defaults.lastSaveError().has_value());
    }
    // The failed `update` follows a failed save, so no second signal is sent.
    EXPECT_EQ(told, 1) << "one alert for a run of failures";
    EXPECT_EQ(contentsOf(path), before);
    // Two files, the property list and its lock: no temporary file survived.
    EXPECT_EQ(QDir(tree.root()).entryList(QDir::Files).size(), 2) << "the file and its lock only";
    EXPECT_EQ(defaults.object(u"autoIncrementCounters"_s).toMap().value(u"counter#1"_s), 52)
        << "a counter that could not be saved does not move";

    // With room again the pending change goes with the next save.
    ASSERT_TRUE(defaults.synchronize().ok());
    EXPECT_FALSE(defaults.lastSaveError().has_value());
    const QVariantMap onDisk = plist::readFile(path).value().toMap();
    EXPECT_EQ(onDisk.value(u"showInvisibles"_s), true);
    EXPECT_EQ(onDisk.value(u"actions"_s).toList().size(), 1);
}

// The window, a command and a droplet each open the file; none of them may undo what another saved.
TEST(UserDefaults, ASaveChangesOnlyTheKeysThisProcessChanged)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    UserDefaults window(path);
    window.setObject(u"autoIncrementCounters"_s, QVariantMap{{u"counter#1"_s, qint64(52)}});
    window.setObject(u"showInvisibles"_s, false);
    ASSERT_TRUE(window.synchronize().ok());

    UserDefaults command(path);
    // The command reads 52 from disk and stores 57.
    ASSERT_TRUE(command
                    .update(u"autoIncrementCounters"_s,
                            [](const QVariant& stored) {
                                QVariantMap counters = stored.toMap();
                                counters.insert(u"counter#1"_s,
                                                counters.value(u"counter#1"_s).toLongLong() + 5);
                                return QVariant(counters);
                            })
                    .ok());
    command.setObject(u"showInvisibles"_s, true);
    // Removing a key that was never set still counts as this process's change.
    command.removeObject(u"gone"_s);
    ASSERT_TRUE(command.synchronize().ok());

    QObject context;
    QVariant announced;
    window.observe(u"autoIncrementCounters"_s, &context, [&](const QVariant& value) { announced = value; });
    window.setObject(u"dynamicDiffSwitch"_s, true);
    // This save writes only `dynamicDiffSwitch`. It first reads the file again and takes over the
    // command's counter and `showInvisibles`, announcing the counter to the observer.
    ASSERT_TRUE(window.synchronize().ok());

    const QVariantMap onDisk = plist::readFile(path).value().toMap();
    EXPECT_EQ(onDisk.value(u"autoIncrementCounters"_s).toMap().value(u"counter#1"_s), 57);
    EXPECT_EQ(onDisk.value(u"showInvisibles"_s), true);
    EXPECT_EQ(onDisk.value(u"dynamicDiffSwitch"_s), true);
    // The window now sees what the command saved, and says so.
    EXPECT_EQ(window.object(u"autoIncrementCounters"_s).toMap().value(u"counter#1"_s), 57);
    EXPECT_EQ(announced.toMap().value(u"counter#1"_s), 57);
    // The window's `false` was already saved and not pending, so the command's `true` wins.
    EXPECT_TRUE(window.boolValue(u"showInvisibles"_s));

    // A refresh takes over another process's save without saving anything itself.
    ASSERT_TRUE(command
                    .update(u"autoIncrementCounters"_s,
                            [](const QVariant&) {
                                return QVariant(QVariantMap{{u"counter#1"_s, qint64(60)}});
                            })
                    .ok());
    // Nothing is pending in the window, so the refresh only takes over the value 60.
    window.refresh();
    EXPECT_EQ(window.object(u"autoIncrementCounters"_s).toMap().value(u"counter#1"_s), 60);
}

// A window follows a command's save as it happens, so its next preview numbers from the new counters.
TEST(UserDefaults, AWindowFollowsTheSavesOfOtherProcesses)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    UserDefaults window(path);
    // Must run on the main thread, which is where the changes are announced.
    window.followOtherProcesses();
    QEventLoop loop;
    QVariant announced;
    // The loop is the context, so the observer lives as long as the loop, and the first
    // announcement ends the wait.
    window.observe(u"autoIncrementCounters"_s, &loop, [&](const QVariant& value) {
        announced = value;
        loop.quit();
    });
    UserDefaults command(path);
    ASSERT_TRUE(command
                    .update(u"autoIncrementCounters"_s,
                            [](const QVariant&) {
                                return QVariant(QVariantMap{{u"counter#1"_s, qint64(57)}});
                            })
                    .ok());
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a guard only: the change ends the wait
    loop.exec();
    EXPECT_EQ(announced.toMap().value(u"counter#1"_s), 57);
    EXPECT_EQ(window.object(u"autoIncrementCounters"_s).toMap().value(u"counter#1"_s), 57);
}

} // namespace
} // namespace corvantis
