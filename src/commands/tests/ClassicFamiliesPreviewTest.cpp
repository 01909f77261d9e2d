// One action of each classic family, run through the preview command on a small tree of its own.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// One action run alone: its parameters become a one-step action list, and names drives both the
// files made and the lines expected.
struct FamilyCase {
    const char* label;
    QString action;
    QVariantMap parameters;
    // The files to make (paths under the previewed folder, as on disk) and the new names printed for
    // them; a name equal to the file's own stays unchanged.
    std::vector<std::pair<QString, QString>> names;
    // When not empty, written to a list file whose path is given as "listFilePath".
    QByteArray listFile = {};
};

// Every case gets a fresh tree and home folder, so no case sees another's files or settings.
TEST(ClassicFamiliesPreviewTest, EachFamilyGivesTheNamesItsRulesDescribe)
{
    // Worked examples: in the first case 9 plus 1 gives 10, padded to 0010, while 0042 becomes
    // 0043; in the replace case, a appears in both row 0 and row 2, and row 0 wins, so 4 never
    // shows and MY-BANANA loses its dash; in the list case the quoted, upper-case and space-padded
    // entries still match, and img_0003.jpg, which has no row, stays as it is.
    const FamilyCase cases[] = {
        {"the last number block, padded and counted up",
         u"Change numbers"_s,
         {{u"padding"_s, qint64(4)}, {u"operand"_s, qint64(1)}},
         {{u"IMG_0042.jpg"_s, u"IMG_0043.jpg"_s},
          {u"scan7_page9.tif"_s, u"scan7_page0010.tif"_s},
          {u"clip.mp4"_s, u"clip.mp4"_s}}},
        {"the first occurrence moves to the front, found without regard to case",
         u"Move text to front"_s,
         {{u"text"_s, u"holiday"_s}},
         {{u"IMG_1234 holiday.jpg"_s, u"holidayIMG_1234 .jpg"_s},
          {u"IMG_5 HOLIDAY.jpg"_s, u"HOLIDAYIMG_5 .jpg"_s},
          {u"beach.jpg"_s, u"beach.jpg"_s}}},
        {"the two innermost folders at the end, a colon of a folder name kept",
         u"Add path components to end"_s,
         {{u"levels"_s, qint64(1)}, {u"pathSeparator"_s, u"+"_s}},
         {{u"Photos/Trip/img.jpg"_s, u"img_Photos+Trip.jpg"_s},
          {u"Photos/x:y/pic.png"_s, u"pic_Photos+x:y.png"_s}}},
        {"the whole name cut to eight and three characters",
         u"Truncate to DOS"_s,
         {{u"fragmentSelection"_s, qint64(0)}},
         {{u"verylongname.jpeg"_s, u"verylong.jpe"_s},
          {u"noextensionatall"_s, u"noextens"_s},
          {u"a.b.c"_s, u"a.b.c"_s}}},
        {"names Windows refuses are mended with the filler",
         u"Convert to NTFS"_s,
         {},
         {{u"aux"_s, u"aux_"_s},
          {u"a:b?c.txt"_s, u"a_b_c.txt"_s},
          {u"name."_s, u"name_"_s},
          {u"ok.txt"_s, u"ok.txt"_s}}},
        {"the first matching row of characters wins; an empty replacement deletes",
         u"Replace characters"_s,
         {{u"replaceCharacters0"_s, u"aeiou"_s},
          {u"with0"_s, u"_"_s},
          {u"replaceCharacters1"_s, u"-"_s},
          {u"with1"_s, u""_s},
          {u"replaceCharacters2"_s, u"a"_s},
          {u"with2"_s, u"4"_s}},
         {{u"banana.txt"_s, u"b_n_n_.txt"_s},
          {u"MY-BANANA.txt"_s, u"MYB_N_N_.txt"_s},
          {u"xyz.txt"_s, u"xyz.txt"_s}}},
        {"only the last occurrence is removed",
         u"Remove text"_s,
         {{u"searchTerm"_s, u"-"_s}, {u"replacementMode"_s, qint64(7)}},
         {{u"a-b-c.txt"_s, u"a-bc.txt"_s}, {u"x-y.txt"_s, u"xy.txt"_s}, {u"plain.txt"_s, u"plain.txt"_s}}},
        {"pairs of a list file, quoted, with CR LF line ends, matched without regard to case",
         u"Rename from list"_s,
         {},
         {{u"img_0001.jpg"_s, u"Beach day.jpg"_s},
          {u"img_0002.jpg"_s, u"Sunset.jpg"_s},
          {u"a:b.jpg"_s, u"Colon.jpg"_s},
          {u"img_0003.jpg"_s, u"img_0003.jpg"_s}},
         "\"IMG_0001.JPG\"\tBeach day\r\nimg_0002.jpg\t  \"Sunset\"\r\na:b.jpg\tColon\r\n"},
        {"text goes in front of the last occurrence",
         u"Insert in front of text"_s,
         {{u"text"_s, u"-final"_s}, {u"searchTerm"_s, u"_"_s}, {u"mode"_s, qint64(6)}},
         {{u"IMG_2024_05.jpg"_s, u"IMG_2024-final_05.jpg"_s}, {u"nodash.jpg"_s, u"nodash.jpg"_s}}},
    };

    // All cases share one test, so the trace names the action and label of a failing case.
    for (const FamilyCase& family : cases) {
        SCOPED_TRACE(family.action.toStdString() + ": " + family.label);
        TempTree tree;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());

        const QString root = tree.folder(u"root"_s);
        QStringList expected;
        // Every listed file is made, including the ones expected unchanged, so a step that wrongly
        // renames them shows up; each expected line has the printed form path -> new name.
        for (const auto& [path, newName] : family.names) {
            tree.file(u"root/"_s + path);
            expected.append(path + u" -> " + newName);
        }
        QVariantMap parameters = family.parameters;
        // The list file is written beside root, not in it, so it is never itself among the
        // previewed files.
        if (!family.listFile.isEmpty())
            parameters.insert(u"listFilePath"_s, tree.fileWithContents(u"names.txt"_s, family.listFile));
        const QString list = tree.path(u"actions.plist"_s);
        // Without the action list the run would test nothing, so the case stops here if writing it
        // fails.
        ASSERT_TRUE(plist::writeFile(list, actionList({step(family.action, parameters)})).ok());

        // --subfolders lets the cases with paths such as Photos/Trip/img.jpg reach files below
        // root.
        const CommandRun run =
            runCommand(home.path(), u"preview"_s,
                       {u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(printedNames(root, run.out).toStdString(), sortedLines(expected).toStdString());
    }
}

// A number of an older step that no integer holds (a damaged preset) is warned about as the newer
// steps' damaged values are: the step leaves names unchanged and the run fails. So is a text where a
// step wants a number, which once counted as 0 without a word, in the older steps, the date steps and
// the lexical case conversion.
TEST(ClassicFamiliesPreviewTest, DamagedNumbersAreWarnedAboutAndRenameNothing)
{
    // shown is the text the warning must quote for the value; null leaves the value's wording
    // unchecked, as for the oversized and non-finite doubles.
    const struct {
        const char* action;
        const char* key;
        QVariant value;
        const char* shown;
    } cases[] = {
        {"Add number to start", "startValue", 3.66e169, nullptr},
        {"Add number to start", "stepValue", std::nan(""), nullptr},
        {"Add number to start", "padding", 1e300, nullptr},
        {"Add number to start", "startValue", -std::numeric_limits<double>::infinity(), nullptr},
        {"Add number to start", "startValue", u"five"_s, "five"},
        {"Insert at position", "position", QString(), ""},
        {"Change numbers", "operand", u"one"_s, "one"},
        {"Change numbers", "operand", std::numeric_limits<double>::infinity(), nullptr},
        {"Add date at position", "position", u"third"_s, "third"},
        {"Add date to end", "advanced.timeZoneAdjustmentNumber", u"two\nhours"_s, "two?hours"},
        {"LexicalCaseConversion", "nounsMode", u"upper"_s, "upper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.key);
        TempTree tree;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString root = tree.folder(u"root"_s);
        // A single file, whose line at the end must show it unchanged.
        tree.file(u"root/a1.txt"_s);
        const QString list = tree.path(u"actions.plist"_s);
        const QString action = QString::fromLatin1(c.action);
        ASSERT_TRUE(plist::writeFile(list, actionList({step(action, {{QString::fromLatin1(c.key), c.value},
                                                                     {u"active"_s, true}})}))
                        .ok());
        const CommandRun run = runCommand(home.path(), u"preview"_s,
                                          {u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
        // The run fails with status 1 even though the names are still printed.
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // Matched as a part of standard error; e.g. operand one of Change numbers must give:
        // warning: step 1 ("Change numbers"): The parameter "operand" = one cannot be used; the
        // step leaves names unchanged.
        QString warning = u"warning: step 1 (\""_s + action + u"\"): The parameter \""_s +
                          QString::fromLatin1(c.key) + u"\" = "_s;
        // The line break of two\nhours is expected as a question mark, two?hours; without shown,
        // only the text up to = must appear.
        if (c.shown)
            warning += QString::fromUtf8(c.shown) + u" cannot be used; the step leaves names unchanged."_s;
        EXPECT_TRUE(run.err.contains(warning)) << run.err.toStdString();
        EXPECT_EQ(printedNames(root, run.out).toStdString(), "a1.txt -> a1.txt");
    }
}

} // namespace
