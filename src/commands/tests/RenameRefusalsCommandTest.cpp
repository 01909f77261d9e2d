// What the preview promises and what the rename does with names it must refuse, clashing names and
// paired side-car files, through the built program on temporary trees.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/FuseFatVolume.h"
#include "support/TempTree.h"
#include "support/UnwritableFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// Fixture that writes an action list into its own temporary home folder, runs the built program
// there through runCommand, and reads back from the program's output which paths it refused and
// which it renamed. tree holds the files that each test renames.
class RenameRefusalsCommandTest : public ::testing::Test {
protected:
    // Both the preview and the rename receive the same steps and paths. Only the rename gets
    // --yes, placed in front of --actions. inChild is passed on to runCommand unchanged.
    CommandRun run(const QString& command, const QVariantList& steps, const QStringList& paths,
                   const std::function<void()>& inChild = {})
    {
        const QString list = m_home.filePath(u"actions.plist"_s);
        // This uses EXPECT_TRUE because ASSERT_* only works in functions that return void. If the
        // write fails, the failure is reported and the run still goes ahead.
        EXPECT_TRUE(plist::writeFile(list, actionList(steps)).ok());
        QStringList arguments{u"--actions"_s, list};
        if (command == u"rename"_s)
            arguments.prepend(u"--yes"_s);
        // Every call overwrites the same actions.plist, so one run never sees the steps of an
        // earlier run.
        return runCommand(m_home.path(), command, arguments + paths, {}, {}, inChild);
    }

    // Gives the program's folders to the user, who then runs it (as root, another user can be).
    void giveHomeTo(uid_t user)
    {
        // An empty QString makes filePath name the home folder itself. So the home folder and its
        // four subfolders are each created if missing and then handed over.
        for (const QString& folder : {QString(), u"data"_s, u"config"_s, u"cache"_s, u"runtime"_s}) {
            const QString path = m_home.filePath(folder);
            ASSERT_TRUE(QDir().mkpath(path));
            // The group id is taken to be the same number as the user id, for example 65534 for
            // both or 0 for both. An ASSERT failure here returns only from this helper, not from
            // the test that called it.
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, gid_t(user)), 0);
        }
    }

    // "Rename from list" with one "old name<tab>new name" line per pair.
    QVariantMap fromList(const QString& pairs)
    {
        // Truncate matters: each case's pairs replace those of the previous case, even when the
        // previous list was longer.
        const QString file = m_home.filePath(u"pairs.txt"_s);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text goes out as UTF-8. It reaches disk by the time out is destroyed at return,
        // which is before the program reads the file.
        out.write(pairs.toUtf8());
        return step(u"Rename from list"_s, {{u"listFilePath"_s, file}});
    }

    // The names in a folder, sorted.
    static QStringList namesIn(const QString& folder)
    {
        // Hidden and System are included so that dot names such as ".c" and broken symbolic links
        // are counted too. Sorting makes before/after comparisons independent of directory order.
        QStringList found =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        found.sort();
        return found;
    }

    // The paths the preview says will not be renamed.
    static QSet<QString> refusedByPreview(const CommandRun& preview)
    {
        // A refusal line ends in a parenthesised path. For example "... will not be renamed:
        // reason (/t/case1/a.txt)" captures "/t/case1/a.txt". The pattern is static, so it is
        // compiled only once.
        static const QRegularExpression refusal(u"will not be renamed: .* \\((.*)\\)$"_s);
        QSet<QString> paths;
        // The split keeps empty parts, but those never match the pattern.
        for (const QString& line : preview.err.split(u'\n')) {
            if (const auto match = refusal.match(line); match.hasMatch())
                paths.insert(match.captured(1));
        }
        return paths;
    }

    // The paths the rename renamed.
    static QSet<QString> renamedBy(const CommandRun& rename)
    {
        QSet<QString> paths;
        // Each output line counts as a renamed path up to its first tab. A line with no tab gives
        // indexOf -1, and left(-1) then returns the whole line.
        for (const QString& line : rename.out.split(u'\n', Qt::SkipEmptyParts))
            paths.insert(line.left(line.indexOf(u'\t')));
        return paths;
    }

    // Shared by every test. Each case makes its own subfolder so that earlier cases' leftovers do
    // not disturb later checks.
    TempTree tree;

