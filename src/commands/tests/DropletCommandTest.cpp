// Runs droplets through the built program: `corvantis --droplet LAUNCHER FILES...`.
#include "commands/ProgramStart.h"
#include "droplets/DropletFile.h"
#include "commands/tests/CommandTestSupport.h"
#include "support/TempTree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvantis;
using namespace corvantis::app;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class DropletCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    QString droplet(const QVariantMap& flatList, const QVariantMap& globalSettings = {})
    {
        auto written = DropletFile::writeDroplet(
            DropletFile::createDropletPropertyList(flatList, globalSettings, u"" CORVANTIS_BINARY ""_s),
            m_home.filePath(u"Add x.desktop"_s), u"" CORVANTIS_BINARY ""_s);
        EXPECT_TRUE(written.ok()) << (written ? "" : written.error().describe().toStdString());
        return written ? written.value() : QString();
    }

    CommandRun run(const QStringList& arguments)
    {
        return runCommand(m_home.path(), u"--droplet"_s, arguments);
    }

    QStringList names() const { return QDir(tree.root()).entryList(QDir::Files, QDir::Name); }

    TempTree tree;
    const QVariantMap addX = actionList({step(u"Add to end"_s, {{u"string"_s, u"_x"_s}})});

private:
    QTemporaryDir m_home;
};

TEST_F(DropletCommandTest, RenamesTheDroppedFilesWithItsOwnSettings)
{
    const QString launcher = droplet(addX, {{u"processFiles"_s, qint64(1)}});
    const CommandRun result = run({launcher, tree.file(u"a.txt"_s), tree.file(u"b.txt"_s)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(names(), (QStringList{u"a_x.txt"_s, u"b_x.txt"_s}));
    // The desktop may name the launcher by its file address.
    const CommandRun again = run({QUrl::fromLocalFile(launcher).toString(), tree.path(u"a_x.txt"_s)});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(names(), (QStringList{u"a_x_x.txt"_s, u"b_x.txt"_s}));
}

TEST_F(DropletCommandTest, AFileThatIsNotThereMakesAnHonestStatus)
{
    const QString launcher = droplet(addX);
    const CommandRun result = run({launcher, tree.file(u"a.txt"_s), tree.path(u"missing.txt"_s)});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_EQ(names(), QStringList{u"a_x.txt"_s});
}

TEST_F(DropletCommandTest, ADamagedDropletRenamesNothing)
{
    const QString file = tree.file(u"a.txt"_s);
    // A step this program does not have: the droplet refuses rather than skip it.
    const QString unknownStep = droplet(actionList({step(u"No such step"_s), step(u"Add to end"_s)}));
    CommandRun result = run({unknownStep, file});
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"nothing was renamed"_s)) << result.err.toStdString();

    // Settings that do not decode.
    QFile launcher(unknownStep);
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly | QIODevice::Truncate));
    launcher.write("[Desktop Entry]\nType=Application\nX-Corvantis-Droplet-Settings=@@not base64@@\n");
    launcher.close();
    result = run({unknownStep, file});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(u"do not decode"_s)) << result.err.toStdString();
    EXPECT_EQ(names(), QStringList{u"a.txt"_s});
}

