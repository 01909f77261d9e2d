// The droplet launcher: what it holds, how it is written, saved and read, and what it refuses.
#include "droplets/DropletFile.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;
using namespace corvantis::app;
using namespace Qt::StringLiterals;

namespace {

// Builds the smallest composite action that validation accepts: one step with a name and a
// parameter dictionary, and the current index 0. Tests pass another action name, such as "Remove",
// to get settings that differ from the fixture's.
QVariantMap flatList(const QString& actionName = u"Add to end"_s)
{
    const QVariantMap step{{u"action name"_s, actionName},
                           {u"action parameter list"_s, QVariantMap{{u"string"_s, u"_x"_s}}}};
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}};
}

// An absolute host path: the launcher only names it in its Exec line, so the written tests pass
// whether or not it exists, while a relative path is refused.
const QString kHost = u"/usr/bin/corvantis"_s;

class DropletFileTest : public ::testing::Test {
protected:
    // Every test writes only inside this temporary folder, which goes away with the fixture.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Answers an empty array when the file cannot be opened, so a missing file makes a comparison
    // fail rather than stop the test.
    QByteArray contents(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Truncates first, so the bytes replace the whole file; a failed open records a fatal failure
    // and returns from this helper only.
    void writeBytes(const QString& file, const QByteArray& bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Fresh settings for every test, made by the code under test: the flat action plus global
    // settings holding an integer and a boolean.
    QVariantMap settings = DropletFile::createDropletPropertyList(
        flatList(), {{u"silentDroplet"_s, qint64(1)}, {u"lockedDroplet"_s, false}}, kHost);
    QTemporaryDir dir;
};

TEST_F(DropletFileTest, SettingsHoldExactlyTheTwoDictionariesAndTheirKeys)
{
    // QVariantMap keeps its keys sorted, so comparing whole key lists proves there are exactly
    // these keys and no others.
    EXPECT_EQ(settings.keys(), (QStringList{u"Droplet Settings"_s, u"Host Application Settings"_s}));
    const QVariantMap droplet = settings.value(u"Droplet Settings"_s).toMap();
    EXPECT_EQ(droplet.keys(),
              (QStringList{u"default location"_s, u"location key"_s, u"temporary settings key"_s}));
    // The two keys that name user defaults are fixed strings, compared as written; the temporary
    // settings key equals kHandOverDefaultsKey.
    EXPECT_EQ(droplet.value(u"location key"_s), u"net.quorvel.cvts12"_s);
    EXPECT_EQ(droplet.value(u"temporary settings key"_s), u"droplet settings"_s);
    const QVariantMap host = settings.value(u"Host Application Settings"_s).toMap();
    EXPECT_EQ(host.keys(), (QStringList{u"composite action"_s, u"global settings"_s}));
    // The action goes in unchanged, as the flat parameter list that was passed.
    EXPECT_EQ(host.value(u"composite action"_s).toMap(), flatList());
}

TEST_F(DropletFileTest, WrittenLauncherRunsTheHostAndGivesBackItsSettings)
{
    // A ".desktop" path is kept as it is, so the answered path equals the one asked for.
    auto written = DropletFile::writeDroplet(settings, path(u"My Droplet.desktop"_s), kHost);
    ASSERT_TRUE(written.ok()) << written.error().describe().toStdString();
    EXPECT_EQ(written.value(), path(u"My Droplet.desktop"_s));
    // Qt's permission flags are hex nibbles: 0x0777 keeps the user, group and other nibbles and
    // drops the owner one; 0x0755 is user read, write, execute (0x0700), group read and execute
    // (0x0050), other read and execute (0x0005).
    EXPECT_EQ(QFile::permissions(written.value()) & 0x0777, QFileDevice::Permissions(0x0755))
        << "mode 0755 in Qt's owner/group/other bits";
    const QByteArray text = contents(written.value());
    // The launcher's own path is written out: GLib expands "%k" to nothing.
    EXPECT_TRUE(text.contains(
        QByteArray("\nExec=\"/usr/bin/corvantis\" --droplet \"" + written.value().toUtf8() + "\" -- %F\n")))
        << text.toStdString();
    // The Name line is the file name without its ".desktop" suffix.
    EXPECT_TRUE(text.contains("\nName=My Droplet\n"));
    auto read = DropletFile::readDroplet(written.value());
    ASSERT_TRUE(read.ok()) << read.error().describe().toStdString();
    // Reading decodes the Base64 property list back into a dictionary equal to the one written,
    // integer and boolean values included.
    EXPECT_EQ(read.value(), settings);
}

TEST_F(DropletFileTest, ChosenNamesAllBecomeOneLauncher)
{
    const QString folder = dir.path();
    // A bare name, a bundle name, the launcher suffix and an unknown extension all lose any
    // extension and gain ".desktop": "Drop.foo" becomes "Drop.desktop".
    for (const QString& chosen : {u"Drop"_s, u"Drop.app"_s, u"Drop.desktop"_s, u"Drop.foo"_s}) {
        SCOPED_TRACE(chosen.toStdString());
        EXPECT_EQ(DropletFile::dropletPathForChosenPath(folder + u'/' + chosen), folder + u"/Drop.desktop"_s);
    }
    // A copied droplet folder ("X.app") is migrated to the launcher beside it.
    auto written = DropletFile::writeDroplet(settings, path(u"Old.app"_s), kHost);
    ASSERT_TRUE(written.ok());
    // writeDroplet maps the bundle path itself, so it answers the launcher beside it, not the path
    // passed in.
    EXPECT_EQ(written.value(), path(u"Old.desktop"_s));
}

TEST_F(DropletFileTest, ReplacesADropletButNothingElse)
{
    const QString target = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, target, kHost).ok());
    QVariantMap other = DropletFile::createDropletPropertyList(flatList(u"Remove"_s), {}, kHost);
    // Writing over an existing droplet replaces it whole: the settings read back are the second
    // ones.
    ASSERT_TRUE(DropletFile::writeDroplet(other, target, kHost).ok());
    EXPECT_EQ(DropletFile::readDroplet(target).value(), other);

