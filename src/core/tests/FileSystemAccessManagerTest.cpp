/*
 * Tests how stored folder grants are found, stored, used and revoked, and the bookmark helpers
 * beneath them. Grants live under one key of a defaults file in a temporary tree, mapping each
 * folder to its bookmark, which here is the path's UTF-8 bytes. A fake host stands for the dialog
 * that asks the user: it records each request and, when given the manager, grants the requested
 * folder by storing and then obtaining it. The last tests check bookmark resolution, the support
 * folder path, access checks and the launch-from-disk-image notice.
 */
#include "core/FileSystemAccessManager.h"

#include "core/SandboxHelper.h"
#include "platform/Folders.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kGrantsKey = u"permamentAccessDataByPath"_s;

// Records each request; a granting host lets the user choose the requested folder itself.
class FakeHost : public FileSystemAccessHost {
public:
    // With no manager the host only records requests, so each request goes ungranted.
    explicit FakeHost(FileSystemAccessManager* grantingThrough = nullptr)
        : m_manager(grantingThrough)
    {
    }
    void presentBookmarkingRequestDialogForPath(const QString& path) override
    {
        requests.append(path);
        if (m_manager) {
            // The grant is stored first so that obtaining finds it and does not ask again.
            m_manager->storeAccessToPath(path);
            m_manager->obtainAccessToPath(path);
        }
    }
    QStringList requests;

private:
    FileSystemAccessManager* m_manager;
};

class FileSystemAccessManagerTest : public ::testing::Test {
protected:
    // The defaults file is emptied so no grant from an earlier test remains.
    FileSystemAccessManagerTest() { defaults.removePersistentDomain(); }

    void storeGrants(const QVariantMap& grants) { defaults.setObject(kGrantsKey, grants); }
    [[nodiscard]] QVariantMap storedGrants() const
    {
        return defaults.dictionary(kGrantsKey).value_or(QVariantMap());
    }
    // Matches what storeAccessToPath is shown to store for a folder.
    static QByteArray bookmark(const QString& path) { return path.toUtf8(); }

    test::TempTree tree;
    // Members are built in declaration order, so the tree exists before the defaults path and the
    // folders are made.
    UserDefaults defaults{tree.path(u"defaults.plist"_s)};
    QString user = tree.folder(u"user"_s);
    QString photos = tree.folder(u"user/Photos/2020"_s);
};

} // namespace

TEST_F(FileSystemAccessManagerTest, PrefixWalkRunsFromTheRootDown)
{
    // Every prefix from "/" down to the full path is listed; repeated and trailing slashes add no
    // entries.
    EXPECT_EQ(FileSystemAccessManager::prefixWalk(u"/Users/user/Photos"_s),
              (QStringList{u"/"_s, u"/Users"_s, u"/Users/user"_s, u"/Users/user/Photos"_s}));
    EXPECT_EQ(FileSystemAccessManager::prefixWalk(u"/a//b/"_s), (QStringList{u"/"_s, u"/a"_s, u"/a/b"_s}));
    EXPECT_EQ(FileSystemAccessManager::prefixWalk(u"/"_s), QStringList{u"/"_s});
}

TEST_F(FileSystemAccessManagerTest, AStoredGrantAboveThePathIsUsedWithoutAsking)
{
    storeGrants(
        {{user, bookmark(user)}, {tree.path(u"user/Photos"_s), bookmark(tree.path(u"user/Photos"_s))}});
    FileSystemAccessManager manager(defaults);
    FakeHost host;
    manager.setHost(&host);

    // With grants at user and user/Photos, the higher one, user, is chosen.
    EXPECT_EQ(manager.getAppropirateSecurityURLBookmarkForPath(photos), std::optional<QString>(user));
    manager.obtainAccessToPath(photos);
    EXPECT_TRUE(host.requests.isEmpty());
    // Access obtained through the user grant covers any path below it, even one that does not
    // exist.
    EXPECT_TRUE(manager.wasAccessAlreadyObtainedForPath(tree.path(u"user/other/file"_s)));
    EXPECT_FALSE(manager.wasAccessAlreadyObtainedForPath(tree.path(u"elsewhere"_s)));
}

TEST_F(FileSystemAccessManagerTest, UnusableGrantsArePassedOverForDeeperOnes)
{
    const QString gone = tree.folder(u"user/gone"_s);
    // The user grant holds a relative path and gone's folder is then deleted, so both fail to
    // resolve and the search goes on to the deeper photos grant.
    storeGrants({{user, QByteArray("relative/path")}, {gone, bookmark(gone)}, {photos, bookmark(photos)}});
    QDir(gone).removeRecursively();
    FileSystemAccessManager manager(defaults);
    EXPECT_EQ(manager.getAppropirateSecurityURLBookmarkForPath(photos + u"/a.jpg"_s),
              std::optional<QString>(photos));
    // Below gone no usable grant is left.
    EXPECT_FALSE(manager.getAppropirateSecurityURLBookmarkForPath(gone + u"/a.jpg"_s));
}

TEST_F(FileSystemAccessManagerTest, StoringUnderAnExistingGrantOnlyMarksTheFolder)
{
    FileSystemAccessManager manager(defaults);
    manager.storeAccessToPath(user);
    EXPECT_EQ(storedGrants(), (QVariantMap{{user, bookmark(user)}}));

    manager.storeAccessToPath(photos);
    // photos lies under user, so no second entry is stored, yet it is marked as obtained.
    EXPECT_EQ(storedGrants(), (QVariantMap{{user, bookmark(user)}}));
    EXPECT_TRUE(manager.wasAccessAlreadyObtainedForPath(photos));

    // A folder for which no bookmark can be made is still granted for this run.
    manager.storeAccessToPath(tree.path(u"missing"_s));
    EXPECT_TRUE(manager.wasAccessAlreadyObtainedForPath(tree.path(u"missing/x"_s)));
    EXPECT_EQ(storedGrants().size(), 1);

    // The grant is found again after a relaunch.
    FileSystemAccessManager relaunched(defaults);
    // A fresh manager has obtained nothing yet but still finds the stored grant above photos.
    EXPECT_FALSE(relaunched.wasAccessAlreadyObtainedForPath(photos));
    EXPECT_EQ(relaunched.getAppropirateSecurityURLBookmarkForPath(photos), std::optional<QString>(user));
}

