// Runs the built program's preview command on temporary trees, with program folders of its own.
#include "commands/tests/CommandTestSupport.h"
#include "platform/BuildInfo.h"
#include "platform/PropertyList.h"
#include "support/FuseFatVolume.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// Each test gets its own temporary program home, handed to every command it runs, and its own tree
// of files to preview.
class PreviewCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Always writes to list.plist in the home, so a second call replaces the list the first one
    // wrote; EXPECT lets the path be returned even when writing fails.
    QString writeList(const QVariant& list)
    {
        const QString path = m_home.filePath(u"list.plist"_s);
        EXPECT_TRUE(plist::writeFile(path, list).ok());
        return path;
    }

    // The defaults file of the program, in the run's own configuration folder.
    QString defaultsPath() const
    {
        // The defaults file is named from the build's bundle identifier and sits in
        // config/corvantis under this test's home.
        return m_home.filePath(u"config/corvantis/"_s) + QString::fromUtf8(BuildInfo::bundleIdentifier) +
               u".plist";
    }

    CommandRun preview(const QStringList& arguments) { return command(u"preview"_s, arguments); }
    CommandRun command(const QString& name, const QStringList& arguments)
    {
        return runCommand(m_home.path(), name, arguments);
    }

    // `tree` is public to the tests; `m_home` is reached only through the helpers above.
    TempTree tree;

private:
    QTemporaryDir m_home;
};

// "/" in the added text is printed as ":", a tab and a backslash in a name as "\t" and "\\", the
// hidden file is not listed, and the root folder and the inner folder are listed and renamed too.
TEST_F(PreviewCommandTest, PrintsEachSelectedItemBesideItsNewName)
{
    const QString root = tree.folder(u"photos"_s);
    tree.file(u"photos/a.jpg"_s);
    tree.file(u"photos/tab\tand\\slash.jpg"_s);
    tree.file(u"photos/.hidden.jpg"_s);
    tree.file(u"photos/inner/b:c.jpg"_s);
    const QString list = writeList(actionList({step(u"Add to end"_s, {{u"string"_s, u"_2024/05"_s}})}));

    const CommandRun run = preview({u"--subfolders"_s, u"--actions"_s, list, root});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString expected = root + u"\tphotos_2024:05\n" + root + u"/a.jpg\ta_2024:05.jpg\n" + root +
                             u"/inner\tinner_2024:05\n" + root + u"/inner/b:c.jpg\tb:c_2024:05.jpg\n" + root +
                             u"/tab\\tand\\\\slash.jpg\ttab\\tand\\\\slash_2024:05.jpg\n";
    EXPECT_EQ(run.out, expected);
    // Five items: the root, a.jpg, inner, b:c.jpg and the tab file; the root and inner are the two
    // folders.
    EXPECT_TRUE(run.err.contains(u"5 items read, 5 selected, 5 to be renamed, 2 folders"_s)) << run.err.toStdString();
}

// The action list is checked before any work, and bad usage is told apart from problems of a run.
TEST_F(PreviewCommandTest, RefusesBadUsageAndUnusableActionLists)
{
    const QString file = tree.file(u"a.txt"_s);
    const QString notAList = tree.fileWithContents(u"notes.plist"_s, "this is no property list");
    const QString noArray = writeList(QVariantMap{{u"currentActionIndex"_s, qint64(0)}});
    const QString emptyArray = tree.path(u"empty.plist"_s);
    ASSERT_TRUE(plist::writeFile(emptyArray, actionList({})).ok());
    const QString good = tree.path(u"good.plist"_s);
    ASSERT_TRUE(plist::writeFile(good, actionList({step(u"Add to end"_s, {{u"string"_s, u"x"_s}})})).ok());

    // Each case is bad usage or an unusable list: unparsable, no step array, an empty array, a
    // missing file, a device, no --actions, no item, an unknown --process value and an unknown
    // option.
    const QStringList cases[] = {
        {u"--actions"_s, notAList, file},
        {u"--actions"_s, noArray, file},
        {u"--actions"_s, emptyArray, file},
        {u"--actions"_s, tree.path(u"missing.plist"_s), file},
        {u"--actions"_s, u"/dev/zero"_s, file}, // read without end before it was refused
        {file},
        {u"--actions"_s, good},
        {u"--actions"_s, good, u"--process"_s, u"everything"_s, file},
        {u"--actions"_s, good, u"--frobnicate"_s, file},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CommandRun run = preview(arguments);
        // Status 2 is kept for these; problems met during a run give status 1.
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
        // The summary line is printed only by a preview that ran, so its absence shows the refusal
        // came first.
        EXPECT_FALSE(run.err.contains(u"items read"_s)) << "no preview ran";
    }
    EXPECT_TRUE(preview({u"--actions"_s, u"/dev/zero"_s, file}).err.contains(u"Not a regular file"_s));
}