    const QString unrelated = path(u"Notes.desktop"_s);
    // A launcher without the settings key is no droplet, so writeDroplet must refuse it and leave
    // its bytes as they were.
    writeBytes(unrelated, "[Desktop Entry]\nType=Application\nExec=editor\n");
    EXPECT_FALSE(DropletFile::writeDroplet(settings, unrelated, kHost).ok());
    EXPECT_EQ(contents(unrelated), "[Desktop Entry]\nType=Application\nExec=editor\n");
}

TEST_F(DropletFileTest, RefusesNamesAndHostPathsThatWouldBreakTheLauncher)
{
    // A newline in the file name would end the Name line and start a line of its own in the
    // launcher, here a second Exec key.
    EXPECT_FALSE(DropletFile::writeDroplet(settings, path(u"Two\nExec=rm -rf ~.desktop"_s), kHost).ok());
    // A relative host path is refused as well.
    EXPECT_FALSE(DropletFile::writeDroplet(settings, path(u"Drop.desktop"_s), u"relative/corvantis"_s).ok());
    // Neither refused write leaves any file behind, not even one built aside.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Characters the Exec line reserves are escaped, not interpreted.
    EXPECT_EQ(DropletFile::quotedExecArgument(u"/opt/a b/$x`y`\"%\\"_s),
              u"\"/opt/a b/\\$x\\`y\\`\\\"%%\\\\\""_s);
    // A leading blank, a backslash and a tab each survive escaping and unescaping unchanged.
    for (const QString& value : {u" lead"_s, u"back\\slash"_s, u"tab\there"_s})
        EXPECT_EQ(DropletFile::unescapedValue(DropletFile::escapedValue(value)), value);
}

TEST_F(DropletFileTest, SavingKeepsTheOtherLinesAndTheModeBits)
{
    const QString target = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, target, kHost).ok());
    // What a desktop or the user added to the launcher stays.
    writeBytes(target, contents(target) + "X-Trusted=yes\n");
    // Owner and user read, write and execute only: group and other lose their bits, so this mode
    // differs from the 0755 written, and a save that reset it would show.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                  QFileDevice::WriteUser | QFileDevice::ExeUser));
    const QFileDevice::Permissions before = QFile::permissions(target);

    const QVariantMap edited = DropletFile::createDropletPropertyList(flatList(u"Remove"_s), {}, kHost);
    // Saving replaces only the settings; the line added above and the mode set above must come
    // through.
    ASSERT_TRUE(DropletFile::saveDropletSettings(edited, target).ok());
    EXPECT_EQ(DropletFile::readDroplet(target).value(), edited);
    EXPECT_TRUE(contents(target).endsWith("X-Trusted=yes\n"));
    EXPECT_EQ(QFile::permissions(target), before);

    // Damaged settings are never saved over a good droplet.
    EXPECT_FALSE(DropletFile::saveDropletSettings({{u"Host Application Settings"_s, 1}}, target).ok());
    // Host Application Settings as the integer 1 fails validation, so the droplet still reads back
    // the edited settings.
    EXPECT_EQ(DropletFile::readDroplet(target).value(), edited);
}

