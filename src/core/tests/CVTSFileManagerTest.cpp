/*
 * Tests the file manager's answers about real items in a temporary tree: the kind of item, sizes,
 * dates, locking, platform notions that get neutral answers, and number parsing. Each test gets a
 * fresh tree and a manager built with a fixed UTC moment as its "now". Creation dates are
 * controlled by installing a statx replacement that sets or hides the birth time, and TearDown
 * removes it so later tests see the real call. Tests that check logging switch the global logging
 * flag on and restore its earlier value around the call they watch.
 */
#include "core/CVTSFileManager.h"

#include "core/DebugLog.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

void makeLink(const QString& target, const QString& link)
{
    // ASSERT in a helper returns only from the helper, so the test goes on after a failed link.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// The creation time the statx seam reports, in seconds since 1970; 0 means "the file system gives none".
std::atomic<qint64> g_birthSeconds{0};

// Runs the real statx, then either reports the chosen birth time or hides any birth time, so the
// tests do not depend on the file system recording one.
int statxWithChosenBirth(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer)
{
    const int result = ::statx(dirfd, path, flags, mask, buffer);
    if (result == 0) {
        if (const qint64 seconds = g_birthSeconds.load()) {
            buffer->stx_mask |= STATX_BTIME;
            buffer->stx_btime.tv_sec = seconds;
            // 250000000 ns is 250 ms, which is why the expected moment below ends in 250
            // milliseconds.
            buffer->stx_btime.tv_nsec = 250000000;
        } else {
            // Clearing the mask bit is how "the file system records no creation time" reaches the
            // manager.
            buffer->stx_mask &= ~unsigned(STATX_BTIME);
        }
    }
    return result;
}

class CVTSFileManagerTest : public ::testing::Test {
protected:
    // Removes the seam so the next test uses the real statx.
    void TearDown() override { CVTSFileManager::setStatxCallForTesting(nullptr); }

    // now() returns this fixed moment, as PlatformNotionsGiveNeutralAnswers checks.
    CVTSFileManager files{QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc())};
    test::TempTree tree;
};

} // namespace

