/*
 * Tests of the rename-from-list step and its two list loaders. `TabDelimitedFileListLoader` reads
 * "name, new name" pairs and `RenameListLoader` reads one new name a line. Each loader's
 * `loadFromText` returns 0 on success, or the number of the first rejected line, counted over
 * non-blank lines only. The fixture writes list files into a temporary tree and builds actions
 * whose `listFilePath` parameter loads the list. `newNameOf` then runs the action for one file and
 * a given rank. The later tests cover how pairs match names on disk, full paths, plain lists
 * handed out by rank, the status text of every outcome, and how a failed load, a reload or a clear
 * drops the names held before.
 */
#include "ActionsTestSupport.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ListFileReader.h"
#include "actions/classic/RenameFromListAction.h"
#include "actions/classic/RenameListLoader.h"
#include "actions/classic/TabDelimitedFileListLoader.h"
#include "support/TempTree.h"

#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class RenameFromListActionTest : public ActionsTest {
protected:
    // Writes the bytes to `name` inside the temporary tree and returns the full path; writing the
    // same name again replaces the file.
    QString listFile(const QByteArray& contents, const QString& name = u"list.txt"_s)
    {
        return m_tree.fileWithContents(name, contents);
    }

    // Setting the parameter list with `listFilePath` is what makes the action load the list.
    std::unique_ptr<RenameFromListAction> actionWithList(const QString& path, QVariantMap parameters = {})
    {
        auto action = createAction<RenameFromListAction>();
        parameters.insert(u"listFilePath"_s, path);
        action->setParameterList(parameters);
        return action;
    }

    // The load outcome is read back as text from the action's parameter map under "status".
    static QString status(Action& action) { return action.parameterList().value(u"status"_s).toString(); }

    // The new name of the file at `path` when it is the `rank`-th file the step visits.
    static QString newNameOf(Action& action, const QString& path, qint64 rank = 1)
    {
        InputContext input;
        input.inputPath = path;
        // The current name is the text after the last "/", or the whole path when it has no slash.
        input.currentName = path.mid(path.lastIndexOf(u'/') + 1);
        input.rank = rank;
        OutputContext output;
        action.executeWithInputContext(input, output);
        return output.newName;
    }

    TempTree m_tree;
};