TEST_F(DropletFileTest, AFailedWriteLeavesTheDropletAsItWas)
{
    // The longest name a folder allows: replacing it still works.
    const QString target = path(QString(255 - 8, u'd') + u".desktop"_s);
    // The name is 247 "d" characters and the 8 of ".desktop", 255 in all; writing and saving a
    // droplet under it must both succeed.
    ASSERT_TRUE(DropletFile::writeDroplet(settings, target, kHost).ok());
    ASSERT_TRUE(DropletFile::saveDropletSettings(settings, target).ok());
    const QByteArray before = contents(target);
    // A full volume: neither a save nor a new droplet leaves an empty launcher or says it succeeded.
    setWriteFunctionForTesting([](int, const void*, size_t) -> ssize_t {
        // Every write through the hook now fails as on a full volume: -1 with errno ENOSPC.
        errno = ENOSPC;
        return -1;
    });
    const auto saved = DropletFile::saveDropletSettings(
        DropletFile::createDropletPropertyList(flatList(u"Remove"_s), {}, kHost), target);
    // A new droplet must fail too, and leave no file of its own.
    const auto written = DropletFile::writeDroplet(settings, path(u"New.desktop"_s), kHost);
    // The hook is reset before any assertion, since a fatal assertion returns at once and would
    // leave writes failing for the tests after it.
    setWriteFunctionForTesting(nullptr);
    ASSERT_FALSE(saved.ok());
    // The error names the cause that ENOSPC reports.
    EXPECT_TRUE(saved.error().message.contains(u"the volume is full"_s))
        << saved.error().message.toStdString();
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(contents(target), before);
    // Only the first droplet is left: no New.desktop and no half-written file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
}

TEST_F(DropletFileTest, RefusesDamagedDroplets)
{
    // The launcher form of a value: an XML property list, then Base64, the encoding the settings
    // key holds.
    const auto encoded = [](const QVariant& value) { return plist::toXml(value).value().toBase64(); };
    // A composite action whose step list is empty.
    QVariantMap noSteps = settings;
    noSteps.insert(
        u"Host Application Settings"_s,
        QVariantMap{{u"composite action"_s, QVariantMap{{u"composite actions array"_s, QVariantList{}}}}});
    QVariantMap malformedStep = settings;
    // A step list holding a string where a step dictionary belongs.
    malformedStep.insert(u"Host Application Settings"_s,
                         QVariantMap{{u"composite action"_s, QVariantMap{{u"composite actions array"_s,
                                                                          QVariantList{u"not a step"_s}}}}});
    QVariantMap badGlobals = settings;
    // Global settings as a string where a dictionary is expected.
    badGlobals.insert(u"Host Application Settings"_s,
                      QVariantMap{{u"composite action"_s, flatList()}, {u"global settings"_s, u"all"_s}});
    QVariantMap climbing = settings;
    // A default location with ".." steps in it.
    climbing.insert(u"Droplet Settings"_s, QVariantMap{{u"default location"_s, u"/usr/../../etc/x"_s}});
    QVariantMap keyAsPath = settings;
    // A defaults key written as a relative path.
    keyAsPath.insert(u"Droplet Settings"_s, QVariantMap{{u"temporary settings key"_s, u"../x"_s}});

    // Each case is the only line after the group header; the first has no settings key at all, and
    // "not Base64" uses characters Base64 never holds.
    const struct {
        const char* what;
        QByteArray line;
    } cases[] = {
        {"no settings", ""},
        {"not Base64", "X-Corvantis-Droplet-Settings=%%%\n"},
        {"not a property list", "X-Corvantis-Droplet-Settings=" + QByteArray("hello").toBase64() + "\n"},
        {"not a dictionary", "X-Corvantis-Droplet-Settings=" + encoded(QVariantList{1}) + "\n"},
        {"no action list", "X-Corvantis-Droplet-Settings=" +
                               encoded(QVariantMap{{u"Droplet Settings"_s, QVariantMap{}}}) + "\n"},
        {"no steps", "X-Corvantis-Droplet-Settings=" + encoded(noSteps) + "\n"},
        {"a malformed step", "X-Corvantis-Droplet-Settings=" + encoded(malformedStep) + "\n"},
        {"global settings of another kind", "X-Corvantis-Droplet-Settings=" + encoded(badGlobals) + "\n"},
        {"a path that climbs", "X-Corvantis-Droplet-Settings=" + encoded(climbing) + "\n"},
        {"a defaults key that is a path", "X-Corvantis-Droplet-Settings=" + encoded(keyAsPath) + "\n"},
    };
    const QString target = path(u"Bad.desktop"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewriting the same file each time, so no case leans on the one before it.
        writeBytes(target, "[Desktop Entry]\nType=Application\n" + c.line);
        const auto read = DropletFile::readDroplet(target);
        EXPECT_FALSE(read.ok());
        // A refusal must also carry a message, so the user learns why.
        EXPECT_FALSE(read.ok() || read.error().message.isEmpty());
        // handOver goes through the same reading, so it refuses every case as well.
        EXPECT_FALSE(DropletFile::handOver(target, {u"/tmp/a"_s}).ok());
    }
    // The settings key outside the desktop-entry group does not count.
    writeBytes(target, "[Other]\nX-Corvantis-Droplet-Settings=" + encoded(settings) + "\n");
    // The key sits under another group header, so the Desktop Entry group holds no settings.
    EXPECT_FALSE(DropletFile::readDroplet(target).ok());
}

