// Each newer action of the first batch, and one list of several, run through the preview command on a
// small tree of its own; the range actions are given presets with the older actions' key names.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

struct ListCase {
    const char* label;
    QVariantList steps;
    // The files to make under the previewed folder and the new names printed for them.
    std::vector<std::pair<QString, QString>> names;
};

TEST(ModernActionsPreviewTest, EachActionAndAListOfThemRenameTheTree)
{
    // An older preset of the remove action: positions 0 to 4 of the name before its extension.
    const QVariantMap oldRemovePreset{{u"fromMode"_s, qint64(0)},          {u"fromPosition"_s, qint64(0)},
                                      {u"toMode"_s, qint64(0)},            {u"toPositionNumber"_s, qint64(4)},
                                      {u"fragmentSelection"_s, qint64(1)}, {u"active"_s, true}};
    const QVariantMap oldMovePreset{{u"fromMode"_s, qint64(0)},          {u"fromPosition"_s, qint64(0)},
                                    {u"toMode"_s, qint64(0)},            {u"toPositionNumber"_s, qint64(4)},
                                    {u"moveToPositionNumber"_s, qint64(0)}, {u"moveToWhichEnd"_s, qint64(1)},
                                    {u"fragmentSelection"_s, qint64(1)}};
    const ListCase cases[] = {
        {"emoji go, a number sign stays",
         {step(u"Remove emoji"_s)},
         {{u"party \U0001F389.txt"_s, u"party .txt"_s}, {u"plain #1.txt"_s, u"plain #1.txt"_s}}},
        {"leading spaces before the extension",
         {step(u"StripLeadingSpaces"_s, {{u"active"_s, true}})},
         {{u"  lead.txt"_s, u"lead.txt"_s}, {u"none.txt"_s, u"none.txt"_s}}},
        {"percent escapes, a separator stays encoded",
         {step(u"DecodePercentEncoding"_s, {{u"active"_s, true}})},
         {{u"hello%20world.txt"_s, u"hello world.txt"_s}, {u"a%2Fb.txt"_s, u"a%2Fb.txt"_s}}},
        {"a new name keeping the extension",
         {step(u"Completely rename"_s, {{u"newName"_s, u"Invoice"_s}, {u"fragmentSelection"_s, qint64(1)}})},
         {{u"scan.pdf"_s, u"Invoice.pdf"_s}}},
        {"trailing spaces of the whole name",
         {step(u"Remove trailing spaces"_s)},
         {{u"trail  "_s, u"trail"_s}, {u"kept.txt"_s, u"kept.txt"_s}}},
        {"vowels, accented letters stay",
         {step(u"Remove vowels"_s)},
         {{u"Ayla.txt"_s, u"l.txt"_s}, {u"caf\u00e9.txt"_s, u"cf\u00e9.txt"_s}}},
        {"an older remove preset",
         {step(u"Remove anywhere"_s, oldRemovePreset)},
         {{u"IMG_1234.jpg"_s, u"1234.jpg"_s}, {u"\U0001F600\U0001F601abcd.jpg"_s, u"cd.jpg"_s}}},
        {"an older move preset: to the end of the name",
         {step(u"Move range anywhere"_s, oldMovePreset)},
         {{u"IMG_1234.jpg"_s, u"1234IMG_.jpg"_s}}},
        {"several steps in a row",
         {step(u"Remove emoji"_s), step(u"StripLeadingSpaces"_s, {{u"active"_s, true}}),
          step(u"Remove anywhere"_s, oldRemovePreset), step(u"Remove vowels"_s, {{u"fragmentSelection"_s, qint64(1)}})},
         {{u" \U0001F4F7 IMG_beach.jpg"_s, u"bch.jpg"_s}}},
    };

    for (const ListCase& list : cases) {
        SCOPED_TRACE(list.label);
        TempTree tree;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString root = tree.folder(u"root"_s);
        QStringList expected;
        for (const auto& [path, newName] : list.names) {
            tree.file(u"root/"_s + path);
            expected.append(path + u" -> " + newName);
        }
        const QString actions = tree.path(u"actions.plist"_s);
        ASSERT_TRUE(plist::writeFile(actions, actionList(list.steps)).ok());

        const CommandRun run =
            runCommand(home.path(), u"preview"_s,
                       {u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, actions, root});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(printedNames(root, run.out).toStdString(), sortedLines(expected).toStdString());
    }
}

// Runs the command over a folder holding one file, with the given steps; a rename answers yes.
CommandRun runOnOneFile(const QString& command, const QVariantList& steps)
{
    TempTree tree;
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    const QString root = tree.folder(u"root"_s);
    tree.file(u"root/draft.txt"_s);
    const QString actions = tree.path(u"actions.plist"_s);
    EXPECT_TRUE(plist::writeFile(actions, actionList(steps)).ok());
    QStringList arguments{u"--process"_s, u"files"_s, u"--subfolders"_s, u"--actions"_s, actions, root};
    if (command == u"rename"_s)
        arguments.prepend(u"--yes"_s);
    return runCommand(home.path(), command, arguments);
}

// A damaged parameter of a newer step is reported as the older steps' problems are: a warning that
// names the step, and a failed run.
TEST(ModernActionsPreviewTest, DamagedParametersAreWarnedAbout)
{
    const struct {
        const char* action;
        const char* key;
        qint64 value;
    } cases[] = {
        {"Make uppercase", "mode", 7},
        {"Replace text", "replacementMode", 13},
    };
    for (const auto& c : cases) {
        for (const QString& command : {u"preview"_s, u"rename"_s}) {
            SCOPED_TRACE(std::string(c.action) + " " + command.toStdString());
            const QVariantMap parameters{{QString::fromLatin1(c.key), c.value}};
            const CommandRun run = runOnOneFile(
                command, {step(u"Remove vowels"_s), step(QString::fromLatin1(c.action), parameters)});
            EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
            const QString warning = u"warning: step 2 (\""_s + QString::fromLatin1(c.action) + u"\"): "_s;
            EXPECT_TRUE(run.err.contains(warning)) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(u"\""_s + QString::fromLatin1(c.key) + u"\" = "_s +
                                         QString::number(c.value)))
                << run.err.toStdString();
        }
    }
}

// Standard error holds what the user must read: the trace lines of every run wait for their logging
// categories.
TEST(ModernActionsPreviewTest, ARunWritesNoTraceLines)
{
    const QVariantMap replace{{u"searchTerm"_s, u"draft"_s}, {u"replacementTerm"_s, u"final"_s}};
    for (const QString& command : {u"preview"_s, u"rename"_s}) {
        SCOPED_TRACE(command.toStdString());
        const CommandRun run = runOnOneFile(command, {step(u"Replace text"_s, replace)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const char* trace : {"setParameterList", "shooting date priority order", "pipeline"})
            EXPECT_FALSE(run.err.contains(QString::fromLatin1(trace))) << run.err.toStdString();
    }
}

} // namespace
