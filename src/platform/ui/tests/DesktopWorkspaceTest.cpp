#include "platform/ui/DesktopWorkspace.h"

#include "support/StandInDesktop.h"
#include "support/TempTree.h"

#include <QDBusMessage>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// A stand-in desktop: its file manager answers as the test says, and nothing is started.
class DesktopWorkspaceTest : public ::testing::Test, protected test::StandInDesktop {
protected:
    test::TempTree tree;
};

TEST_F(DesktopWorkspaceTest, AnItemIsShownSelectedInItsFolderOrItsFolderIsOpened)
{
    const QString file = tree.file(u"Trip #1/a b.sh"_s);
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString folder = tree.folder(u"Trip #1/Day 2"_s);

    EXPECT_TRUE(DesktopWorkspace::revealInFileManager(file));
    EXPECT_TRUE(DesktopWorkspace::revealInFileManager(folder));
    EXPECT_EQ(shown, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder)}));
    EXPECT_TRUE(opened.isEmpty());

    // No file manager: the folder that holds the item opens, never the item (a program here).
    fileManagerAnswers = false;
    shown.clear();
    EXPECT_TRUE(DesktopWorkspace::revealInFileManager(file));
    EXPECT_TRUE(DesktopWorkspace::revealInFileManager(folder));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(tree.path(u"Trip #1"_s)),
                                   QUrl::fromLocalFile(tree.path(u"Trip #1"_s))}));

    // Nor a program for the folder: the caller is told, and only then.
    int notShown = 0;
    EXPECT_TRUE(DesktopWorkspace::revealInFileManager(file, [&] { ++notShown; }));
    EXPECT_EQ(notShown, 0);
    urlsOpen = false;
    EXPECT_TRUE(DesktopWorkspace::revealInFileManager(file, [&] { ++notShown; }));
    EXPECT_EQ(notShown, 1);

    // An item that is gone is not looked for.
    shown.clear();
    opened.clear();
    EXPECT_FALSE(DesktopWorkspace::revealInFileManager(tree.path(u"gone.txt"_s), [&] { ++notShown; }));
    EXPECT_FALSE(DesktopWorkspace::revealInFileManager(QString()));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(notShown, 2);
}

TEST(DesktopWorkspace, TheFileManagerIsAskedToShowItemsByTheirEncodedAddresses)
{
    const QDBusMessage message =
        DesktopWorkspace::showItemsMessage({QUrl::fromLocalFile(u"/home/ann/Trip #1/a b%.jpg"_s)});
    EXPECT_EQ(message.service(), u"org.freedesktop.FileManager1"_s);
    EXPECT_EQ(message.path(), u"/org/freedesktop/FileManager1"_s);
    EXPECT_EQ(message.interface(), u"org.freedesktop.FileManager1"_s);
    EXPECT_EQ(message.member(), u"ShowItems"_s);
    ASSERT_EQ(message.arguments().size(), 2);
    EXPECT_EQ(message.arguments().at(0).toStringList(),
              QStringList{u"file:///home/ann/Trip%20%231/a%20b%25.jpg"_s});
    EXPECT_EQ(message.arguments().at(1).toString(), QString());
}

} // namespace
} // namespace corvantis
