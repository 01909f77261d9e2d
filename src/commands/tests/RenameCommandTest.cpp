// Runs the built program's rename and save-list commands on temporary trees.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/HostileNames.h"
#include "support/TempTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class RenameCommandTest : public ::testing::Test {
protected:
    // Every test shares one action list, which appends "_x" to each name. It is written into
    // m_home before the test body runs; if that fails, ASSERT ends the test there.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        list = m_home.filePath(u"list.plist"_s);
        ASSERT_TRUE(
            plist::writeFile(list, actionList({step(u"Add to end"_s, {{u"string"_s, u"_x"_s}})})).ok());
    }

    CommandRun command(const QString& name, const QStringList& arguments, const QByteArray& input = {})
    {
        // input is passed to the command and carries the answers that the "--ask" tests type, such
        // as "y\n".
        return runCommand(m_home.path(), name, arguments, input);
    }

    // Every name below the tree's root, sorted, relative to it.
    QStringList names() const
    {
        QStringList found;
        // Unlike a plain listing, QDir::Hidden also takes entries whose names start with a dot.
        QDirIterator it(tree.root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(tree.root()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    TempTree tree;
    QString list;
    QTemporaryDir m_home;
};

TEST_F(RenameCommandTest, RefusesToStartWhenNobodyCouldAnswer)
{
    const QString file = tree.file(u"a.txt"_s);
    // The three cases are: no answer mode, "--yes" together with "--ask", and "--yes" given a
    // value. Each one must exit 2.
    for (const QStringList& extra :
         {QStringList{}, QStringList{u"--yes"_s, u"--ask"_s}, QStringList{u"--yes=1"_s}}) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        const CommandRun run = command(u"rename"_s, extra + QStringList{u"--actions"_s, list, file});
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(u"items read"_s)) << "nothing was read";
    }
    EXPECT_EQ(names(), QStringList{u"a.txt"_s});
}

TEST_F(RenameCommandTest, RenamesNestedFoldersAndTellsWhatWasRenamed)
{
    const QString root = tree.folder(u"d"_s);
    tree.file(u"d/a.txt"_s);
    tree.file(u"d/inner/b.txt"_s);
    // Without "--process", folders and files are both renamed, so four items change.
    const CommandRun run = command(u"rename"_s, {u"--yes"_s, u"--subfolders"_s, u"--actions"_s, list, root});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(names(), (QStringList{u"d_x"_s, u"d_x/a_x.txt"_s, u"d_x/inner_x"_s, u"d_x/inner_x/b_x.txt"_s}));
    // Each line names the item by the path it had before the run. "inner" and "b.txt" are printed
    // under the old "d" and "d/inner" paths, even though their parents are renamed too. Parents
    // are printed before their contents.
    EXPECT_EQ(run.out, root + u"\td_x\n" + root + u"/a.txt\ta_x.txt\n" + root + u"/inner\tinner_x\n" + root +
                           u"/inner/b.txt\tb_x.txt\n");
    EXPECT_TRUE(run.err.contains(u"4 items renamed"_s)) << run.err.toStdString();
}