TEST_F(DropletFileTest, ReadsACopiedDropletFolderAndSavesItInItsOwnForm)
{
    // A folder in the earlier form: the settings live as a property list file under
    // Contents/Resources.
    const QString bundle = path(u"Old.app"_s);
    ASSERT_TRUE(QDir().mkpath(bundle + u"/Contents/Resources"_s));
    ASSERT_TRUE(plist::writeFile(bundle + u"/Contents/Resources/Settings.plist"_s, settings).ok());
    EXPECT_EQ(DropletFile::readDroplet(bundle).value(), settings);
    const QVariantMap edited = DropletFile::createDropletPropertyList(flatList(u"Remove"_s), {}, kHost);
    // Saving keeps the folder's form: its plist file holds the edited settings afterwards.
    ASSERT_TRUE(DropletFile::saveDropletSettings(edited, bundle).ok());
    EXPECT_EQ(plist::readFile(bundle + u"/Contents/Resources/Settings.plist"_s).value().toMap(), edited);
}

TEST_F(DropletFileTest, HandOverNamesTheDropletItselfAndDecidesTheMode)
{
    const QString target = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, target, kHost).ok());
    auto withFiles = DropletFile::handOver(target, {u"/tmp/a"_s, u"/tmp/b"_s});
    ASSERT_TRUE(withFiles.ok());
    // The droplet's own path goes in, never a path read from its contents.
    EXPECT_EQ(withFiles.value().value(u"settings plist path"_s), target);
    EXPECT_EQ(withFiles.value().value(u"file list"_s).toStringList(),
              (QStringList{u"/tmp/a"_s, u"/tmp/b"_s}));
    EXPECT_EQ(withFiles.value().value(u"composite action"_s).toMap(), flatList());
    // Dropped files make mode 1: rename and quit.
    EXPECT_EQ(DropletFile::operationModeForHandOver(withFiles.value()), 1);

    // Without global settings the hand-over holds none, so the stored ones stay.
    const QString bare = path(u"Bare.desktop"_s);
    QVariantMap noGlobals = settings;
    // Host settings with only the composite action, no global settings key.
    noGlobals.insert(u"Host Application Settings"_s, QVariantMap{{u"composite action"_s, flatList()}});
    ASSERT_TRUE(DropletFile::writeDroplet(noGlobals, bare, kHost).ok());
    // An empty file list stands for a start without dropped files.
    auto editing = DropletFile::handOver(bare, {});
    ASSERT_TRUE(editing.ok());
    EXPECT_FALSE(editing.value().contains(u"global settings"_s));
    EXPECT_TRUE(editing.value().value(u"file list"_s).toStringList().isEmpty());
    EXPECT_EQ(DropletFile::operationModeForHandOver(editing.value()), 2) << "an empty file list edits";
}

