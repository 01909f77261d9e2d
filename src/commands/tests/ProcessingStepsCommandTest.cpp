// The filter and the advanced options through the preview and rename commands, on temporary trees.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

QVariantMap condition(const QString& selector, const QString& op, const QString& text = {})
{
    return {{u"selector"_s, selector}, {u"subSelector"_s, op}, {u"text"_s, text}};
}

QVariantMap filter(const QVariantList& conditions, const QString& anyOrAll = u"Any"_s,
                   const QString& kind = u"Both"_s)
{
    return step(u"Filter"_s, {{u"active"_s, true},
                              {u"anyOrAll"_s, anyOrAll},
                              {u"filesFoldersOrBoth"_s, kind},
                              {u"conditions"_s, conditions}});
}

// Fixture for one test's runs: each test gets a fresh tree and home folder, and every run rewrites
// the same action list file inside that home before calling the program.
class ProcessingStepsCommandTest : public ::testing::Test {
protected:
    // Runs the command over the tree's folder "root" and answers "name -> new name" lines of every
    // item printed, in name order.
    std::string run(const QString& command, const QVariantList& steps,
                    QStringList options = {u"--subfolders"_s, u"--process"_s, u"files"_s}, int exitCode = 0)
    {
        // The list always has the same path, so a test that calls run several times overwrites the
        // steps of the run before.
        const QString list = m_home.filePath(u"actions.plist"_s);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(plist::writeFile(list, actionList(steps)).ok());
        // options is taken by value, so these appends never reach the caller's list; the folder to
        // work on is always the last argument.
        options << u"--actions"_s << list << root;
        // Rename without an answer mode exits 2 before reading anything, so it is given "--yes";
        // preview needs no answer.
        if (command == u"rename"_s)
            options.prepend(u"--yes"_s);
        // Kept in last so a test can still read the error text and exit code after run returns.
        last = runCommand(m_home.path(), command, options);
        EXPECT_EQ(last.exitCode, exitCode) << last.err.toStdString();
        // A QMap keeps its keys sorted by UTF-16 code unit, so upper case comes before lower case:
        // "IMG_1.jpg", then "Trips/IMG_3.JPG", then "img_2.txt". The order the command printed in
        // does not matter.
        QMap<QString, QString> names;
        // Each printed line is "path<TAB>new name"; empty parts, such as the one after the final
        // newline, are skipped.
        for (const QString& line : last.out.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype tab = line.indexOf(u'\t');
            // The printed path is made relative to root, so ".../root/Trips/IMG_3.JPG" becomes
            // "Trips/IMG_3.JPG", and root itself becomes ".".
            const QString item = QDir(root).relativeFilePath(line.left(tab));
            if (item != u"."_s) // the folder given
                names.insert(item, line.mid(tab + 1));
        }
        QString text;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            text += it.key() + u" -> "_s + it.value() + u'\n';
        return text.toStdString();
    }

    // The names below "root" on disk, sorted.
    QStringList onDisk() const
    {
        QStringList found;
        // Walks root recursively and takes both files and folders, but not hidden entries, because
        // QDir::Hidden is not given.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(root).relativeFilePath(it.next());
        // The sort is case-sensitive, so "2024 IMG_1.CR2" comes before "DSC_2.cr2".
        found.sort();
        return found;
    }

    TempTree tree;
    // Member initialisers run in declaration order, and tree is declared just above root, so the
    // tree already exists when root is made in it.
    QString root = tree.folder(u"root"_s);
    CommandRun last;

private:
    // The QTemporaryDir and everything in it is removed when the test object is destroyed.
    QTemporaryDir m_home;
};