TEST_F(PreviewCommandTest, UnknownStepsAreSkippedWithAWarning)
{
    const QString file = tree.file(u"a.txt"_s);
    const QString list =
        writeList(actionList({step(u"Frobnicate"_s), step(u"Add to front"_s, {{u"string"_s, u"x_"_s}})}));
    const CommandRun run = preview({u"--actions"_s, list, file});
    // A skipped unknown step makes the status 1, yet the step after it still applies, as the
    // printed "x_a.txt" shows.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, file + u"\tx_a.txt\n");
    // The warning alone: the engine's own copies of the list take the same step without a word.
    EXPECT_EQ(run.err.count(u"Frobnicate"_s), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"warning: step 1 (\"Frobnicate\") is not an action of this program"_s))
        << run.err.toStdString();
}

// Without a home folder (HOME unset, empty or naming nothing) and without XDG folders, the program makes
// no folder where the home would be, nor the home itself: it runs, and says where nothing is saved.
TEST_F(PreviewCommandTest, WithoutAHomeNothingIsMadeAndTheRunGoesOn)
{
    const QString file = tree.file(u"a.txt"_s);
    const QString list = writeList(actionList({step(u"Add to front"_s, {{u"string"_s, u"x_"_s}})}));
    const QString missingHome = tree.path(u"no-home"_s);
    const QString runtime = tree.folder(u"runtime"_s);
    // The runtime folder is made owner-only, the permissions a runtime folder is expected to have,
    // so the child is not held up by it.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const struct {
        const char* label;
        std::optional<QString> home;
        QString notMade;
    } cases[] = {
        {"a home that does not exist", missingHome, missingHome},
        {"an empty home", QString(), u"/.config/corvantis"_s},
        {"no home", std::nullopt, u"/.local/share/Corvantis 12"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder that already exists on this machine cannot show whether the run would have made
        // it, so the check further down is skipped for it.
        const bool madeBefore = QFileInfo::exists(c.notMade);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These variables are removed from the child's environment so the home given by each case,
        // and no XDG or display setting, decides where the program looks.
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME",
                                     "CORVANTIS_FOLDERS_ROOT", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(variable));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        // `nullopt` leaves HOME unset; an empty QString sets HOME to the empty string.
        if (c.home)
            environment.insert(u"HOME"_s, *c.home);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANTIS_BINARY), {u"preview"_s, u"--actions"_s, list, file});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), file + u"\tx_a.txt\n");
        EXPECT_TRUE(err.contains(u"There is no home folder"_s) && err.contains(u"nothing can be saved in"_s))
            << err.toStdString();
        if (!madeBefore) {
            EXPECT_FALSE(QFileInfo::exists(c.notMade));
        }
    }
}

// Each load problem of a list step is told, and the names stay as they were.
TEST_F(PreviewCommandTest, AListFileThatFailsToLoadGivesStatusOne)
{
    const QString file = tree.file(u"a.txt"_s);
    const QString fifo = tree.path(u"fifo.txt"_s);
    // A FIFO would block a reader that opens it, so it must be refused as not a regular file
    // before it is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString listFile;
        const char16_t* told;
    } cases[] = {
        {fifo, u"Not a regular file"},
        {u"/dev/zero"_s, u"Not a regular file"},
        {tree.fileWithContents(u"latin.txt"_s, "a.txt\tb\xff\n"), u"The file is not UTF-8"},
        {tree.fileWithContents(u"lines.txt"_s, "a.txt\tb\nc.txt\tx/y\n"), u"Error on line 2"},
        {tree.path(u"missing.txt"_s), u"File does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listFile.toStdString());
        const QString list =
            writeList(actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, c.listFile}})}));
        const CommandRun run = preview({u"--actions"_s, list, file});
        EXPECT_EQ(run.exitCode, 1);
        // When the list fails to load, the file is printed with its name unchanged.
        EXPECT_EQ(run.out, file + u"\ta.txt\n");
        EXPECT_TRUE(run.err.contains(u"step 1 (\"Rename from list\"): "_s + QString::fromUtf16(c.told)))
            << run.err.toStdString();
    }
    // A step that is switched off renames nothing and has nothing to tell.
    const QString off = writeList(
        actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, fifo}, {u"active"_s, qint64(0)}})}));
    // The FIFO is named again here, yet with the step switched off the run gives status 0, so an
    // inactive step's list is not loaded.
    EXPECT_EQ(preview({u"--actions"_s, off, file}).exitCode, 0);
}