// More items than a batch in several folders, with the folders' names kept: the lines are written
// while the run goes on, each once its place in the order of reading is settled, in the preview's order.
TEST_F(RenameCommandTest, LinesWrittenWhileTheRunGoesOnKeepThePreviewsOrder)
{
    const QString root = tree.folder(u"d"_s);
    // Three folders of 700 files each, created out of name order, give 2100 files.
    for (const QString& folder : {u"b"_s, u"a"_s, u"c"_s}) {
        for (int i = 0; i < 700; ++i)
            tree.file(u"d/"_s + folder + u"/f"_s + QString::number(i));
    }
    const QStringList arguments{u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root};
    const CommandRun preview = command(u"preview"_s, arguments);
    const CommandRun run = command(u"rename"_s, QStringList{u"--yes"_s} + arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // "--process files" leaves the folders out, so there is exactly one line per file.
    EXPECT_EQ(run.out.count(u'\n'), 2100);
    // Both the text and the order must match the preview exactly.
    EXPECT_EQ(run.out, preview.out);
}

// A right-to-left override would show "photo_xtxt.exe" as "photo_xexe.txt"; separators split lines;
// format characters and fillers hide.
TEST_F(RenameCommandTest, PreviewAndRenamePrintBidiMarksSeparatorsAndInvisiblesEscaped)
{
    const QString root = tree.folder(u"d"_s);
    QStringList files;
    QStringList expected;
    for (const HostileName& hostile : hostileNames()) {
        files.append(tree.file(u"d/"_s + hostile.name));
        // The expected new name puts "_x" in front of the last '.' of the printed form; for
        // example, a printed "photo.txt" becomes "photo_x.txt".
        const QString renamed = QString(hostile.printed).insert(hostile.printed.lastIndexOf(u'.'), u"_x"_s);
        // Only the name is in its printed form; the root part of the path is printed as it is.
        expected.append(root + u'/' + hostile.printed + u'\t' + renamed);
    }
    expected.sort();
    const std::string expectedLines = expected.join(u'\n').toStdString();

    // The files are given one by one, without "--subfolders".
    const CommandRun preview = command(u"preview"_s, QStringList{u"--actions"_s, list} + files);
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    QStringList previewed = preview.out.split(u'\n', Qt::SkipEmptyParts);
    previewed.sort();
    EXPECT_EQ(previewed.join(u'\n').toStdString(), expectedLines);

    const CommandRun rename = command(u"rename"_s, QStringList{u"--yes"_s, u"--actions"_s, list} + files);
    EXPECT_EQ(rename.exitCode, 0) << rename.err.toStdString();
    QStringList renamed = rename.out.split(u'\n', Qt::SkipEmptyParts);
    renamed.sort();
    EXPECT_EQ(renamed.join(u'\n').toStdString(), expectedLines);
}

// A "/" a step writes is a ":" on disk, and the question says so.
TEST_F(RenameCommandTest, TheQuestionShowsTheNewNameAsTheDiskWillHoldIt)
{
    const QString file = tree.file(u"a.txt"_s);
    const QString slashes = m_home.filePath(u"slashes.plist"_s);
    ASSERT_TRUE(plist::writeFile(slashes, actionList({step(u"Add to front"_s, {{u"string"_s, u"12/16 "_s}})})).ok());
    // "--ask" puts the question on stderr, and the "y\n" answers it with yes.
    const CommandRun run = command(u"rename"_s, {u"--ask"_s, u"--actions"_s, slashes, file}, "y\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"to \"12:16 a.txt\"?"_s)) << run.err.toStdString();
    EXPECT_EQ(names(), QStringList{u"12:16 a.txt"_s});
}

// a.txt cannot take the name of a file outside the list; c.txt comes after it.
TEST_F(RenameCommandTest, AProblemEndsTheRunOnlyWhenAskedTo)
{
    // Each row gives an answer mode, the typed input and the names left afterwards. Because
    // "a_x.txt" already exists outside the list, the rename of a.txt fails every time; what
    // happens to c.txt depends on the row.
    const struct {
        const char16_t* option;
        QByteArray input;
        QStringList names;
    } rows[] = {
        {u"--yes", {}, {u"a.txt"_s, u"a_x.txt"_s, u"c_x.txt"_s}},
        {u"--stop-on-error", {}, {u"a.txt"_s, u"a_x.txt"_s, u"c.txt"_s}},
        // Yes to the first question, then go on after the problem; the end of the input stops.
        {u"--ask", "y\nc\n", {u"a.txt"_s, u"a_x.txt"_s, u"c.txt"_s}},
        {u"--ask", "a\nw\n", {u"a.txt"_s, u"a_x.txt"_s, u"c_x.txt"_s}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.option).toStdString() + ' ' + row.input.toStdString());
        // Every file left by the row before is removed, so each row starts from the same three
        // files.
        for (const QString& name : names())
            QFile::remove(tree.path(name));
        const QString a = tree.file(u"a.txt"_s);
        const QString c = tree.file(u"c.txt"_s);
        // This file is not given to the command, so a.txt's new name would land on a file outside
        // the list.
        tree.fileWithContents(u"a_x.txt"_s, "not in the list");

        const CommandRun run =
            command(u"rename"_s, {QString::fromUtf16(row.option), u"--actions"_s, list, a, c}, row.input);
        // The exit code is 1 in every row, even in the rows where c.txt is still renamed
        // afterwards.
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_EQ(names(), row.names);
        EXPECT_TRUE(run.err.contains(a)) << "the failure names the file: " << run.err.toStdString();
        QFile kept(tree.path(u"a_x.txt"_s));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The existing file keeps its contents, so a.txt never overwrote it.
        EXPECT_EQ(kept.readAll(), "not in the list");
        // Stdout lists only renames that happened; a.txt's failure never appears there.
        EXPECT_EQ(run.out, row.names.contains(u"c_x.txt"_s) ? c + u"\tc_x.txt\n" : QString());
    }
}