TEST_F(DropletFileTest, AHandOverInTheDefaultsIsReadOnceAndMustNameADroplet)
{
    // Defaults kept in a file inside the temporary folder, so the user's own defaults stay
    // untouched.
    UserDefaults defaults(path(u"defaults.plist"_s));
    const QString target = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, target, kHost).ok());
    // A plain file, to check that naming it as the settings path is refused and changes nothing.
    const QString notes = path(u"notes.txt"_s);
    writeBytes(notes, "keep me");

    // The climbing path resolves to the droplet, yet its ".." is refused all the same; the folder
    // "x" need not even exist.
    const struct {
        const char* what;
        QVariant settingsPath;
        bool accepted;
    } cases[] = {
        {"the droplet", target, true},
        {"a path that climbs", QString(dir.path() + u"/x/../Drop.desktop"_s), false},
        {"a relative path", u"Drop.desktop"_s, false},
        {"a file that is no droplet", notes, false},
        {"no path at all", QVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap given{{u"composite action"_s, flatList()}, {u"file list"_s, QVariantList{u"/tmp/a"_s}}};
        if (c.settingsPath.isValid())
            given.insert(u"settings plist path"_s, c.settingsPath);
        // Each case stores a fresh entry, so one case's removal cannot decide the next.
        defaults.setObject(u"droplet settings"_s, given);
        const auto taken = DropletFile::takeHandOverFromDefaults(defaults);
        EXPECT_EQ(taken.ok(), c.accepted);
        // The entry is removed even when it is refused, so a bad hand-over is not read twice.
        EXPECT_FALSE(defaults.hasObject(u"droplet settings"_s));
        if (taken) {
            EXPECT_EQ(taken.value().value(u"file list"_s).toStringList(), QStringList{u"/tmp/a"_s});
        }
    }
    // The refused entry naming notes.txt left that file as it was.
    EXPECT_EQ(contents(notes), "keep me");
}

TEST_F(DropletFileTest, AddToOpenWithCopiesTheLauncherIntoTheApplicationsFolder)
{
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Points the applications folder into the temporary folder, so the copy lands under
    // data/applications.
    qputenv("XDG_DATA_HOME", path(u"data"_s).toUtf8());
    const QString target = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, target, kHost).ok());
    const auto copied = DropletFile::addToOpenWith(target);
    // Restored before any assertion, since a failed ASSERT returns at once; a variable that was
    // unset is unset again, not set empty.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
    ASSERT_TRUE(copied.ok()) << copied.error().describe().toStdString();
    // The copy keeps the launcher's file name; its Exec line then names the copy after --droplet,
    // and nothing else differs.
    EXPECT_EQ(copied.value(), path(u"data/applications/Drop.desktop"_s));
    // The copy starts as itself.
    EXPECT_EQ(contents(copied.value()),
              contents(target).replace(QByteArray("--droplet \"" + target.toUtf8() + '"'),
                                       QByteArray("--droplet \"" + copied.value().toUtf8() + '"')));
    // The copy keeps the launcher's mode bits.
    EXPECT_EQ(QFile::permissions(copied.value()), QFile::permissions(target));
}

