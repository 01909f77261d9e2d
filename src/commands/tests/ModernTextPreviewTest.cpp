// The newer regular-expression, title-case and replace-text actions in one list, run through the
// preview command on a small tree.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// The printed items as "name -> new name", sorted, for the items under `root`.
QString printedNames(const QString& root, const QString& out)
{
    // Lines without a tab, and the line of `root` itself (which has no "/" right after the root
    // path), are left out, so only items under the root are compared.
    QStringList lines;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0 || !line.startsWith(root + u'/'))
            continue;
        // The root path and its slash are cut off, e.g. "<root>/notes.txt\tNotes.txt" becomes
        // "notes.txt -> Notes.txt".
        lines.append(line.left(tab).mid(root.size() + 1) + u" -> " + line.mid(tab + 1));
    }
    lines.sort();
    return lines.join(u'\n');
}

// Three steps applied in list order, each to the name before its extension: "beach day_2021"
// becomes "2021_beach day" by the swap, then "2021_Beach Day" by title case, then "2021_Beach
// Night", so the replace step matched "Day" against the term "day".
TEST(ModernTextPreviewTest, RegularExpressionTitleCaseAndReplaceTextInOneList)
{
    TempTree tree;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = tree.folder(u"root"_s);
    // notes.txt has no underscore, so only the title-case step changes it.
    for (const QString& name : {u"beach day_2021.jpg"_s, u"notes.txt"_s, u"sunset_day one.png"_s})
        tree.file(u"root/"_s + name);

    const QString list = tree.path(u"actions.plist"_s);
    ASSERT_TRUE(
        plist::writeFile(list, actionList({
                                   step(u"Reg Ex Substitution"_s, {{u"searchPattern"_s, u"(.*)_(.*)"_s},
                                                                   {u"replacementTerm"_s, u"$2_$1"_s},
                                                                   {u"useLegacyLibrary"_s, false},
                                                                   {u"active"_s, true},
                                                                   {u"fragmentSelection"_s, qint64(1)}}),
                                   step(u"Make propercase"_s, {{u"matchingMode"_s, qint64(1)},
                                                               {u"active"_s, true},
                                                               {u"fragmentSelection"_s, qint64(1)}}),
                                   step(u"Replace text"_s, {{u"searchTerm"_s, u"day"_s},
                                                            {u"replacementTerm"_s, u"Night"_s},
                                                            {u"active"_s, true},
                                                            {u"fragmentSelection"_s, qint64(1)}}),
                               }))
            .ok());

    const CommandRun run =
        runCommand(home.path(), u"preview"_s,
                   {u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(printedNames(root, run.out).toStdString(),
              QStringList({u"beach day_2021.jpg -> 2021_Beach Night.jpg"_s, u"notes.txt -> Notes.txt"_s,
                           u"sunset_day one.png -> Night One_Sunset.png"_s})
                  .join(u'\n')
                  .toStdString());
}

// A pattern that backtracks too long fails for that one name, which keeps its name, while the
// other files are still renamed.
TEST(ModernTextPreviewTest, ASlowPatternFailsItsNameAndTheRunGoesOn)
{
    TempTree tree;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = tree.folder(u"root"_s);
    // Forty "a"s and then "!": `(a+)+$` can never match the end after the run of "a"s, and the
    // nested quantifier tries every way of splitting that run before giving up.
    const QString slow = QString(40, u'a') + u"!.txt"_s;
    tree.file(u"root/"_s + slow);
    tree.file(u"root/baa.txt"_s);

    const QString list = tree.path(u"actions.plist"_s);
    ASSERT_TRUE(plist::writeFile(
                    list, actionList({step(u"Reg Ex Replacement"_s, {{u"searchPattern"_s, u"(a+)+$"_s},
                                                                     {u"replacementTerm"_s, u"x"_s},
                                                                     {u"active"_s, true},
                                                                     {u"fragmentSelection"_s, qint64(1)}})}))
                    .ok());
    const CommandRun run =
        runCommand(home.path(), u"preview"_s,
                   {u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
    // The slow name is printed unchanged; in "baa" the pattern matches the trailing "aa" quickly,
    // giving "bx".
    EXPECT_EQ(printedNames(root, run.out).toStdString(),
              QString(slow + u" -> "_s + slow + u"\nbaa.txt -> bx.txt"_s).toStdString());
    // The message is accepted on either stream.
    EXPECT_TRUE(run.out.contains(u"took too long"_s) || run.err.contains(u"took too long"_s))
        << run.out.toStdString() << run.err.toStdString();
}

} // namespace