TEST_F(RenameFromListActionTest, PairListLineRules)
{
    struct Case {
        const char* label;
        QString text;
        int status;
        QStringList files;
        QStringList newNames;
        bool fullPaths;
    };
    // 1024 is the longest first field a pair line may have, and 256 the longest new name.
    const QString longField = QString(1024, u'x');
    // The line numbers skip blank lines: in "blank lines do not count", the bad "c\td/e" is the
    // second non-blank line, so the status is 2. In pairs, leading blanks of each field are
    // dropped and trailing ones kept, and surrounding quotes are removed. An empty text reports
    // the full-path form.
    const Case cases[] = {
        {"LF, CR and CR LF",
         u"a\tA\r\nb\tB\rc\tC\n"_s,
         0,
         {u"a"_s, u"b"_s, u"c"_s},
         {u"A"_s, u"B"_s, u"C"_s},
         false},
        {"blank lines and indentation skipped, trailing blanks kept",
         u"\n\n  a \t  B x \n\n"_s,
         0,
         {u"a "_s},
         {u"B x "_s},
         false},
        {"quotes stripped from both fields", u"\"a b\"\t\"c d\"\n"_s, 0, {u"a b"_s}, {u"c d"_s}, false},
        {"a lone quote stays", u"\"\tx"_s, 0, {u"\""_s}, {u"x"_s}, false},
        {"full paths", u"/p/a\tx\n/p/b\ty"_s, 0, {u"/p/a"_s, u"/p/b"_s}, {u"x"_s, u"y"_s}, true},
        {"change of form at line 2", u"/p/a\tx\nb\ty"_s, 2, {}, {}, true},
        {"new name with a slash", u"a\tx\nb\tc/d"_s, 2, {}, {}, false},
        {"line without a tab", u"a\tb\nc\nd\te"_s, 2, {}, {}, false},
        {"blank lines do not count", u"a\tb\n\n\n\nc\td/e"_s, 2, {}, {}, false},
        {"first field of 1024 characters", longField + u"\tb"_s, 0, {longField}, {u"b"_s}, false},
        {"first field of 1025 characters", u"a\tb\n"_s + longField + u"x\tb"_s, 2, {}, {}, false},
        {"new name of 256 characters",
         u"a\t"_s + QString(256, u'n'),
         0,
         {u"a"_s},
         {QString(256, u'n')},
         false},
        {"new name of 257 characters", u"a\t"_s + QString(257, u'n'), 1, {}, {}, false},
        {"composed form", u"cafe\u0301\tcafe\u0301 2"_s, 0, {u"café"_s}, {u"café 2"_s}, false},
        {"empty text", u" \n\t\n"_s, 0, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TabDelimitedFileListLoader loader;
        EXPECT_EQ(loader.loadFromText(c.text), c.status);
        EXPECT_EQ(loader.getFileArray(), c.files);
        EXPECT_EQ(loader.getNewNameArray(), c.newNames);
        EXPECT_EQ(loader.usesFullPosixPath(), c.fullPaths);
    }

    // With case ignored, the current-name column is stored in lower case, and the new name stays
    // as written.
    TabDelimitedFileListLoader folding;
    folding.setIgnoreCase(true);
    EXPECT_EQ(folding.loadFromText(u"ÄBC.JPG\tNew"_s), 0);
    EXPECT_EQ(folding.getFileArray(), QStringList{u"äbc.jpg"_s});
    EXPECT_EQ(folding.getNewNameArray(), QStringList{u"New"_s});
}

TEST_F(RenameFromListActionTest, PlainListLineRules)
{
    struct Case {
        const char* label;
        QString text;
        int status;
        QStringList names;
    };
    const Case cases[] = {
        {"one name a line",
         u"one\r\n  two\n\n\"three\"  \rfour"_s,
         0,
         {u"one"_s, u"two"_s, u"\"three\"  "_s, u"four"_s}},
        {"a tab", u"one\ntw\to"_s, 2, {}},
        {"a slash", u"a/b"_s, 1, {}},
        {"257 characters", u"a\n\n"_s + QString(257, u'n'), 2, {}},
        {"empty text", u""_s, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RenameListLoader loader;
        EXPECT_EQ(loader.loadFromText(c.text), c.status);
        EXPECT_EQ(loader.getFileArray(), c.names);
    }
}

TEST_F(RenameFromListActionTest, ListsEndAtHalfAMillionLines)
{
    const QString plainLines = u"n\n"_s.repeated(500000);
    RenameListLoader plain;
    EXPECT_EQ(plain.loadFromText(plainLines), 0);
    EXPECT_EQ(plain.getFileArray().size(), 500000);
    EXPECT_EQ(plain.loadFromText(QString(plainLines + u"n"_s)), 500001);
    EXPECT_TRUE(plain.getFileArray().isEmpty());

    TabDelimitedFileListLoader pairs;
    EXPECT_EQ(pairs.loadFromText(u"a\tb\n"_s.repeated(500001)), 500001);
}

TEST_F(RenameFromListActionTest, PairListRenamesByTheNameOnDisk)
{
    // Four pairs in all, with "twice.txt" listed twice.
    const QString path = listFile("IMG_0001.JPG\tHoliday\n"
                                  "a:b.txt\tcolon\n"
                                  "twice.txt\tfirst\n"
                                  "twice.txt\tsecond\n");
    auto action = actionWithList(path);
    EXPECT_EQ(status(*action), u"4 \"current name, new name\" pairs loaded."_s);
    EXPECT_EQ(action->parameterList().value(u"listFilePath"_s).toString(), path);

    struct Case {
        QString filePath;
        QString expected;
    };
    // Case is ignored by default, so "img_0001.jpg" matches "IMG_0001.JPG". When a name is listed
    // twice, the first pair wins. An unlisted file keeps its name.
    const Case cases[] = {
        // The default fragment selection keeps the extension.
        {u"/x/img_0001.jpg"_s, u"Holiday.jpg"_s},
        // A ":" on disk is a ":" in lists.
        {u"/x/a:b.txt"_s, u"colon.txt"_s},
        {u"/x/twice.txt"_s, u"first.txt"_s},
        {u"/x/other.txt"_s, u"other.txt"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newNameOf(*action, c.filePath), c.expected) << c.filePath.toStdString();

    // What an earlier step made of the name does not change the key.
    InputContext input;
    input.inputPath = u"/x/IMG_0001.JPG"_s;
    input.currentName = u"renamed.JPG"_s;
    OutputContext output;
    action->executeWithInputContext(input, output);
    EXPECT_EQ(output.newName, u"Holiday.JPG"_s);

    // With `ignoreCase` 0, only the exact spelling on disk matches.
    auto caseSensitive = actionWithList(path, {{u"ignoreCase"_s, 0}});
    EXPECT_EQ(newNameOf(*caseSensitive, u"/x/img_0001.jpg"_s), u"img_0001.jpg"_s);
    EXPECT_EQ(newNameOf(*caseSensitive, u"/x/IMG_0001.JPG"_s), u"Holiday.JPG"_s);
}

// A pair names one spelling of a name: where a folder holds "Café.txt" both composed and decomposed,
// only the file spelled as the list spells it matches; where it holds one of them, that one matches
// whichever form the list uses.
TEST_F(RenameFromListActionTest, APairNamesTheSpellingItGivesWhereBothAreOnDisk)
{
    const QString composed = u"Caf\u00e9"_s;
    const QString decomposed = u"Cafe\u0301"_s;
    const QString both = m_tree.file(u"both/"_s + composed + u".txt"_s);
    const QString bothDecomposed = m_tree.file(u"both/"_s + decomposed + u".txt"_s);
    const QString onlyDecomposed = m_tree.file(u"one/"_s + decomposed + u".txt"_s);
    const QString onlyComposed = m_tree.file(u"other/"_s + composed + u".txt"_s);
    struct Case {
        const char* label;
        QString line;
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {"composed list, composed file beside its twin", composed, both, u"New.txt"_s},
        {"composed list, decomposed twin", composed, bothDecomposed, decomposed + u".txt"_s},
        {"decomposed list, decomposed file beside its twin", decomposed, bothDecomposed, u"New.txt"_s},
        {"decomposed list, composed twin", decomposed, both, composed + u".txt"_s},
        {"composed list, the only spelling is decomposed", composed, onlyDecomposed, u"New.txt"_s},
        {"decomposed list, the only spelling is composed", decomposed, onlyComposed, u"New.txt"_s},
    };
    // Both settings of `ignoreCase` must give the same outcome, and the expected name is compared
    // in composed form. The list file "pairs.txt" is rewritten for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const int ignoreCase : {0, 1}) {
            auto action = actionWithList(listFile((c.line + u".txt\tNew\n"_s).toUtf8(), u"pairs.txt"_s),
                                         {{u"ignoreCase"_s, ignoreCase}});
            EXPECT_EQ(newNameOf(*action, c.file), composedForm(c.expected)) << ignoreCase;
        }
    }
}

TEST_F(RenameFromListActionTest, FullPathListMatchesWholePaths)
{
    // Lines that start with "/" switch the list to whole-path keys: a file with the same base name
    // in another folder does not match.
    auto action = actionWithList(listFile("/x/a.jpg\tA\n/x/b.jpg\tB\n"));
    EXPECT_EQ(status(*action), u"2 \"file path, new name\" pairs loaded."_s);
    EXPECT_TRUE(action->usesFullPosixPath());
    EXPECT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"A.jpg"_s);
    EXPECT_EQ(newNameOf(*action, u"/y/a.jpg"_s), u"a.jpg"_s);
}