TEST_F(FileSystemAccessManagerTest, WithoutAGrantTheHostIsAskedAndMayGrant)
{
    FileSystemAccessManager manager(defaults);
    manager.obtainAccessToPath(photos);
    // The default host grants nothing, so nothing is stored either.
    EXPECT_FALSE(manager.wasAccessAlreadyObtainedForPath(photos)) << "the default host declines";
    EXPECT_TRUE(storedGrants().isEmpty());

    FakeHost host(&manager);
    manager.setHost(&host);
    manager.obtainAccessToPath(photos);
    EXPECT_EQ(host.requests, QStringList{photos});
    EXPECT_TRUE(manager.wasAccessAlreadyObtainedForPath(photos));
    EXPECT_EQ(storedGrants(), (QVariantMap{{photos, bookmark(photos)}}));

    manager.obtainAccessToPath(photos + u"/a.jpg"_s);
    // a.jpg lies under the granted photos folder, so the host is not asked again.
    EXPECT_EQ(host.requests.size(), 1);
    // Detaches the host, which is destroyed before the manager at the end of the test.
    manager.setHost(nullptr);
}

TEST_F(FileSystemAccessManagerTest, RevokingForgetsEveryGrantAndAsksAgain)
{
    storeGrants({{user, bookmark(user)}});
    FileSystemAccessManager manager(defaults);
    manager.obtainAccessToPath(photos);
    ASSERT_TRUE(manager.wasAccessAlreadyObtainedForPath(photos));

    manager.revokeAllSecurityBookmarks();
    EXPECT_FALSE(manager.wasAccessAlreadyObtainedForPath(photos));
    EXPECT_FALSE(manager.getAppropirateSecurityURLBookmarkForPath(photos));
    UserDefaults reread(defaults.filePath());
    // The emptied map reaches the file, as a fresh read of it shows.
    EXPECT_EQ(reread.persistedObject(kGrantsKey), QVariant(QVariantMap()));

    FakeHost host;
    manager.setHost(&host);
    manager.obtainAccessToPath(photos);
    // With every grant gone, the host is asked again.
    EXPECT_EQ(host.requests, QStringList{photos});
    manager.setHost(nullptr);
}

TEST(SandboxHelperTest, BookmarksArePathsThatResolveWhileTheItemExists)
{
    test::TempTree tree;
    const QString folder = tree.folder(u"granted"_s);
    const std::optional<QByteArray> data = SandboxHelper::getApplicationSecurityScopedBookmark(folder);
    ASSERT_TRUE(data);
    EXPECT_EQ(SandboxHelper::resolveSecurityScopedBookmark(data), std::optional<QString>(folder));
    EXPECT_TRUE(SandboxHelper::startUsingSecurityScopedBookmark(folder));
    EXPECT_TRUE(SandboxHelper::stopUsingSecurityScopedBookmark(folder));
    // With no bookmark there is nothing to start using.
    EXPECT_FALSE(SandboxHelper::startUsingSecurityScopedBookmark(std::nullopt));

    EXPECT_FALSE(SandboxHelper::getApplicationSecurityScopedBookmark(tree.path(u"missing"_s)));
    // A relative path gets no bookmark.
    EXPECT_FALSE(SandboxHelper::getApplicationSecurityScopedBookmark(u"granted"_s));
    EXPECT_FALSE(SandboxHelper::resolveSecurityScopedBookmark(std::nullopt));
    // Bytes that do not form a valid UTF-8 path do not resolve.
    EXPECT_FALSE(SandboxHelper::resolveSecurityScopedBookmark(QByteArray("/tmp/\xff\xfe")));
    QDir(folder).removeRecursively();
    EXPECT_FALSE(SandboxHelper::resolveSecurityScopedBookmark(data)) << "stale";
}

TEST(SandboxHelperTest, FoldersAccessAndTheDiskImageCheck)
{
    EXPECT_EQ(SandboxHelper::getApplicationSupportFolderPath(),
              folderPath(StandardFolder::ApplicationSupport));
    EXPECT_TRUE(SandboxHelper::getApplicationSupportFolderPath().endsWith(u"/Corvantis 12"_s));
    EXPECT_FALSE(SandboxHelper::isSandboxOn());

    test::TempTree tree;
    const QString file = tree.file(u"a"_s);
    // Owner read and write plus group read, with no execute bit.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // A mode of 0 checks only that the path exists.
    EXPECT_TRUE(SandboxHelper::isPathAccessible(file, 0));
    EXPECT_TRUE(SandboxHelper::isPathAccessible(file, R_OK));
    EXPECT_FALSE(SandboxHelper::isPathAccessible(file, X_OK));
    EXPECT_FALSE(SandboxHelper::isPathAccessible(tree.path(u"missing"_s), 0));

    test::LogCapture capture;
    SandboxHelper::dealWithLaunchFromDiskImage();
    // The check logs the launch path and then the notice that it has passed.
    EXPECT_EQ(capture.lines(), (QStringList{u"launch path: "_s + QCoreApplication::applicationFilePath(),
                                            u"past launch from disk image"_s}));
}

} // namespace corvantis