TEST_F(ProcessingStepsCommandTest, PreviewRenamesOnlyWhatPassesTheFilter)
{
    for (const char* name : {"IMG_1.jpg", "img_2.txt", "notes.png", "notes.txt", "Trips/IMG_3.JPG"})
        tree.file(u"root/"_s + QString::fromLatin1(name));
    const QVariantMap addEnd = step(u"Add to end"_s, {{u"string"_s, u"_x"_s}});

    // Steps before the filter see every file; the filter judges the name they made.
    const QVariantList anyOf{condition(u"FileName"_s, u"StartsWith"_s, u"img"_s),
                             condition(u"FileExtension"_s, u"Is"_s, u".PNG"_s)};
    // The filter is the first step here, so it judges the original names. StartsWith "img" matches
    // "IMG_1" and "IMG_3" as well, and ".PNG" matches ".png", so the comparisons ignore case.
    // "notes.txt" fails both conditions and keeps its name.
    EXPECT_EQ(run(u"preview"_s, {filter(anyOf), addEnd}, {u"--subfolders"_s, u"--process"_s, u"files"_s}),
              "IMG_1.jpg -> IMG_1_x.jpg\n"
              "Trips/IMG_3.JPG -> IMG_3_x.JPG\n"
              "img_2.txt -> img_2_x.txt\n"
              "notes.png -> notes_x.png\n"
              "notes.txt -> notes.txt\n");

    // With "All", both conditions must hold. "img_2.txt" fails NotIs ".txt" and "notes.png" fails
    // StartsWith, which leaves only the two IMG files.
    const QVariantList allOf{condition(u"FileName"_s, u"StartsWith"_s, u"img"_s),
                             condition(u"FileExtension"_s, u"NotIs"_s, u".txt"_s)};
    EXPECT_EQ(
        run(u"preview"_s, {filter(allOf, u"All"_s), addEnd}, {u"--subfolders"_s, u"--process"_s, u"files"_s}),
        "IMG_1.jpg -> IMG_1_x.jpg\n"
        "Trips/IMG_3.JPG -> IMG_3_x.JPG\n"
        "img_2.txt -> img_2.txt\n"
        "notes.png -> notes.png\n"
        "notes.txt -> notes.txt\n");

    // An inactive filter lets everything through; a damaged one nothing, and says why.
    QVariantMap off = filter(allOf, u"All"_s);
    QVariantMap offParameters = off.value(u"action parameter list"_s).toMap();
    offParameters.insert(u"active"_s, false);
    off.insert(u"action parameter list"_s, offParameters);
    EXPECT_EQ(run(u"preview"_s, {off, addEnd}), "IMG_1.jpg -> IMG_1_x.jpg\n"
                                                "Trips/IMG_3.JPG -> IMG_3_x.JPG\n"
                                                "img_2.txt -> img_2_x.txt\n"
                                                "notes.png -> notes_x.png\n"
                                                "notes.txt -> notes_x.txt\n");
    // anyOrAll is given as a number rather than text, and the step has no conditions. The run
    // still exits 0, but no item passes, so not even the later "Add to end" is applied.
    QVariantMap damaged = step(u"Filter"_s, {{u"active"_s, true}, {u"anyOrAll"_s, 5}});
    EXPECT_EQ(run(u"preview"_s, {damaged, addEnd}), "IMG_1.jpg -> IMG_1.jpg\n"
                                                    "Trips/IMG_3.JPG -> IMG_3.JPG\n"
                                                    "img_2.txt -> img_2.txt\n"
                                                    "notes.png -> notes.png\n"
                                                    "notes.txt -> notes.txt\n");
    EXPECT_TRUE(last.err.contains(u"\"anyOrAll\" is missing or not a text"_s)) << last.err.toStdString();
}

TEST_F(ProcessingStepsCommandTest, TheFilterTellsFilesFromFolders)
{
    tree.file(u"root/a.txt"_s);
    tree.folder(u"root/Album"_s);
    tree.file(u"root/Album/b.txt"_s);
    const QVariantMap addFront = step(u"Add to front"_s, {{u"string"_s, u"New "_s}});
    // "--process both" makes folders items too, so the folder "Album" gets a line of its own.
    const QStringList both{u"--subfolders"_s, u"--process"_s, u"both"_s};
    // Contains with the default empty text matches every name, so only the kind decides. With
    // "Folders" only "Album" gets the prefix, and the file inside it is printed unchanged.
    EXPECT_EQ(run(u"preview"_s,
                  {filter({condition(u"FileName"_s, u"Contains"_s)}, u"Any"_s, u"Folders"_s), addFront},
                  both),
              "Album -> New Album\n"
              "Album/b.txt -> b.txt\n"
              "a.txt -> a.txt\n");
    // With "Files" the same condition lets both files through and leaves the folder as it is.
    EXPECT_EQ(run(u"preview"_s,
                  {filter({condition(u"FileName"_s, u"Contains"_s)}, u"All"_s, u"Files"_s), addFront}, both),
              "Album -> Album\n"
              "Album/b.txt -> New b.txt\n"
              "a.txt -> New a.txt\n");
}