TEST_F(RenameFromListActionTest, PlainListHandsOutNamesByPlace)
{
    auto action = actionWithList(listFile("one\ntwo\nthree\n"));
    EXPECT_EQ(status(*action), u"3 new names loaded."_s);
    const QStringList expected{u"one.jpg"_s, u"two.jpg"_s, u"three.jpg"_s, u"f4.jpg"_s, u"f5.jpg"_s};
    // Rank n takes the n-th name with the file's extension. Ranks 4 and 5 lie past the three names
    // and keep the file's own name, and so does rank 0.
    for (int rank = 1; rank <= 5; ++rank)
        EXPECT_EQ(newNameOf(*action, u"/x/f%1.jpg"_s.arg(rank), rank), expected.at(rank - 1));
    EXPECT_EQ(newNameOf(*action, u"/x/f0.jpg"_s, 0), u"f0.jpg"_s);
}

TEST_F(RenameFromListActionTest, StatusOfEveryOutcome)
{
    const QString fifo = m_tree.path(u"fifo"_s);
    // Creating the FIFO and opening no writer gives a pipe that the step must refuse without
    // reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = m_tree.path(u"large.txt"_s);
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over `kMaximumSize` is enough to be refused as too large.
        ASSERT_TRUE(file.resize(ListFileReader::kMaximumSize + 1));
    }

    struct Case {
        const char* label;
        QString path;
        QString status;
    };
    const QString notRegular =
        u"Not a regular file (a folder, device or pipe is never read). Nothing loaded."_s;
    const Case cases[] = {
        {"empty file", listFile("", u"empty.txt"_s), u"0 \"file path, new name\" pairs loaded."_s},
        {"byte-order mark",
         listFile("\xEF\xBB\xBF"
                  "a\tb\n",
                  u"bom.txt"_s),
         u"1 \"current name, new name\" pairs loaded."_s},
        {"first line too long for a pair and for a name",
         listFile(QByteArray(1025, 'x') + "\tb\n", u"long.txt"_s), u"Error on line 1. Nothing loaded."_s},
        {"change of form", listFile("/x/a\tb\nc\td\n", u"form.txt"_s), u"Error on line 2. Nothing loaded."_s},
        {"no file", m_tree.path(u"missing.txt"_s), u"File does not exist. Nothing loaded."_s},
        {"no file chosen", u"<no file>"_s, u"File does not exist. Nothing loaded."_s},
        {"a folder", m_tree.folder(u"folder"_s), notRegular},
        {"a FIFO without a writer", fifo, notRegular},
        {"invalid UTF-8", listFile("a\tb\xff\n", u"latin.txt"_s),
         u"The file is not UTF-8. Nothing loaded."_s},
        {"UTF-8 cut off at the end", listFile("a\tb\xc3", u"cut.txt"_s),
         u"The file is not UTF-8. Nothing loaded."_s},
        {"over 64 MiB", large, u"The file is too large. Nothing loaded."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto action = actionWithList(c.path);
        EXPECT_EQ(status(*action), c.status);
        EXPECT_EQ(action->parameterList().value(u"listFilePath"_s).toString(), c.path);
        // Only a failed load is a problem of the step, told in the same words.
        EXPECT_EQ(action->parameterProblem(), c.status.endsWith(u"Nothing loaded."_s) ? c.status : QString());
    }
}

