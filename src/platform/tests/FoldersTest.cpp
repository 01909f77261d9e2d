#include "platform/DisplayName.h"
#include "platform/Folders.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(Folders, TestsLiveUnderTheOverrideRootAndPrivateFoldersAreOwnerOnly)
{
    const QString root = folderOverrideRoot();
    ASSERT_FALSE(root.isEmpty());
    const QString support = folderPath(StandardFolder::ApplicationSupport);
    EXPECT_TRUE(support.startsWith(root));
    EXPECT_TRUE(support.endsWith(u"/Corvantis 12"_s));
    EXPECT_TRUE(QFileInfo(support).isDir());
    struct stat info {};
    ASSERT_EQ(::stat(QFileInfo(support).absoluteFilePath().toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(folderPath(StandardFolder::Preferences).startsWith(root));
}

TEST(DisplayName, SwapsColonAndSlashBothWays)
{
    EXPECT_EQ(displayNameFromFileSystemName(u"12:30 report"_s), u"12/30 report"_s);
    EXPECT_EQ(fileSystemNameFromDisplayName(u"2024/05/01.jpg"_s), u"2024:05:01.jpg"_s);
    EXPECT_FALSE(fileSystemNameFromDisplayName(u"a/b/../c"_s).contains(u'/'));
}

} // namespace corvantis