// What the rename will refuse is a problem of the preview, with the rename's reasons.
TEST_F(PreviewCommandTest, NamesTheRenameWouldRefuseAreProblems)
{
    const QString root = tree.folder(u"d"_s);
    QStringList paths;
    for (const char16_t* name :
         {u"swap1.txt", u"swap2.txt", u"dot.txt", u"taken.txt", u"long.txt", u"good.txt"})
        paths.append(tree.file(u"d/"_s + QString::fromUtf16(name)));
    // other.txt exists but is not passed, so naming taken.txt "other" would collide with a file
    // outside the batch.
    tree.file(u"d/other.txt"_s); // not in the batch
    ASSERT_EQ(::symlink("good.txt", QFile::encodeName(tree.path(u"d/link.txt"_s)).constData()), 0);
    paths.append(tree.path(u"d/link.txt"_s));
    // swap1 and swap2 trade names within the batch and are not refused; 200 "é" are 400 bytes in
    // UTF-8, over the 255-byte limit; ".dot" would begin with a dot.
    const QString pairs = tree.fileWithContents(
        u"pairs.txt"_s, "swap1.txt\tswap2\nswap2.txt\tswap1\ndot.txt\t.dot\ntaken.txt\tother\nlong.txt\t" +
                            QString(200, u'é').toUtf8() + "\ngood.txt\tfine\nlink.txt\tlinked\n");
    const QString list = writeList(actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, pairs}})}));

    const CommandRun run = preview(QStringList{u"--actions"_s, list} + paths);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(root + u"/good.txt\tfine.txt\n"_s)) << run.out.toStdString();
    const QStringList refusals = run.err.split(u'\n').filter(u"will not be renamed"_s);
    // The four refusals come in the order the items were given: dot, taken, long, link.
    ASSERT_EQ(refusals.size(), 4) << run.err.toStdString();
    EXPECT_TRUE(refusals[0].contains(u"begins with a '.'"_s) && refusals[0].contains(root + u"/dot.txt"_s));
    EXPECT_TRUE(refusals[1].contains(u"already exists"_s) && refusals[1].contains(root + u"/taken.txt"_s));
    EXPECT_TRUE(refusals[2].contains(u"255 bytes"_s) && refusals[2].contains(root + u"/long.txt"_s));
    EXPECT_TRUE(refusals[3].contains(u"symbolic link"_s) && refusals[3].contains(root + u"/link.txt"_s));
    // The summary counts the refused items on standard error.
    EXPECT_TRUE(run.err.contains(u"corvantis: 4 items of those to be renamed keep their names\n"_s));
    EXPECT_FALSE(run.err.contains(u"swap"_s)) << "names given up by the batch are free";
}