private:
    // Kept apart from tree so that actions.plist and pairs.txt never show up among the files being
    // renamed or in namesIn of a case folder.
    QTemporaryDir m_home;
};

// The cases the preview once promised and the rename then refused: chains whose last holder stays,
// rings with a member that cannot move, and names held by the item's own hard link.
TEST_F(RenameRefusalsCommandTest, PreviewAndRenameAgreeOnChainsRingsAndLinks)
{
    // HardLinkOfA is a second name for the case's a.txt, so it must be created after a.txt. Link
    // is a symbolic link to target.dat in the same folder.
    enum Kind { File, Link, HardLinkOfA };
    // items are the paths given to the program; around only occupy names in the folder. refused
    // holds the names, relative to the case folder, that must be refused. In the list,
    // "a.txt<tab>b" asks for b.txt, since the extension is kept (as "b.txt<tab>c" giving c.txt
    // shows in the normalisation test). Example: for a→b, b→c, c→.c the name ".c" is refused, so
    // c.txt stays. b.txt then cannot take c.txt, and a.txt cannot take b.txt, so all three are
    // refused.
    const struct {
        const char* name;
        std::vector<std::pair<const char16_t*, Kind>> items;  // in the list
        std::vector<std::pair<const char16_t*, Kind>> around; // in the folder, not in the list
        const char16_t* pairs;
        std::vector<const char16_t*> refused;
    } cases[] = {
        {"chain whose last holder gets a refused name",
         {{u"a.txt", File}, {u"b.txt", File}, {u"c.txt", File}},
         {},
         u"a.txt\tb\nb.txt\tc\nc.txt\t.c\n",
         {u"a.txt", u"b.txt", u"c.txt"}},
        {"chain whose last holder is a symbolic link",
         {{u"a.txt", File}, {u"b.txt", File}, {u"c.txt", Link}},
         {},
         u"a.txt\tb\nb.txt\tc\nc.txt\td\n",
         {u"a.txt", u"b.txt", u"c.txt"}},
        {"chain that ends at a file outside the list",
         {{u"a.txt", File}, {u"b.txt", File}},
         {{u"c.txt", File}},
         u"a.txt\tb\nb.txt\tc\n",
         {u"a.txt", u"b.txt"}},
        {"chain that ends at a free name",
         {{u"a.txt", File}, {u"b.txt", File}},
         {},
         u"a.txt\tb\nb.txt\tc\n",
         {}},
        {"ring with a symbolic link",
         {{u"a.txt", File}, {u"b.txt", File}, {u"c.txt", Link}},
         {},
         u"a.txt\tb\nb.txt\tc\nc.txt\ta\n",
         {u"a.txt", u"b.txt", u"c.txt"}},
        {"ring of three",
         {{u"a.txt", File}, {u"b.txt", File}, {u"c.txt", File}},
         {},
         u"a.txt\tb\nb.txt\tc\nc.txt\ta\n",
         {}},
        {"swap with a refused partner",
         {{u"a.txt", File}, {u"b.txt", File}},
         {},
         u"a.txt\tb\nb.txt\t.b\n",
         {u"a.txt", u"b.txt"}},
        {"the name of the item's own hard link",
         {{u"a.txt", File}},
         {{u"h.txt", HardLinkOfA}},
         u"a.txt\th\n",
         {u"a.txt"}},
        {"a hard link in the list that gives its name up",
         {{u"a.txt", File}, {u"h.txt", HardLinkOfA}},
         {},
         u"a.txt\th\nh.txt\tz\n",
         {}},
    };
    // number gives each case its own folder: case1, case2 and so on.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tree.folder(u"case"_s + QString::number(++number));
        // target.dat is made in every case so that each Link points at an existing file. It is
        // never put in the list. tree takes paths relative to its root, hence relativeFilePath.
        tree.fileWithContents(QDir(tree.root()).relativeFilePath(folder) + u"/target.dat"_s, "target");
        QStringList paths;
        QSet<QString> expected;
        // Two passes: first the items, then around. This order ensures a.txt exists before an
        // around hard link to it is made. Within items, a.txt is also listed before its hard link.
        for (const bool inList : {true, false}) {
            for (const auto& [name, kind] : inList ? c.items : c.around) {
                const QString path = folder + u'/' + QString::fromUtf16(name);
                if (kind == File)
                    tree.fileWithContents(QDir(tree.root()).relativeFilePath(path), "file");
                else if (kind == Link)
                    ASSERT_EQ(::symlink("target.dat", QFile::encodeName(path).constData()), 0);
                else
                    ASSERT_EQ(::link(QFile::encodeName(folder + u"/a.txt"_s).constData(),
                                     QFile::encodeName(path).constData()),
                              0);
                if (inList)
                    paths.append(path);
            }
        }
        for (const char16_t* name : c.refused)
            expected.insert(folder + u'/' + QString::fromUtf16(name));
        // Only compared when every listed item is refused.
        const QStringList before = namesIn(folder);

        const QVariantList steps{fromList(QString::fromUtf16(c.pairs))};
        const CommandRun preview = run(u"preview"_s, steps, paths);
        // The exit code is 1 exactly when the case expects at least one refusal, for both preview
        // and rename.
        EXPECT_EQ(preview.exitCode, expected.isEmpty() ? 0 : 1) << preview.err.toStdString();
        EXPECT_EQ(refusedByPreview(preview), expected) << preview.err.toStdString();

        const CommandRun rename = run(u"rename"_s, steps, paths);
        EXPECT_EQ(rename.exitCode, expected.isEmpty() ? 0 : 1) << rename.err.toStdString();
        const QSet<QString> renamed = renamedBy(rename);
        // The renamed paths must be exactly the listed paths minus the refused ones. For the
        // free-name chain that is all of them; for a fully refused ring it is none.
        EXPECT_EQ(renamed, QSet<QString>(paths.cbegin(), paths.cend()) - expected)
            << rename.err.toStdString();
        // When all items are refused the folder must list the same names as before. No
        // intermediate name left by a chain or ring may remain.
        if (expected.size() == qsizetype(c.items.size())) {
            EXPECT_EQ(namesIn(folder), before) << "nothing moved";
        }
    }
}