// A file given through a link to its folder is an item of that folder: it swaps names with a file
// given directly there, keeping the path it was given by, which a list of full paths names it by.
TEST_F(RenameCommandTest, FilesOfOneFolderGivenByTwoPathsSwapTheirNames)
{
    const QString a = tree.path(u"lk/real/a.txt"_s);
    ASSERT_TRUE(QDir().mkpath(tree.path(u"lk/real"_s)));
    // "lk/link" is a link to "lk/real", so "lk/link/a.txt" and "lk/real/a.txt" are the same file.
    ASSERT_TRUE(QFile::link(tree.path(u"lk/real"_s), tree.path(u"lk/link"_s)));
    const QString viaLink = tree.path(u"lk/link/a.txt"_s);
    const QString direct = tree.path(u"lk/real/b.txt"_s);
    struct Case {
        const char* what;
        QByteArray pairs;
        QStringList given;
    };
    // The "names" list matches items by bare name, while the "full paths" list uses exactly the
    // paths given, one of them through the link. Both swap a and b, and the extension is kept, so
    // a.txt becomes b.txt and b.txt becomes a.txt.
    const std::vector<Case> cases{
        {"names", "a.txt\tb\nb.txt\ta\n", {a, tree.path(u"lk/link/b.txt"_s)}},
        {"full paths", (viaLink + u"\tb\n"_s + direct + u"\ta\n"_s).toUtf8(), {viaLink, direct}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case swapped the files, so both are made again with the contents "A" and
        // "B".
        QFile::remove(a);
        QFile::remove(tree.path(u"lk/real/b.txt"_s));
        tree.fileWithContents(u"lk/real/a.txt"_s, "A");
        tree.fileWithContents(u"lk/real/b.txt"_s, "B");
        const QString pairs = tree.fileWithContents(u"pairs.txt"_s, c.pairs);
        const QString swap = tree.path(u"swap.plist"_s);
        ASSERT_TRUE(
            plist::writeFile(swap, actionList({step(u"Rename from list"_s, {{u"listFilePath"_s, pairs}})}))
                .ok());
        const QStringList given = QStringList{u"--actions"_s, swap} + c.given;

        const CommandRun preview = command(u"preview"_s, given);
        EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
        // Each preview line keeps the path the item was given by, including the one through the
        // link.
        EXPECT_EQ(sortedLines(preview.out.split(u'\n', Qt::SkipEmptyParts)),
                  sortedLines({c.given[0] + u"\tb.txt"_s, c.given[1] + u"\ta.txt"_s}));

        const CommandRun run = command(u"rename"_s, QStringList{u"--yes"_s} + given);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(sortedLines(run.out.split(u'\n', Qt::SkipEmptyParts)),
                  sortedLines(preview.out.split(u'\n', Qt::SkipEmptyParts)));
        // The contents show a real swap: the data once in a.txt is now in b.txt and the other way
        // round, with neither file lost.
        QFile first(tree.path(u"lk/real/b.txt"_s));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), "A");
        QFile second(tree.path(u"lk/real/a.txt"_s));
        ASSERT_TRUE(second.open(QIODevice::ReadOnly));
        EXPECT_EQ(second.readAll(), "B");
    }
}

