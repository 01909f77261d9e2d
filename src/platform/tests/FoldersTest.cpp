/*
 * Checks the folder helpers. Standard folders must resolve under a test override root and be
 * owner-only. ensurePrivateFolderOfThisUser must create or tighten a path only when it is a real
 * directory owned by the effective user. Display names must swap ':' and '/' in both directions.
 */
#include "platform/DisplayName.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(Folders, TestsLiveUnderTheOverrideRootAndPrivateFoldersAreOwnerOnly)
{
    // QString::startsWith is true for an empty prefix, so an empty root would let the prefix
    // checks below pass for any path; the test stops here instead.
    const QString root = folderOverrideRoot();
    ASSERT_FALSE(root.isEmpty());
    const QString support = folderPath(StandardFolder::ApplicationSupport);
    EXPECT_TRUE(support.startsWith(root));
    EXPECT_TRUE(support.endsWith(u"/Corvantis 12"_s));
    EXPECT_TRUE(QFileInfo(support).isDir());
    struct stat info {};
    ASSERT_EQ(::stat(QFileInfo(support).absoluteFilePath().toUtf8().constData(), &info), 0);
    // Masking with 0777 drops the file-type and special bits, leaving the owner, group and others
    // rwx triples; 0700 means only the owner may enter.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(folderPath(StandardFolder::Preferences).startsWith(root));
}

TEST(Folders, AFolderInASharedPlaceIsUsedOnlyWhenItIsThisUsersOwn)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        // lstat rather than stat, so a symlink reports its own mode and not its target's; 0 marks
        // a path that could not be examined.
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    const QString fresh = shared.filePath(u"fresh"_s);
    EXPECT_TRUE(ensurePrivateFolderOfThisUser(fresh));
    EXPECT_EQ(modeOf(fresh), 0700u);

    const QString open = shared.filePath(u"open"_s);
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0777), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the fully open mode explicitly.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_TRUE(ensurePrivateFolderOfThisUser(open));
    EXPECT_EQ(modeOf(open), 0700u) << "an own folder others could enter is closed";

    const QString link = shared.filePath(u"link"_s);
    // The link points at a valid private folder, yet it is refused: a symlink does not count as
    // the directory itself.
    ASSERT_EQ(::symlink(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(ensurePrivateFolderOfThisUser(link));
    const QString file = shared.filePath(u"file"_s);
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(ensurePrivateFolderOfThisUser(file));
    // Only root can chown a folder to another uid, so this case runs only then.
    if (::geteuid() == 0) {
        // Made first by another user.
        const QString foreign = shared.filePath(u"foreign"_s);
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(ensurePrivateFolderOfThisUser(foreign));
    }
}

TEST(DisplayName, SwapsColonAndSlashBothWays)
{
    EXPECT_EQ(displayNameFromFileSystemName(u"12:30 report"_s), u"12/30 report"_s);
    EXPECT_EQ(fileSystemNameFromDisplayName(u"2024/05/01.jpg"_s), u"2024:05:01.jpg"_s);
    // Whatever '..' segments the display name holds, no slash survives into the file-system name.
    EXPECT_FALSE(fileSystemNameFromDisplayName(u"a/b/../c"_s).contains(u'/'));
}

} // namespace corvantis