// The arguments its own Exec line gives: the launcher's path and "--", then the files; a droplet among
// the dropped files is one more file to rename.
TEST_F(DropletCommandTest, RunsAsItsExecLineSaysAndTakesNoDroppedFileForTheDroplet)
{
    const QString launcher = droplet(addX, {{u"processFiles"_s, qint64(1)}});
    QFile file(launcher);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QByteArray("--droplet \"" + launcher.toUtf8() + "\" -- %F\n")));
    const QString other = tree.fileWithContents(u"Other.desktop"_s, "[Desktop Entry]\n");
    const CommandRun result = run({launcher, u"--"_s, other, tree.file(u"a.txt"_s)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(names(), (QStringList{u"Other_x.desktop"_s, u"a_x.txt"_s}));
}

// A droplet names its list file itself: it reads only a text file of the user's own that someone else
// may read too, with one name, neither hidden nor in a hidden folder nor in a folder of the system, and
// says which file it reads.
TEST_F(DropletCommandTest, ReadsOnlyAListFileThatCannotBeAPrivateOne)
{
    const QString file = tree.file(u"a.txt"_s);
    const QString key = tree.fileWithContents(u".ssh/id_ed25519"_s, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const QString hiddenList = tree.fileWithContents(u"lists/.names"_s, "secret\n");
    const QString binary = tree.fileWithContents(u"lists/names.bin"_s, QByteArray("one\0two\n", 8));
    const QString linkToKey = tree.path(u"lists/names-link.txt"_s);
    ASSERT_TRUE(QFile::link(key, linkToKey));
    const QString privateList = tree.fileWithContents(u"lists/private.txt"_s, "secret\n");
    ASSERT_TRUE(QFile::setPermissions(privateList, QFile::ReadOwner | QFile::WriteOwner));
    const QString secondNameOfKey = tree.path(u"lists/key.txt"_s);
    ASSERT_EQ(::link(QFile::encodeName(key).constData(), QFile::encodeName(secondNameOfKey).constData()), 0);
    const QString linkToSystemFile = tree.path(u"lists/hostname.txt"_s);
    ASSERT_TRUE(QFile::link(u"/etc/hostname"_s, linkToSystemFile));
    for (const QString& listFile : {key, hiddenList, binary, linkToKey, privateList, secondNameOfKey,
                                    u"/etc/hostname"_s, linkToSystemFile, u"/proc/self/environ"_s}) {
        SCOPED_TRACE(listFile.toStdString());
        const QString launcher =
            droplet(actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, listFile}})}));
        const CommandRun result = run({launcher, u"--"_s, file});
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.err.contains(u"corvantis: reading the list file "_s + listFile + u'\n'))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(u"A droplet reads only a list file of your own"_s))
            << result.err.toStdString();
        EXPECT_EQ(names(), QStringList{u"a.txt"_s});
    }

    const QString list = tree.fileWithContents(u"lists/names.txt"_s, "Holiday\n");
    ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QString launcher = droplet(actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, list}})}));
    const CommandRun result = run({launcher, u"--"_s, file});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"corvantis: reading the list file "_s + list + u'\n'))
        << result.err.toStdString();
    EXPECT_EQ(names(), QStringList{u"Holiday.txt"_s});
}

TEST_F(DropletCommandTest, WithoutFilesALockedDropletRefusesToBeEdited)
{
    const QString locked = droplet(addX, {{u"lockedDroplet"_s, true}});
    const CommandRun result = run({locked});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(u"This droplet has been locked by its author."_s))
        << result.err.toStdString();
}

// Started from the desktop (no terminal), a droplet with files, or locked against editing, runs in the
// window, which shows its summary, questions and alerts; from a terminal the command answers there.
TEST_F(DropletCommandTest, WithoutATerminalTheWindowRunsTheDroplet)
{
    const QString plain = droplet(addX);
    const QString file = tree.file(u"a.txt"_s);
    const auto handOverFor = [](const QStringList& arguments, bool withoutTerminal) {
        QList<QByteArray> bytes{"corvantis", "--droplet"};
        for (const QString& argument : arguments)
            bytes.append(QFile::encodeName(argument));
        std::vector<char*> argv;
        for (QByteArray& argument : bytes)
            argv.push_back(argument.data());
        return dropletForWindow(int(argv.size()), argv.data(), withoutTerminal);
    };
    for (const bool withoutTerminal : {false, true}) {
        SCOPED_TRACE(withoutTerminal);
        // Editing is the window's in any case.
        const auto edit = handOverFor({plain}, withoutTerminal);
        ASSERT_TRUE(edit.has_value());
        EXPECT_EQ(DropletFile::operationModeForHandOver(*edit), 2);

        const auto run = handOverFor({plain, u"--"_s, file}, withoutTerminal);
        EXPECT_EQ(run.has_value(), withoutTerminal);
        if (run) {
            EXPECT_EQ(DropletFile::operationModeForHandOver(*run), 1);
            EXPECT_EQ(run->value(DropletFile::kFileListKey).toStringList(), QStringList{file});
        }
    }
    const QString locked = droplet(addX, {{u"lockedDroplet"_s, true}});
    EXPECT_FALSE(handOverFor({locked}, false).has_value());
    EXPECT_TRUE(handOverFor({locked}, true).has_value());
}

} // namespace