TEST_F(RenameCommandTest, SaveListWritesTheNewNamesWithoutRenaming)
{
    const QString a = tree.file(u"a.txt"_s);
    // The "out" folder is made here. The last part of this test shows that save-list does not
    // create a missing folder.
    const QString output = tree.path(u"out/list.txt"_s);
    QDir().mkpath(tree.path(u"out"_s));
    const CommandRun run =
        command(u"save-list"_s, {u"--format"_s, u"2"_s, u"--output"_s, output, u"--actions"_s, list, a});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file holds one "path<TAB>new name" line for the item.
    EXPECT_EQ(written.readAll(), (a + u"\ta_x.txt\n").toUtf8());
    EXPECT_TRUE(QFile::exists(a)) << "nothing renamed";

    // Each of these must fail with exit code 2: format 3, no format at all, and a format without
    // an output file.
    const QStringList bad[] = {
        {u"--format"_s, u"3"_s, u"--output"_s, output, u"--actions"_s, list, a},
        {u"--output"_s, output, u"--actions"_s, list, a},
        {u"--format=1"_s, u"--actions"_s, list, a},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_EQ(command(u"save-list"_s, arguments).exitCode, 2);
    }

    const CommandRun failed =
        command(u"save-list"_s, {u"--format"_s, u"1"_s, u"--output"_s, tree.path(u"missing/list.txt"_s),
                                 u"--actions"_s, list, a});
    // A write failure exits with 1, not 2, so it is kept apart from wrong arguments.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(u"Could not save the file list"_s)) << failed.err.toStdString();
    // Told once.
    EXPECT_EQ(failed.err.count(tree.path(u"missing/list.txt"_s)), 1) << failed.err.toStdString();
}

} // namespace