// What the desktops pass: the written form ("LAUNCHER -- FILES"), and the older "%k %F", which GLib
// and `gio launch` expand without the launcher (GIO_LAUNCHED_DESKTOP_FILE may then name it).
TEST_F(DropletFileTest, TheLauncherIsNeverTakenFromADroppedFile)
{
    // Both are written droplets, so being a droplet never by itself makes an argument the
    // launcher.
    const QString launcher = path(u"Drop.desktop"_s);
    const QString dropped = path(u"Dropped.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, launcher, kHost).ok());
    ASSERT_TRUE(DropletFile::writeDroplet(settings, dropped, kHost).ok());
    // A path where nothing is, for a launcher written there and moved since.
    const QString moved = path(u"Where it was written.desktop"_s);
    const QString a = path(u"a.txt"_s);
    const QString b = path(u"b.txt"_s);
    // Each row: the arguments after --droplet, the launched file (empty when the environment names
    // none), the launcher and the files expected. Worked: with {a, b} and Drop.desktop launched, a
    // is not the launched file, so Drop.desktop is the launcher and both a and b are files.
    const struct {
        const char* what;
        QStringList arguments;
        QString launched;
        QString launcher;
        QStringList files;
    } cases[] = {
        {"written form", {launcher, u"--"_s, a, b}, {}, launcher, {a, b}},
        {"written form, no files: editing", {launcher, u"--"_s}, {}, launcher, {}},
        {"written form by its file address",
         {QUrl::fromLocalFile(launcher).toString(), u"--"_s, a},
         {},
         launcher,
         {a}},
        {"written form, moved since: the launched file counts", {moved, u"--"_s, a}, launcher, launcher, {a}},
        {"written form, a dropped droplet is a file",
         {launcher, u"--"_s, dropped, a},
         {},
         launcher,
         {dropped, a}},
        {"older form, %k expanded", {launcher, a}, launcher, launcher, {a}},
        {"older form, %k empty", {a, b}, launcher, launcher, {a, b}},
        {"older form, %k empty, a droplet dropped first", {dropped, a}, launcher, launcher, {dropped, a}},
        {"older form, nothing names the launched file", {launcher, a}, {}, launcher, {a}},
    };
    for (const auto& c : cases) {
        // ASSERT stops at the first refused row, since the rows after read its value.
        const auto start = DropletFile::startFromArguments(c.arguments, c.launched);
        ASSERT_TRUE(start.ok()) << c.what;
        EXPECT_EQ(start.value().launcher, c.launcher) << c.what;
        EXPECT_EQ(start.value().files, c.files) << c.what;
    }
    // No arguments at all give no start, even with a launched file named.
    EXPECT_FALSE(DropletFile::startFromArguments({}, launcher).ok());
}

TEST_F(DropletFileTest, SavingAMovedLauncherWritesItsNewPlaceIntoTheExecLine)
{
    const QString written = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, written, kHost).ok());
    const QString moved = path(u"Moved.desktop"_s);
    // Moved by rename, so the Exec line still names Drop.desktop until a save.
    ASSERT_TRUE(QFile::rename(written, moved));
    ASSERT_TRUE(DropletFile::saveDropletSettings(settings, moved).ok());
    // The save writes the new path where the old one stood.
    const QByteArray text = contents(moved);
    EXPECT_TRUE(text.contains(
        QByteArray("\nExec=\"/usr/bin/corvantis\" --droplet \"" + moved.toUtf8() + "\" -- %F\n")))
        << text.toStdString();
}