TEST_F(RenameFromListActionTest, FailedLoadLeavesNoNamesOfAnEarlierList)
{
    const QString good = listFile("a.jpg\tnew\n", u"good.txt"_s);
    auto action = actionWithList(good);
    ASSERT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"new.jpg"_s);

    const QString unreadable = listFile("a.jpg\t\xff\n", u"bad.txt"_s);
    const QString lineError = listFile("a.jpg\tnew\nb.jpg\tx/y\n", u"line.txt"_s);
    // The good list is reloaded before each failing one, so each failure is checked against a list
    // that is actually loaded.
    for (const QString& failing : {unreadable, lineError}) {
        action->load(good);
        ASSERT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"new.jpg"_s);
        action->load(failing);
        EXPECT_TRUE(action->fileNames().isEmpty());
        EXPECT_TRUE(action->newNames().isEmpty());
        EXPECT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"a.jpg"_s);
    }
}

TEST_F(RenameFromListActionTest, EditedListTakesEffectOnReloadAndClearForgetsIt)
{
    const QString path = listFile("a.jpg\tfirst\n");
    // Built through the registry by its display name, to check the step as the program creates it.
    std::unique_ptr<Action> backend = registry().newActionBackendForName(u"Rename from list"_s);
    auto* action = dynamic_cast<RenameFromListAction*>(backend.get());
    ASSERT_NE(action, nullptr);
    action->setParameterList({{u"listFilePath"_s, path}});
    EXPECT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"first.jpg"_s);

    // Rewrites the same file; the new pair takes effect only after `reload`.
    listFile("a.jpg\tsecond\n");
    action->reload();
    EXPECT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"second.jpg"_s);

    // Clearing resets the path to "<no file>", gives the no-file status, and leaves file names
    // unchanged.
    action->clear();
    EXPECT_EQ(status(*action), u"File does not exist. Nothing loaded."_s);
    EXPECT_EQ(action->parameterList().value(u"listFilePath"_s).toString(), u"<no file>"_s);
    EXPECT_EQ(newNameOf(*action, u"/x/a.jpg"_s), u"a.jpg"_s);
}

} // namespace
} // namespace corvantis::test