// Empty names, names that are only an extension and names emptied by a step are refused one by one,
// never turned into "a", "b", "c" by the clash numbering.
TEST_F(RenameRefusalsCommandTest, RefusedNewNamesTakeNoPartInClashNumbering)
{
    // Each case lists files in one folder, and every one of them is expected to be refused.
    const struct {
        const char* name;
        QVariantMap step;
        std::vector<const char16_t*> files;
    } cases[] = {
        {"empty name",
         step(u"Completely rename"_s, {{u"newName"_s, u""_s}, {u"fragmentSelection"_s, qint64(0)}}),
         {u"a.txt", u"b.txt", u"c.txt"}},
        {"only the extension left",
         step(u"Completely rename"_s, {{u"newName"_s, u""_s}, {u"fragmentSelection"_s, qint64(1)}}),
         {u"a.txt", u"b.txt", u"c.txt"}},
        {"vowels removed", step(u"Remove vowels"_s), {u"AEIOU.txt", u"EIOUY.txt"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tree.folder(u"case"_s + QString::number(++number));
        QStringList paths;
        for (const char16_t* name : c.files)
            paths.append(
                tree.file(QDir(tree.root()).relativeFilePath(folder) + u'/' + QString::fromUtf16(name)));
        const QStringList before = namesIn(folder);

        const CommandRun preview = run(u"preview"_s, {c.step}, paths);
        // Exit code 1, because every listed file is refused.
        EXPECT_EQ(preview.exitCode, 1);
        EXPECT_EQ(refusedByPreview(preview), QSet<QString>(paths.cbegin(), paths.cend()))
            << preview.err.toStdString();
        // Each output line is the old path, a tab, then the new name. A refused name that had been
        // given a clash distinguisher would show as "a" or "b", alone or with an extension.
        for (const QString& line : preview.out.split(u'\n', Qt::SkipEmptyParts)) {
            const QString newName = line.mid(line.indexOf(u'\t') + 1);
            EXPECT_FALSE(newName == u"a" || newName == u"b" || newName.startsWith(u"a.") ||
                         newName.startsWith(u"b."))
                << "no distinguisher for a refused name: " << line.toStdString();
        }
        const CommandRun rename = run(u"rename"_s, {c.step}, paths);
        EXPECT_EQ(rename.exitCode, 1);
        // The rename fails as a whole for these cases and leaves every name in the folder as it
        // was.
        EXPECT_EQ(namesIn(folder), before);
    }
}

// A line break or a tab from any step never reaches a name on disk.
TEST_F(RenameRefusalsCommandTest, ControlCharactersInNewNamesAreRefused)
{
    // told is both the trace label and the text that both error outputs must contain. It names the
    // character, for example "a tab (U+0009)".
    const struct {
        const char16_t* text;
        const char16_t* told;
    } cases[] = {
        {u"Trip\nDay", u"a line break (U+000A)"},
        {u"\tx", u"a tab (U+0009)"},
        {u"x\u007F", u"U+007F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.told).toStdString());
        // The same root-level a.txt serves every case. The final check requires that after each
        // case the root holds only that name.
        const QString file = tree.file(u"a.txt"_s);
        const QVariantList steps{step(u"Add to end"_s, {{u"string"_s, QString::fromUtf16(c.text)}})};
        const CommandRun preview = run(u"preview"_s, steps, {file});
        EXPECT_EQ(preview.exitCode, 1);
        EXPECT_TRUE(preview.err.contains(QString::fromUtf16(c.told))) << preview.err.toStdString();
        const CommandRun rename = run(u"rename"_s, steps, {file});
        EXPECT_EQ(rename.exitCode, 1);
        EXPECT_TRUE(rename.err.contains(QString::fromUtf16(c.told))) << rename.err.toStdString();
        // This also shows that neither run left any other file in the tree's root.
        EXPECT_EQ(namesIn(tree.root()), QStringList{u"a.txt"_s});
    }
}

// Å in NFC and in NFD are two names on a file system that keeps bytes: a step that leaves them alone
// does not number them as a clash.
TEST_F(RenameRefusalsCommandTest, NamesInOtherNormalisationsAreNotAClash)
{
    // composed is the single code point U+00C5. decomposed is "A" followed by the combining ring
    // U+030A. They look alike but differ in code units and in bytes on disk.
    const QString composed = u"\u00C5.txt"_s;
    const QString decomposed = u"A\u030A.txt"_s;
    const QStringList paths{tree.file(composed), tree.file(decomposed), tree.file(u"b.txt"_s)};
    // Only b.txt is in the pairs. The two Å files are passed to the program too, but no step
    // changes them.
    const QVariantList steps{fromList(u"b.txt\tc\n"_s)};
    const CommandRun preview = run(u"preview"_s, steps, paths);
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains(tree.path(u"b.txt"_s) + u"\tc.txt\n")) << preview.out.toStdString();
    // Every other preview line must show a name that equals composed after NFC. For the decomposed
    // file this rules out an added "a" or "b" distinguisher, whichever form the output uses.
    for (const QString& line : preview.out.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(tree.path(u"b.txt"_s))) {
            EXPECT_EQ(line.mid(line.indexOf(u'\t') + 1).normalized(QString::NormalizationForm_C), composed)
                << "left as it is: " << line.toStdString();
        }
    }

    const CommandRun rename = run(u"rename"_s, steps, paths);
    EXPECT_EQ(rename.exitCode, 0) << rename.err.toStdString();
    EXPECT_EQ(renamedBy(rename), QSet<QString>{tree.path(u"b.txt"_s)});
    // After the rename both Å files stand side by side, next to the new c.txt.
    QStringList expected{composed, decomposed, u"c.txt"_s};
    expected.sort();
    EXPECT_EQ(namesIn(tree.root()), expected);
}

// Turns pairing on with jpg and jpeg as masters and the given extensions as side-cars. The lists
// are lowercase while the files use JPG, CR2 and NEF. The expected results depend on those
// matching.
QVariantMap pairing(const QString& sideCars)
{
    return step(u"Advanced Options"_s, {{u"pairingActive"_s, true},
                                        {u"pairingIncomingPairs"_s, u"jpg, jpeg"_s},
                                        {u"pairingOutgoingPairs"_s, sideCars}});
}

// The base names on disk, by extension: "Holidaya.JPG" counts under "JPG" as "Holidaya".
QMap<QString, QStringList> basesByExtension(const QStringList& names)
{
    // Keys are extensions and values are base names. Example: "Holidaya.JPG" has its last dot at
    // 8, giving key "JPG" and base "Holidaya".
    QMap<QString, QStringList> bases;
    for (const QString& name : names) {
        // A name without a dot gives -1. Then mid(0) puts the whole name in as the key, and
        // left(-1) also gives the whole name as the base.
        const qsizetype dot = name.lastIndexOf(u'.');
        bases[name.mid(dot + 1)].append(name.left(dot));
    }
    // Each list is sorted so that the QMap comparison does not depend on the order of the
    // directory listing.
    for (QStringList& list : bases)
        list.sort();
    return bases;
}

// Every side-car keeps its master's new name and distinguisher; a file that only shares the side-cars'
// name is numbered after them.
TEST_F(RenameRefusalsCommandTest, SideCarsKeepTheirMastersDistinguishers)
{
    // The new name is Holiday. The expected results show that each file keeps its extension.
    const QVariantMap holiday =
        step(u"Completely rename"_s, {{u"newName"_s, u"Holiday"_s}, {u"fragmentSelection"_s, qint64(1)}});
    // First case: IMG_1 and IMG_2 become Holidaya and Holidayb, and each CR2 follows its JPG.
    // Holiday.CR2 has no master and so becomes Holidayc. Second case: nine files give three bases
    // under each of the three extensions.
    const struct {
        const char* name;
        std::vector<const char16_t*> files;
        const char16_t* sideCars;
        QMap<QString, QStringList> expected;
    } cases[] = {
        {"the photographer's folder",
         {u"IMG_1.JPG", u"IMG_1.CR2", u"IMG_2.JPG", u"IMG_2.CR2", u"Holiday.CR2"},
         u"cr2, cr3, nef",
         {{u"JPG"_s, {u"Holidaya"_s, u"Holidayb"_s}},
          {u"CR2"_s, {u"Holidaya"_s, u"Holidayb"_s, u"Holidayc"_s}}}},
        {"three masters with two side-cars each",
         {u"A.jpg", u"A.CR2", u"A.NEF", u"B.jpg", u"B.CR2", u"B.NEF", u"C.jpg", u"C.CR2", u"C.NEF"},
         u"cr2, nef",
         {{u"jpg"_s, {u"Holidaya"_s, u"Holidayb"_s, u"Holidayc"_s}},
          {u"CR2"_s, {u"Holidaya"_s, u"Holidayb"_s, u"Holidayc"_s}},
          {u"NEF"_s, {u"Holidaya"_s, u"Holidayb"_s, u"Holidayc"_s}}}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString relative = u"case"_s + QString::number(++number);
        const QString folder = tree.folder(relative);
        QStringList paths;
        for (const char16_t* name : c.files)
            paths.append(tree.fileWithContents(relative + u'/' + QString::fromUtf16(name),
                                               QString::fromUtf16(name).toUtf8()));
        // The pairing step comes first, before the renaming step.
        const QVariantList steps{pairing(QString::fromUtf16(c.sideCars)), holiday};

        const CommandRun rename = run(u"rename"_s, steps, paths);
        EXPECT_EQ(rename.exitCode, 0) << rename.err.toStdString();
        const QStringList names = namesIn(folder);
        EXPECT_EQ(basesByExtension(names), c.expected) << names.join(u", "_s).toStdString();
        // Each pair still belongs together: the side-car with its master's base name holds the
        // master's own side-car.
        for (const QString& name : names) {
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString was = QString::fromUtf8(file.readAll());
            const QString base = name.left(name.lastIndexOf(u'.'));
            // A file that was Holiday.CR2 has no master. Its renamed partners would share nothing
            // with it, so it is skipped.
            if (was.startsWith(u"Holiday"))
                continue;
            for (const QString& partner : names) {
                // Example: Holidaya.JPG and Holidaya.CR2 share the base Holidaya. Their contents,
                // IMG_1.JPG and IMG_1.CR2, must also share a base, namely IMG_1.
                if (partner != name && partner.left(partner.lastIndexOf(u'.')) == base) {
                    QFile other(folder + u'/' + partner);
                    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
                    const QString otherWas = QString::fromUtf8(other.readAll());
                    EXPECT_EQ(otherWas.left(otherWas.lastIndexOf(u'.')), was.left(was.lastIndexOf(u'.')))
                        << name.toStdString() << " and " << partner.toStdString();
                }
            }
        }
    }
}

// A FAT image mounted through FUSE: a name with ":" (a "/" as the user types it) would be lost by the
// driver, so it is refused before any move, with the reason.
TEST_F(RenameRefusalsCommandTest, NamesAFatVolumeRefusesAreRefusedBeforeAnyMove)
{
    // Needs root. mkfs.vfat is looked for only in /usr/sbin and /sbin, since findExecutable with
    // paths searches just those paths.
    if (::geteuid() != 0 || !QFile::exists(u"/dev/fuse"_s) ||
        QStandardPaths::findExecutable(u"fusefat"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"mkfs.vfat"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty())
        GTEST_SKIP() << "needs root, /dev/fuse, fusefat and mkfs.vfat to mount a FAT image";
    const QString image = tree.path(u"fat.img"_s);
    const QString mount = tree.folder(u"mnt"_s);
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Extending with resize zero-fills the file, giving an 8 MiB (8 << 20 bytes) image for
        // mkfs.vfat to format.
        ASSERT_TRUE(file.resize(8 << 20));
    }
    // Merged channels keep the tool's output out of the test log. The result is the exit code, or
    // -1 when the process did not exit normally, such as after a crash. The wait is capped at 30
    // seconds.
    const auto quietly = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(30000);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    ASSERT_EQ(quietly(QStandardPaths::findExecutable(u"mkfs.vfat"_s, {u"/usr/sbin"_s, u"/sbin"_s}), {image}),
              0);
    // fusefat answers 1 even when it mounted: the mount table tells.
    (void)quietly(u"fusefat"_s, {u"-o"_s, u"rw+"_s, image, mount});
    QFile mounts(u"/proc/self/mountinfo"_s);
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    // A substring test against the mount table. If the mount point is absent, the whole test is
    // skipped, not failed.
    if (!mounts.readAll().contains(QFile::encodeName(mount)))
        GTEST_SKIP() << "fusefat could not mount the image here";
    // From here on, every way out of the test, including a failed ASSERT, runs umount on the mount
    // point.
    struct Unmount {
        QString path;
        ~Unmount()
        {
            QProcess process;
            process.start(u"umount"_s, {path});
            process.waitForFinished(30000);
        }
    } unmount{mount};

    // The characters are told as they are in the name on disk; an emoji is beyond the driver's
    // character set, which would lose the file too.
    const struct {
        const char16_t* text;
        const char16_t* told;
    } cases[] = {
        {u":x", u"holds \u201C:\u201D, which this volume (fuse.fusefat) does not accept"},
        {u"/x", u"holds \u201C:\u201D, which this volume (fuse.fusefat) does not accept"},
        {u"?", u"holds \u201C?\u201D, which this volume (fuse.fusefat) does not accept"},
        {u"<b>", u"holds \u201C<\u201D, \u201C>\u201D, which this volume (fuse.fusefat) does not accept"},
        {u"\U0001F600", u"holds \u201C\U0001F600\u201D, which the character set of this volume (fuse.fusefat) "
                        u"cannot store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const QString told = QString::fromUtf16(c.told);
        // a.txt is rewritten with "kept" for each case. That works because the previous case had
        // to leave a.txt under its old name.
        const QString file = mount + u"/a.txt"_s;
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("kept");
        }
        const QVariantList steps{step(u"Add to end"_s, {{u"string"_s, QString::fromUtf16(c.text)}})};
        const CommandRun preview = run(u"preview"_s, steps, {file});
        EXPECT_EQ(preview.exitCode, 1);
        EXPECT_EQ(refusedByPreview(preview), QSet<QString>{file}) << preview.err.toStdString();
        EXPECT_TRUE(preview.err.contains(told)) << preview.err.toStdString();
        // The string holds two backslash characters. The message must not show them, so the
        // characters appear as text rather than as escapes.
        EXPECT_FALSE(preview.err.contains(u"\\\\"_s)) << "the list of characters is text";
        const CommandRun rename = run(u"rename"_s, steps, {file});
        EXPECT_EQ(rename.exitCode, 1);
        EXPECT_TRUE(rename.err.contains(told)) << rename.err.toStdString();
        // The refusal comes before any move, so both the name and the contents are unchanged.
        EXPECT_EQ(namesIn(mount), QStringList{u"a.txt"_s});
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "kept");
    }
}

// A folder the FUSE driver will not rename (it answers EPERM) is told so, with the volume named: the
// user may write there, so the access text would mislead.
TEST_F(RenameRefusalsCommandTest, AFolderTheFatDriverWillNotRenameNamesTheVolume)
{
    FuseFatVolume fat;
    // When the volume cannot be mounted, the test is skipped with the helper's own reason.
    if (!fat.isMounted())
        GTEST_SKIP() << fat.skipReason().toStdString();
    ASSERT_TRUE(QDir().mkpath(fat.path(u"folder"_s)));
    {
        QFile inside(fat.path(u"folder/inside.txt"_s));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    const QVariantList steps{step(u"Add to end"_s, {{u"string"_s, u"-x"_s}})};
    const QString refused = u"The volume (fuse.fusefat) refused to rename the folder"_s;
    // The preview foresees it; a file beside the folder is still promised.
    const QString beside = fat.path(u"beside.txt"_s);
    {
        QFile file(beside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // beside.txt is listed with the folder to show that the preview still promises the file while
    // it refuses the folder.
    const CommandRun preview = run(u"preview"_s, steps, {fat.path(u"folder"_s), beside});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_EQ(refusedByPreview(preview), QSet<QString>{fat.path(u"folder"_s)}) << preview.err.toStdString();
    EXPECT_TRUE(preview.err.contains(refused)) << preview.err.toStdString();
    // Removed before the rename, so the rename is given only the folder. The volume root must then
    // list "folder" alone.
    ASSERT_TRUE(QFile::remove(beside));
    const CommandRun rename = run(u"rename"_s, steps, {fat.path(u"folder"_s)});
    EXPECT_EQ(rename.exitCode, 1);
    EXPECT_TRUE(rename.err.contains(refused)) << rename.err.toStdString();
    // The user may write on this volume, so the generic access-privileges text must not appear.
    EXPECT_FALSE(rename.err.contains(u"sufficient access privileges"_s)) << rename.err.toStdString();
    EXPECT_EQ(namesIn(fat.root()), QStringList{u"folder"_s});
    // The folder's contents are untouched as well as its name.
    EXPECT_EQ(namesIn(fat.path(u"folder"_s)), QStringList{u"inside.txt"_s});
}

// In a sticky folder (mode 1777, as /tmp) only the owner of an item or of the folder may rename it, or a
// user who may override owners (CAP_FOWNER, which root has): the preview refuses what the system will
// refuse, in the rename's own words, and promises the rest, which the rename then does.
TEST_F(RenameRefusalsCommandTest, PreviewAndRenameAgreeOnStickyFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user and run the program as that user";
    // 65534 is used as both user id and group id.
    constexpr uid_t kNobody = 65534;
    const QString noAccess = u"You may not have sufficient access privileges to rename the file"_s;
    // Run in the child before the program starts.
    const std::function<void()> asNobody = [] {
        // Order matters: setgroups and setgid must happen while still root, because after setuid
        // the process can no longer change its groups. Exit code 125 cannot be mistaken for the
        // expected 0 or 1.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(125);
    };
    const std::function<void()> asRootWithoutFowner = [] {
        // The bounding set limits what exec grants. The program started afterwards therefore runs
        // as root but without CAP_FOWNER.
        if (::prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0) != 0)
            ::_exit(125);
    };
    // Traced: nobody cannot rename root's file in root's sticky folder. Nobody can rename its own
    // file, or any file in a folder it owns. Root can rename nobody's file only while it still
    // holds CAP_FOWNER.
    const struct {
        const char* label;
        uid_t folderOwner;
        uid_t fileOwner;
        uid_t runner;
        std::function<void()> runAs; // none: root as it is
        bool refused;
    } cases[] = {
        {"another user's file", 0, 0, kNobody, asNobody, true},
        {"the user's own file", 0, kNobody, kNobody, asNobody, false},
        {"another user's file in the user's own folder", kNobody, 0, kNobody, asNobody, false},
        {"root", kNobody, kNobody, 0, {}, false},
        {"root without CAP_FOWNER", kNobody, kNobody, 0, asRootWithoutFowner, true},
    };
    // Opens the tree's root so that nobody can pass through it into the sticky folders.
    ASSERT_EQ(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
    const QVariantList steps{step(u"Add to end"_s, {{u"string"_s, u"-x"_s}})};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString folder = tree.folder(u"sticky"_s + QString::number(index++));
        // section(-1) keeps the last component, for example "sticky0". This relies on the folder
        // lying directly under the tree's root.
        const QString file = tree.file(folder.section(u'/', -1) + u"/a.txt"_s);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderOwner, gid_t(c.folderOwner)), 0);
        // 01777 sets the sticky bit plus read, write and search for everyone. Only the sticky rule
        // can stop nobody.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.fileOwner, gid_t(c.fileOwner)), 0);
        // The file is writable only by its owner. The verdict still rests on the folder and the
        // sticky rule, not on this mode.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        // Both runs start with the home folders owned by the user who runs the program in that
        // case.
        giveHomeTo(c.runner);
        const CommandRun preview = run(u"preview"_s, steps, {file}, c.runAs);
        giveHomeTo(c.runner);
        const CommandRun rename = run(u"rename"_s, steps, {file}, c.runAs);
        if (c.refused) {
            EXPECT_EQ(preview.exitCode, 1) << preview.err.toStdString();
            EXPECT_EQ(refusedByPreview(preview), QSet<QString>{file}) << preview.err.toStdString();
            EXPECT_TRUE(preview.err.contains(noAccess)) << preview.err.toStdString();
            EXPECT_EQ(rename.exitCode, 1) << rename.err.toStdString();
            EXPECT_TRUE(rename.err.contains(noAccess)) << rename.err.toStdString();
            EXPECT_EQ(namesIn(folder), QStringList{u"a.txt"_s});
        } else {
            EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
            EXPECT_TRUE(refusedByPreview(preview).isEmpty()) << preview.err.toStdString();
            EXPECT_EQ(rename.exitCode, 0) << rename.err.toStdString();
            // "-x" is added before the extension, so a.txt becomes a-x.txt.
            EXPECT_EQ(namesIn(folder), QStringList{u"a-x.txt"_s}) << rename.err.toStdString();
        }
    }
    // Hands the home folders back to root once the cases are done.
    giveHomeTo(0);
}

// Nothing in a folder this user cannot write, or on a read-only volume, can be renamed: the preview
// refuses it with the rename's own reason, and the rename moves nothing.
TEST_F(RenameRefusalsCommandTest, PreviewAndRenameAgreeOnFoldersThatCannotBeWritten)
{
    const QString noAccess = u"You may not have sufficient access privileges to rename the file"_s;
    const QString readOnly = u"The volume is read-only, so nothing on it can be renamed."_s;
    // Shared by both set-ups; only the folder and the expected reason differ. The listed file is
    // always a.txt inside that folder.
    const auto check = [&](const QString& folder, const QString& reason) {
        const QString file = folder + u"/a.txt"_s;
        const QVariantList steps{step(u"Add to end"_s, {{u"string"_s, u"-x"_s}})};
        const CommandRun preview = run(u"preview"_s, steps, {file});
        EXPECT_EQ(preview.exitCode, 1) << preview.err.toStdString();
        EXPECT_EQ(refusedByPreview(preview), QSet<QString>{file}) << preview.err.toStdString();
        EXPECT_TRUE(preview.err.contains(reason)) << preview.err.toStdString();
        const CommandRun rename = run(u"rename"_s, steps, {file});
        EXPECT_EQ(rename.exitCode, 1);
        EXPECT_TRUE(rename.err.contains(reason)) << rename.err.toStdString();
        EXPECT_EQ(namesIn(folder), QStringList{u"a.txt"_s});
    };
    // Counts the set-ups that could actually be made. The test is skipped only when neither could.
    int checked = 0;
    {
        const QString folder = tree.folder(u"locked"_s);
        tree.file(u"locked/a.txt"_s);
        const UnwritableFolder locked(folder);
        SCOPED_TRACE(locked.how());
        // If the helper cannot make the folder unwritable for this user, this check is left out.
        if (locked.isUnwritable()) {
            check(folder, noAccess);
            ++checked;
        }
    }
    {
        SCOPED_TRACE("a read-only FAT volume");
        FuseFatVolume fat;
        if (fat.isMounted()) {
            // a.txt must be created while the volume is still writable, before it is remounted
            // read-only.
            QFile file(fat.path(u"a.txt"_s));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            if (fat.remountReadOnly()) {
                // The volume's root serves as the folder, so a.txt there is the only item checked.
                check(fat.root(), readOnly);
                ++checked;
            }
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "this user may write every folder, and no read-only volume could be mounted";
}

} // namespace