TEST_F(ProcessingStepsCommandTest, RenameMovesOnlyFilteredFilesWithTheirSideCars)
{
    for (const char* name : {"IMG_1.JPG", "IMG_1.CR2", "DSC_2.jpg", "DSC_2.cr2", "IMG_3.nef"})
        tree.file(u"root/"_s + QString::fromLatin1(name));
    // The pairing lists are written with a leading dot, spaces and an empty entry. The result
    // still pairs "IMG_1.JPG" with "IMG_1.CR2".
    const QVariantMap options = step(u"Advanced Options"_s, {{u"pairingActive"_s, true},
                                                             {u"pairingIncomingPairs"_s, u".JPG, jpeg"_s},
                                                             {u"pairingOutgoingPairs"_s, u"CR2,, nef"_s}});
    // The Advanced Options step comes first and the filter second. "IMG_3.nef" passes the filter
    // by its name, yet it is not renamed.
    const QVariantList steps{options, filter({condition(u"FileName"_s, u"StartsWith"_s, u"IMG"_s)}),
                             step(u"Add to front"_s, {{u"string"_s, u"2024 "_s}})};
    (void)run(u"rename"_s, steps);
    // The side-car follows its master; one without a master keeps its name.
    EXPECT_EQ(onDisk(), (QStringList{u"2024 IMG_1.CR2"_s, u"2024 IMG_1.JPG"_s, u"DSC_2.cr2"_s, u"DSC_2.jpg"_s,
                                     u"IMG_3.nef"_s}));
}

TEST_F(ProcessingStepsCommandTest, ClashesAreNumberedAsTheStepSays)
{
    // The second arguments 30, 10 and 20 decide the numbering order below. Removing the numbers
    // gives all three files the name "same.txt".
    tree.file(u"root/same1.txt"_s, 30);
    tree.file(u"root/same22.txt"_s, 10);
    tree.file(u"root/same333.txt"_s, 20);
    const QVariantMap same = step(u"Remove numbers"_s);
    QVariantMap numbering{{u"customConflictResolutionActive"_s, true},
                          {u"customConflictResolutionScheme"_s, qint64(7)},
                          {u"customConflictResolutionFirstNameUnchanged"_s, qint64(0)},
                          {u"customConflictResolutionFirstSortOrder"_s, qint64(6)}};
    // Sort order 6 numbers upward by those values: same22 (10) gets 1, same333 (20) gets 2, and
    // same1 (30) gets 3. With FirstNameUnchanged 0, no file keeps the plain name.
    EXPECT_EQ(run(u"preview"_s, {step(u"Advanced Options"_s, numbering), same}),
              "same1.txt -> same3.txt\n"
              "same22.txt -> same1.txt\n"
              "same333.txt -> same2.txt\n");

    numbering.insert(u"customConflictResolutionFirstSortOrder"_s, qint64(7));
    numbering.insert(u"customConflictResolutionFirstNameUnchanged"_s, qint64(1));
    // Sort order 7 reverses the order. same1 (30) comes first and, with FirstNameUnchanged 1,
    // keeps "same.txt"; same333 (20) gets 1 and same22 (10) gets 2.
    EXPECT_EQ(run(u"preview"_s, {step(u"Advanced Options"_s, numbering), same}),
              "same1.txt -> same.txt\n"
              "same22.txt -> same2.txt\n"
              "same333.txt -> same1.txt\n");

    // An inactive step leaves the numbering to the global settings.
    numbering.insert(u"active"_s, false);
    // The baseline run has no Advanced Options step at all.
    const std::string global = run(u"preview"_s, {same});
    EXPECT_EQ(run(u"preview"_s, {step(u"Advanced Options"_s, numbering), same}), global);

    // A second step of the kind, or one further down, is reported; the first one counts.
    numbering.insert(u"active"_s, true);
    // The reference result, with the active step in first place.
    const std::string numbered = run(u"preview"_s, {step(u"Advanced Options"_s, numbering), same});
    // Here the options step is second and an empty one third. The exit code is 1, yet the output
    // matches the reference, so step 2 still sets the numbering and step 3 is ignored.
    EXPECT_EQ(run(u"preview"_s, {same, step(u"Advanced Options"_s, numbering), step(u"Advanced Options"_s)},
                  {u"--subfolders"_s, u"--process"_s, u"files"_s}, 1),
              numbered);
    EXPECT_TRUE(last.err.contains(u"rather than the first"_s)) << last.err.toStdString();
    EXPECT_TRUE(last.err.contains(u"step 3 is a further"_s)) << last.err.toStdString();
}

} // namespace