// A FAT volume mounted through FUSE compares names without regard to case, though its type does not
// say so and each spelling of a name has an inode number of its own: a change of case is promised and
// made, and two names that differ only in case are told apart.
TEST_F(PreviewCommandTest, OnAFuseFatVolumeCaseChangesArePromisedAndMade)
{
    FuseFatVolume fat;
    // The test is skipped where no FAT volume could be mounted.
    if (!fat.isMounted())
        GTEST_SKIP() << fat.skipReason().toStdString();
    QStringList paths;
    for (const char16_t* name : {u"x.txt", u"a.txt", u"b.txt"}) {
        QFile file(fat.path(QString::fromUtf16(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromUtf16(name).toUtf8());
        paths.append(file.fileName());
    }
    // x.txt only changes case; a.txt and b.txt would become "Y.txt" and "y.txt", one name on a
    // volume that ignores case.
    const QString pairs = tree.fileWithContents(u"pairs.txt"_s, "x.txt\tX\na.txt\tY\nb.txt\ty\n");
    const QString list = writeList(actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, pairs}})}));

    const CommandRun previewed = preview(QStringList{u"--actions"_s, list} + paths);
    EXPECT_EQ(previewed.exitCode, 0) << previewed.err.toStdString();
    EXPECT_FALSE(previewed.err.contains(u"will not be renamed"_s)) << previewed.err.toStdString();
    EXPECT_TRUE(previewed.out.contains(fat.path(u"x.txt"_s) + u"\tX.txt\n"_s)) << previewed.out.toStdString();
    // Neither "Y.txt" nor "y.txt" is printed as a new name.
    EXPECT_FALSE(previewed.out.contains(u"\tY.txt\n"_s) || previewed.out.contains(u"\ty.txt\n"_s))
        << "the two spellings are distinguished: " << previewed.out.toStdString();

    const CommandRun renamed = command(u"rename"_s, QStringList{u"--yes"_s, u"--actions"_s, list} + paths);
    EXPECT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
    const QStringList names = QDir(fat.root()).entryList(QDir::Files);
    EXPECT_TRUE(names.contains(u"X.txt"_s)) << names.join(u", "_s).toStdString();
    // Exactly three files remain after the rename, so no rename replaced another file.
    EXPECT_EQ(names.size(), 3);
}

// A long list is checked a share at a time on several threads: every item comes once, in the order
// read, and the checks are told in that order too.
TEST_F(PreviewCommandTest, LongListsKeepTheirOrderAndTheirChecks)
{
    const QString root = tree.folder(u"long"_s);
    // 2600 items in each of two folders make a list long enough to be checked in shares on several
    // threads.
    constexpr int kPerFolder = 2600;
    const struct {
        QString folder;
        QString prefix;
        int link;
    } folders[] = {{u"a"_s, u"ü_"_s, 100}, {u"b"_s, u"日_"_s, 2500}};
    for (const auto& folder : folders) {
        const QString path = tree.folder(u"long/"_s + folder.folder);
        for (int i = 0; i < kPerFolder; ++i) {
            const QString name = folder.prefix + QString::number(i).rightJustified(4, u'0') + u".txt"_s;
            // The link points at "elsewhere", which is not made, so it dangles; the rename refuses
            // it as a symbolic link.
            if (i == folder.link)
                ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(path + u'/' + name).constData()), 0);
            else
                ASSERT_GE(::close(::open(QFile::encodeName(path + u'/' + name).constData(),
                                         O_CREAT | O_WRONLY | O_CLOEXEC, 0644)), 0);
        }
    }
    const QString list = writeList(actionList({step(u"Add to end"_s, {{u"string"_s, u"_😀"_s}})}));

    const CommandRun run = preview({u"--subfolders"_s, u"--actions"_s, list, root});
    EXPECT_EQ(run.exitCode, 1);
    QStringList lines = run.out.split(u'\n');
    // The output ends with a newline, so the last split piece is empty.
    ASSERT_EQ(lines.takeLast(), QString());
    // 3 folder lines (long, a, b) plus 2 × 2600 files gives 5203 lines.
    ASSERT_EQ(lines.size(), 3 + 2 * kPerFolder);
    QStringList links;
    for (const auto& folder : folders) {
        const QString path = root + u'/' + folder.folder + u'/';
        // Filtering on the path with its trailing "/" skips the folder's own line and keeps its
        // 2600 files in printed order.
        const QStringList inFolder = lines.filter(path);
        ASSERT_EQ(inFolder.size(), kPerFolder);
        for (int i = 0; i < kPerFolder; ++i) {
            const QString name = folder.prefix + QString::number(i).rightJustified(4, u'0');
            // Line i must be the file with index i, e.g. "ü_0007.txt\tü_0007_😀.txt", which proves
            // that order is kept across the shares.
            ASSERT_EQ(inFolder[i].toStdString(), QString(path + name + u".txt\t"_s + name + u"_😀.txt"_s).toStdString());
        }
        links.append(path + folder.prefix + QString::number(folder.link).rightJustified(4, u'0') + u".txt"_s);
    }
    const QStringList refusals = run.err.split(u'\n').filter(u"will not be renamed"_s);
    ASSERT_EQ(refusals.size(), 2) << run.err.toStdString();
    // Folder a's link (index 100) is refused before folder b's (index 2500), the order in which
    // the items were read.
    EXPECT_TRUE(refusals[0].contains(u"symbolic link"_s) && refusals[0].endsWith(u'(' + links[0] + u')'));
    EXPECT_TRUE(refusals[1].contains(u"symbolic link"_s) && refusals[1].endsWith(u'(' + links[1] + u')'));
}