namespace {

TEST_F(RenameCommandTest, APresetFileServesAsTheActionList)
{
    const QString preset = tree.path(u"Holiday.cvts_preset"_s);
    ASSERT_TRUE(
        plist::writeFile(preset, QVariantMap{{u"compositeAction"_s,
                                              actionList({step(u"Add to end"_s, {{u"string"_s, u"_p"_s}})})},
                                             {u"minimumVersion"_s, qint64{11}}})
            .ok());
    const QString file = tree.file(u"docs/a.txt"_s);
    const CommandRun run = command(u"rename"_s, {u"--yes"_s, u"--actions"_s, preset, file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The check uses contains rather than comparing the whole list, because the preset file also
    // lies under the tree's root.
    EXPECT_TRUE(names().contains(u"docs/a_p.txt"_s)) << names().join(u' ').toStdString();
}

} // namespace

// A ":" in a name is matched as the user sees it, by typing ":"; a "/" matches nothing there. A "/" a
// step writes is a ":" on disk, and the rename gives what the preview printed.
TEST_F(RenameCommandTest, AColonIsMatchedAsItIsShown)
{
    struct Case {
        const char* what;
        QString action;
        QVariantMap parameters;
        QString expected;
        QByteArray listFile = {};
    };
    // Each case starts from "a:b.txt". Replacing "b" with "x/y" gives "a:x/y.txt", which is shown
    // as "a:x:y.txt". The pattern's groups are "a", "b" and ".txt", so "$2=$1$3" gives "b=a.txt".
    // A list naming the file "a/b.txt" still finds "a:b.txt".
    const std::vector<Case> cases{
        {"replace a colon",
         u"Replace text"_s,
         {{u"searchTerm"_s, u":"_s}, {u"replacementTerm"_s, u"-"_s}},
         u"a-b.txt"_s},
        {"a slash finds nothing",
         u"Replace text"_s,
         {{u"searchTerm"_s, u"/"_s}, {u"replacementTerm"_s, u"-"_s}},
         u"a:b.txt"_s},
        {"a written slash",
         u"Replace text"_s,
         {{u"searchTerm"_s, u"b"_s}, {u"replacementTerm"_s, u"x/y"_s}},
         u"a:x:y.txt"_s},
        {"regular expression",
         u"Reg Ex Substitution"_s,
         {{u"searchPattern"_s, u"(a):(b)(.*)"_s},
          {u"replacementTerm"_s, u"$2=$1$3"_s},
          {u"useLegacyLibrary"_s, false}},
         u"b=a.txt"_s},
        {"remove", u"Remove text"_s, {{u"searchTerm"_s, u":"_s}}, u"ab.txt"_s},
        {"move", u"Move text to front"_s, {{u"text"_s, u":b"_s}}, u":ba.txt"_s},
        {"list of names", u"Rename from list"_s, {}, u"c.txt"_s, "a:b.txt\tc\n"},
        {"a saved list's slash", u"Rename from list"_s, {}, u"c.txt"_s, "a/b.txt\tc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own tree, so it starts again from a fresh "f/a:b.txt"; the tree is
        // removed at the end of the loop turn.
        TempTree own;
        const QString file = own.file(u"f/a:b.txt"_s);
        QVariantMap parameters = c.parameters;
        if (!c.listFile.isEmpty())
            parameters.insert(u"listFilePath"_s, own.fileWithContents(u"names.txt"_s, c.listFile));
        const QString steps = own.path(u"actions.plist"_s);
        ASSERT_TRUE(plist::writeFile(steps, actionList({step(c.action, parameters)})).ok());

        const CommandRun preview = command(u"preview"_s, {u"--actions"_s, steps, file});
        EXPECT_EQ(preview.out, file + u'\t' + c.expected + u'\n') << preview.err.toStdString();
        const CommandRun run = command(u"rename"_s, {u"--yes"_s, u"--actions"_s, steps, file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Afterwards "f" holds just the single file named as the preview printed.
        EXPECT_EQ(QDir(own.path(u"f"_s)).entryList(QDir::Files), QStringList{c.expected});
    }
}

// A "/" a step writes and a ":" on disk are one name: the new name of one file is not let onto a file
// that keeps it, whichever of the two the step wrote.
TEST_F(RenameCommandTest, AWrittenSlashMeetsAColonOnDisk)
{
    // Replacing "q" gives "q.txt" the name "a/b.txt" or "a:b.txt", either of which is the name
    // "a:b.txt" already has on disk.
    for (const QString& written : {u"a/b"_s, u"a:b"_s}) {
        SCOPED_TRACE(written.toStdString());
        TempTree own;
        own.file(u"f/a:b.txt"_s);
        own.file(u"f/q.txt"_s);
        const QString steps = own.path(u"actions.plist"_s);
        ASSERT_TRUE(plist::writeFile(steps, actionList({step(u"Replace text"_s, {{u"searchTerm"_s, u"q"_s},
                                                                               {u"replacementTerm"_s, written}})}))
                        .ok());
        // The action list lies beside "f", not in it, so "f" holds only the two files.
        const QStringList given{u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, steps, own.path(u"f"_s)};

        const CommandRun preview = command(u"preview"_s, given);
        EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
        QStringList newNames;
        for (const QString& line : preview.out.split(u'\n', Qt::SkipEmptyParts))
            newNames.append(line.section(u'\t', 1));
        newNames.sort();
        ASSERT_EQ(newNames.size(), 2);
        // The two new names must differ, so the clash is found and settled whether the step wrote
        // "/" or ":".
        EXPECT_NE(newNames[0], newNames[1]);

        const CommandRun run = command(u"rename"_s, QStringList{u"--yes"_s} + given);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The names on disk, sorted, must equal the names the preview printed, sorted.
        EXPECT_EQ(QDir(own.path(u"f"_s)).entryList(QDir::Files, QDir::Name), newNames);
    }
}