// The desktop-entry rules double a "%" in the Exec line, but GLib looks the program up before it
// undoes that: a program path with "%" is started through env, and GLib loads the launcher.
TEST_F(DropletFileTest, AProgramPathWithAPercentSignStillLoadsInGLib)
{
    // A folder and a launcher with "%" in their names.
    ASSERT_TRUE(QDir().mkpath(path(u"50% off"_s)));
    const QString host = path(u"50% off/corvantis"_s);
    // The host is a link to /bin/true, so a launch starts a program that exits at once with 0.
    ASSERT_TRUE(QFile::link(u"/bin/true"_s, host));
    const QString launcher = path(u"100% sure.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, launcher, host).ok());
    const QByteArray text = contents(launcher);
    // The program path follows /usr/bin/env, and every "%" in either path doubles: "50% off"
    // becomes "50%% off".
    EXPECT_TRUE(
        text.contains(QByteArray("\nExec=/usr/bin/env \"" + path(u"50%% off/corvantis"_s).toUtf8() +
                                 "\" --droplet \"" + path(u"100%% sure.desktop"_s).toUtf8() + "\" -- %F\n")))
        << text.toStdString();

    if (QStandardPaths::findExecutable(u"gio"_s).isEmpty())
        GTEST_SKIP() << "gio is not installed: the launcher's form is checked, not GLib's reading of it";
    QProcess gio;
    // gio launch reads the launcher with GLib and starts it; exit code 0 says GLib loaded it.
    gio.start(u"gio"_s, {u"launch"_s, launcher});
    ASSERT_TRUE(gio.waitForFinished(30000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
}

// env takes a word holding "=" for a variable: a program path with both "%" and "=" still starts, with
// the launcher's arguments as they were written.
TEST_F(DropletFileTest, AProgramPathWithPercentAndEqualsSignsStarts)
{
    ASSERT_TRUE(QDir().mkpath(path(u"50% off=yes"_s)));
    const QString host = path(u"50% off=yes/corvantis"_s);
    const QString heard = path(u"arguments"_s);
    // A named pipe carries what the started script hears back to this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(heard).constData(), 0600), 0);
    // Open for writing too, so that the read end never waits for a writer nor sees one leave.
    const int pipe = ::open(QFile::encodeName(heard).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    QFile script(host);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script prints its own path and then each argument, one per line, into the pipe.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + heard.toUtf8() + "\"\n");
    script.close();
    // Owner read, write and execute only, so the script can run.
    ASSERT_TRUE(QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString launcher = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, launcher, host).ok());

    // When desktop-file-validate is installed, the launcher must pass it without errors; otherwise
    // this check is skipped.
    if (!QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty()) {
        QProcess validate;
        validate.start(u"desktop-file-validate"_s, {launcher});
        ASSERT_TRUE(validate.waitForFinished(30000));
        const QByteArray said = validate.readAllStandardOutput() + validate.readAllStandardError();
        EXPECT_FALSE(said.contains("error")) << said.toStdString();
    }
    if (QStandardPaths::findExecutable(u"gio"_s).isEmpty())
        GTEST_SKIP() << "gio is not installed: the launcher's form is checked, not GLib's reading of it";
    QProcess gio;
    // One dropped file whose name holds a space, which must stay one argument.
    gio.start(u"gio"_s, {u"launch"_s, launcher, path(u"a b.txt"_s)});
    ASSERT_TRUE(gio.waitForFinished(30000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // gio does not wait for the program it started: its words come through the pipe.
    const QByteArray expected =
        (QStringList{host, u"--droplet"_s, launcher, u"--"_s, path(u"a b.txt"_s)}.join(u'\n') + u'\n').toUtf8();
    QByteArray said;
    // Reads until as many bytes have come as the expected lines hold: host, --droplet, launcher,
    // -- and the file; each wait gives up after 30 seconds, and a read of zero or less fails the
    // test.
    while (said.size() < expected.size()) {
        struct pollfd ready {pipe, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << said.toStdString();
        char buffer[4096];
        const ssize_t count = ::read(pipe, buffer, sizeof buffer);
        ASSERT_GT(count, 0);
        said.append(buffer, count);
    }
    ::close(pipe);
    EXPECT_EQ(said, expected);
}

// GIO_LAUNCHED_DESKTOP_FILE is inherited by every process a launched one starts: it names this
// process's launcher only with GIO_LAUNCHED_DESKTOP_FILE_PID naming this process.
TEST_F(DropletFileTest, TheLaunchedDesktopFileCountsOnlyForTheProcessTheDesktopStarted)
{
    const QString launcher = path(u"Drop.desktop"_s);
    ASSERT_TRUE(DropletFile::writeDroplet(settings, launcher, kHost).ok());
    const QByteArray previousFile = qgetenv("GIO_LAUNCHED_DESKTOP_FILE");
    const QByteArray previousPid = qgetenv("GIO_LAUNCHED_DESKTOP_FILE_PID");
    // Set once; only the PID variable changes between cases.
    qputenv("GIO_LAUNCHED_DESKTOP_FILE", QFile::encodeName(launcher));
    // An empty PID, one that is not a number, or another process's (1) makes the file not count;
    // only this process's own PID does.
    const struct {
        const char* pid;
        bool counts;
    } cases[] = {
        {"", false},
        {"1", false},
        {"not a number", false},
        {nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid ? c.pid : "this process");
        // A null pid stands for this process's own PID.
        qputenv("GIO_LAUNCHED_DESKTOP_FILE_PID", c.pid ? QByteArray(c.pid) : QByteArray::number(::getpid()));
        EXPECT_EQ(DropletFile::launchedDesktopFile(), c.counts ? launcher : QString());
    }
    // Both variables are put back to the values read before the test.
    qputenv("GIO_LAUNCHED_DESKTOP_FILE", previousFile);
    qputenv("GIO_LAUNCHED_DESKTOP_FILE_PID", previousPid);
}

} // namespace