TEST_F(PreviewCommandTest, NoNameCanSteerTheTerminal)
{
    // The name holds an ESC sequence and a carriage return.
    const QString file = tree.file(u"a\x1b[2Jb\rc.txt"_s);
    const QString list = writeList(actionList({step(u"Add to end"_s, {{u"string"_s, u"\x1b[31m"_s}})}));
    const CommandRun run = preview({u"--actions"_s, list, file});
    // Both in the path and in the new name, control characters are printed as the literal text
    // "\x1b" and "\r", never as raw bytes.
    EXPECT_EQ(run.out, tree.root() + u"/a\\x1b[2Jb\\rc.txt\ta\\x1b[2Jb\\rc\\x1b[31m.txt\n"_s);
    // The escape the step adds is refused; those the name already held are the user's own.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"the control character U+001B"_s)) << run.err.toStdString();
    // The carriage return came with the name, so no refusal names U+000D.
    EXPECT_FALSE(run.err.contains(u"U+000D"_s)) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(u"corvantis: 1 item of those to be renamed keeps its name\n"_s))
        << run.err.toStdString();
}

TEST_F(PreviewCommandTest, ProblemsOfTheRunGiveStatusOne)
{
    const QString root = tree.folder(u"f"_s);
    tree.file(u"f/good.txt"_s);
    // The 0xFF byte makes a name that is not valid UTF-8, so it is made through the POSIX calls
    // with the raw bytes.
    const QByteArray bad = QFile::encodeName(root) + "/bad\xff.txt";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString list = writeList(actionList({step(u"Add to front"_s, {{u"string"_s, u"x_"_s}})}));

    CommandRun run = preview({u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
    ::unlink(bad.constData());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, root + u"/good.txt\tx_good.txt\n");
    // The file with the unreadable name is not printed, and the problem names its folder.
    EXPECT_TRUE(run.err.contains(root)) << "the problem names the folder: " << run.err.toStdString();

    // A missing item is a problem of the run, status 1, not bad usage.
    run = preview({u"--actions"_s, list, tree.path(u"missing"_s)});
    EXPECT_EQ(run.exitCode, 1);

    // The root folder has no name to change: it is refused with a reason, and nothing is previewed.
    run = preview({u"--actions"_s, list, u"/"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(u"root folder"_s)) << run.err.toStdString();
}

// The run reads the program's settings; options change them for the run only.
TEST_F(PreviewCommandTest, OptionsOverrideTheStoredSettingsForOneRun)
{
    const QString root = tree.folder(u"d"_s);
    tree.file(u"d/inner.txt"_s);
    // The configuration folder must exist before the stored defaults can be written into it.
    QDir().mkpath(QFileInfo(defaultsPath()).absolutePath());
    const QVariantMap stored{{u"actions"_s, QVariantMap{{u"CVTS global settings"_s,
                                                         QVariantMap{{u"processSubfolders"_s, qint64(1)},
                                                                     {u"processFolders"_s, qint64(0)}}}}}};
    ASSERT_TRUE(plist::writeFile(defaultsPath(), stored).ok());
    const QString list = writeList(actionList({step(u"Add to front"_s, {{u"string"_s, u"x_"_s}})}));

    // Stored subfolders on and folders off: the folder d itself is not listed, only the file
    // inside it.
    CommandRun run = preview({u"--actions"_s, list, root});
    EXPECT_EQ(run.out, root + u"/inner.txt\tx_inner.txt\n") << "subfolders on and folders off, as stored";

    // With --no-subfolders and --process=both, d itself is renamed and its contents are not read.
    run = preview({u"--no-subfolders"_s, u"--process=both"_s, u"--actions"_s, list, root});
    EXPECT_EQ(run.out, root + u"\tx_d\n");

    // The defaults are read back after both runs; a missing or unreadable file gives an empty map,
    // which would not equal the stored settings.
    const QVariantMap after = plist::readFile(defaultsPath()).valueOr(QVariant()).toMap();
    EXPECT_EQ(after.value(u"actions"_s), stored.value(u"actions"_s)) << "the options are not stored";
}

} // namespace