TEST_F(CVTSFileManagerTest, TellsFilesFoldersPackagesAndInvisibleItemsApart)
{
    tree.file(u"a.txt"_s, 3);
    tree.file(u".DS_Store"_s);
    tree.file(u"notapackage.app"_s);
    tree.folder(u"Folder"_s);
    tree.folder(u".hidden"_s);
    tree.folder(u"Thing.app/Contents"_s);
    tree.folder(u"Shout.APP"_s);
    tree.folder(u"Notes.rtfd"_s);
    // LinkToFolder points at a folder and is expected to count as one; .dangling points at
    // nothing.
    makeLink(tree.path(u"Folder"_s), tree.path(u"LinkToFolder"_s));
    makeLink(tree.path(u"nowhere"_s), tree.path(u".dangling"_s));

    const struct {
        const char* name;
        bool isFile, isFolder, isBundle, isInvisible;
    } rows[] = {
        {"a.txt", true, false, false, false},
        {".DS_Store", true, false, false, true},
        {"notapackage.app", true, false, false, false},
        {"Folder", false, true, false, false},
        {".hidden", false, true, false, true},
        {"Thing.app", false, false, true, false},
        {"Shout.APP", false, false, true, false},
        {"Notes.rtfd", false, false, true, false},
        {"LinkToFolder", false, true, false, false},
        // A path that does not exist counts as a file, and as a package when asked directly.
        {"missing", true, false, true, false},
        {".dangling", true, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.path(QString::fromUtf8(row.name));
        EXPECT_EQ(files.isFile(path), row.isFile);
        EXPECT_EQ(files.isFolder(path), row.isFolder);
        EXPECT_EQ(files.isBundle(path), row.isBundle);
        EXPECT_EQ(files.isInvisible(path), row.isInvisible);
    }
}

TEST_F(CVTSFileManagerTest, AnItemThatCannotBeExaminedIsNoPackageAndIsLogged)
{
    // A link that points at itself can never be resolved, so examining it fails.
    makeLink(tree.path(u"loop.app"_s), tree.path(u"loop.app"_s));
    test::LogCapture capture;
    // exchange turns logging on and keeps the earlier value so it can be restored.
    const bool wasLogging = debuglog::g_loggingEnabled.exchange(true);
    EXPECT_FALSE(files.isBundle(tree.path(u"loop.app"_s)));
    debuglog::g_loggingEnabled.store(wasLogging);
    EXPECT_TRUE(capture.contains(u"loop.app"_s));
}

TEST_F(CVTSFileManagerTest, FolderSizesAddEverythingBelowOnlyWhenRecursing)
{
    tree.file(u"Folder/a"_s, 10);
    tree.file(u"Folder/.hidden"_s, 5);
    tree.file(u"Folder/sub/deeper/b"_s, 7);
    tree.file(u"Folder/Thing.app/Contents/c"_s, 3);
    tree.folder(u"Folder/empty"_s);
    tree.file(u"Outside/big"_s, 1000);
    // A link to a folder adds nothing and is not entered; a link to a file counts as its target.
    makeLink(tree.path(u"Outside"_s), tree.path(u"Folder/linkToFolder"_s));
    makeLink(tree.path(u"Folder/a"_s), tree.path(u"Folder/linkToFile"_s));
    const QString folder = tree.path(u"Folder"_s);

    // Without recursion a folder's size is 0; with it the sum is a 10, .hidden 5, b 7, c 3, and
    // linkToFile's 10 again, while linkToFolder's 1000 is left out.
    EXPECT_EQ(files.sizeForPath(folder, false), 0u);
    EXPECT_EQ(files.sizeForPath(folder, true), 10u + 5 + 7 + 3 + 10);
    EXPECT_EQ(files.sizeForPath(tree.path(u"Folder/empty"_s), true), 0u);
    EXPECT_EQ(files.sizeForPath(tree.path(u"Folder/a"_s), false), 10u);
    EXPECT_EQ(files.sizeForPath(tree.path(u"Folder/a"_s), true), 10u);
    EXPECT_EQ(files.sizeForPath(tree.path(u"missing"_s), true), 0u);
    EXPECT_EQ(files.physicalSizeForPath(folder, false), 0u);
    // Physical sizes depend on block allocation, so only an ordering is checked.
    EXPECT_GE(files.physicalSizeForPath(folder, true),
              files.physicalSizeForPath(tree.path(u"Folder/a"_s), false));
}

TEST_F(CVTSFileManagerTest, SizesOfFilesBeyondFourGigabytesAreExact)
{
    // 5 GiB plus 123 bytes, beyond what a 32-bit size can hold.
    const qint64 size = (qint64(5) << 30) + 123;
    const QString path = tree.file(u"sparse.img"_s);
    // truncate extends the file without writing data, so the file is sparse.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);

    EXPECT_EQ(files.fileLength(path), size);
    EXPECT_EQ(files.sizeForPath(path, false), quint64(size));
    EXPECT_EQ(files.sizeForPath(tree.root(), true), quint64(size));
    EXPECT_EQ(files.attributesFor(path)->value(u"NSFileSize"_s).toLongLong(), size);
    // Nothing was written, so almost nothing is allocated.
    EXPECT_LT(files.physicalSizeForPath(path, false), quint64(1) << 20);
}

TEST_F(CVTSFileManagerTest, CreationDateIsGivenOnlyWhereTheFileSystemRecordsOne)
{
    const QString path = tree.file(u"photo.jpg"_s);
    CVTSFileManager::setStatxCallForTesting(statxWithChosenBirth);

    // With the seam's 250 ms this becomes 1615125909250 ms below.
    g_birthSeconds = 1615125909; // 2021-03-07 14:05:09 UTC
    const QDateTime born = QDateTime::fromMSecsSinceEpoch(1615125909250, QTimeZone::utc());
    EXPECT_EQ(files.fileCreationDate(path), born);
    EXPECT_EQ(files.fileCreationCalendarDate(path), born);
    EXPECT_EQ(files.attributesFor(path)->value(u"NSFileCreationDate"_s).toDateTime(), born);
    EXPECT_EQ(files.creationDateFor(path), files.formatPreviewDate(born));

    // 0 makes the seam hide the birth time.
    g_birthSeconds = 0;
    EXPECT_FALSE(files.fileCreationDate(path));
    EXPECT_FALSE(files.creationDateFor(path));
    EXPECT_FALSE(files.attributesFor(path)->contains(u"NSFileCreationDate"_s));
    // Without a creation date the calendar variant falls back to a fixed reference moment instead
    // of none.
    EXPECT_EQ(files.fileCreationCalendarDate(path),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    // The item's own dates: a link is not followed.
    EXPECT_TRUE(files.fileModificationDate(path));
    EXPECT_FALSE(files.fileModificationDate(tree.path(u"missing"_s)));
}

TEST_F(CVTSFileManagerTest, PreviewDatesUseTheFixedStrftimeStyleFormat)
{
    // A time with no zone given, so the expected text shows the same clock time.
    const QDateTime local(QDate(2021, 3, 7), QTime(14, 5, 9));
    tree.file(u"a"_s);
    tree.setModificationDate(u"a"_s, local);
    EXPECT_EQ(files.fileModificationDate(tree.path(u"a"_s)), local);
    // The day is padded to two characters with a space, as strftime's %e does, followed by the
    // short month name, the year and a 24-hour time.
    EXPECT_EQ(files.modificationDateFor(tree.path(u"a"_s)),
              std::optional<QString>(u" 7 Mar 2021 14:05:09"_s));
    EXPECT_FALSE(files.modificationDateFor(tree.path(u"missing"_s)));
}

TEST_F(CVTSFileManagerTest, LockingFollowsTheImmutableAttribute)
{
    const QString path = tree.file(u"a"_s);
    // A missing path reads as not locked, and locking it fails.
    EXPECT_EQ(files.lockedFor(tree.path(u"missing"_s)), u"Not Locked"_s);
    EXPECT_FALSE(files.lockFile(tree.path(u"missing"_s)));
    EXPECT_EQ(files.lockedFor(path), u"Not Locked"_s);
    // Setting the attribute needs a privilege and a file system that keeps it.
    if (!files.lockFile(path))
        GTEST_SKIP() << "the immutable attribute cannot be set here";
    // Both lock reports are read while the file is locked, and the unlock follows at once so the
    // file is not left immutable when the tree is removed.
    const bool locked = files.lockedFor(path) == u"Locked"_s;
    const bool reportedImmutable = files.attributesFor(path)->value(u"NSFileImmutable"_s).toBool();
    const bool unlocked = files.unlockFile(path);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(reportedImmutable);
    EXPECT_TRUE(unlocked);
    EXPECT_EQ(files.lockedFor(path), u"Not Locked"_s);
}

TEST_F(CVTSFileManagerTest, PlatformNotionsGiveNeutralAnswers)
{
    const QString path = tree.file(u"a.txt"_s);
    EXPECT_EQ(files.extensionVisibleFor(path), u"Shown"_s);
    EXPECT_FALSE(files.getCreatorCode(path));
    EXPECT_FALSE(files.getTypeCode(path));
    EXPECT_FALSE(files.attributesFor(tree.path(u"missing"_s)));
    EXPECT_EQ(files.now(), QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
    // The shared instance's now() gives the same value on two calls in a row.
    EXPECT_EQ(CVTSFileManager::instance().now(), CVTSFileManager::instance().now());

    test::LogCapture capture;
    const bool wasLogging = debuglog::g_loggingEnabled.exchange(true);
    files.updateServicesMenu();
    debuglog::g_loggingEnabled.store(wasLogging);
    // The logged output is just the one fixed notice.
    EXPECT_EQ(capture.lines(), QStringList{u"updating services menu.."_s});
}

TEST_F(CVTSFileManagerTest, TrackAndDiscNumbersAreReadFromTheirTexts)
{
    const struct {
        QString text;
        QVariantMap stored;
    } cases[] = {
        {u"07 of 10"_s, {{u"n"_s, u"7"_s}, {u"m"_s, u"10"_s}}},
        {u"3/12"_s, {{u"n"_s, u"3"_s}, {u"m"_s, u"12"_s}}},
        {u"5"_s, {{u"n"_s, u"5"_s}}},
        {u"side A of 4"_s, {{u"n"_s, u""_s}, {u"m"_s, u"4"_s}}},
        {u"2.5/ 3"_s, {{u"n"_s, u"2"_s}, {u"m"_s, u"3"_s}}},
        {u""_s, {{u"n"_s, u""_s}}},
        {u"1,000"_s, {{u"n"_s, u""_s}}},
    };
    // Leading zeros are dropped, a fraction keeps only its whole part, a space after the slash is
    // allowed, text without a leading count stores an empty count, "1,000" is not read as a count,
    // and the total key is set only when a total follows "of" or "/".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QVariantMap stored;
        files.extractNOfMValuesFrom(c.text, u"n"_s, u"m"_s, stored);
        EXPECT_EQ(stored, c.stored);
    }
    EXPECT_EQ(files.convertNumberToString(std::nullopt), u""_s);
    // A whole-number double past 32 bits is written with no fraction or exponent.
    EXPECT_EQ(files.convertNumberToString(12345678901.0), u"12345678901"_s);
    // A code is read only from between single quotes.
    EXPECT_EQ(files.extractCodeString(u"'TEXT'"_s), std::optional<QString>(u"TEXT"_s));
    EXPECT_FALSE(files.extractCodeString(u"TEXT"_s));
}

} // namespace corvantis
