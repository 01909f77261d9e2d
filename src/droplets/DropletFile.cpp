/*
 * Reads, writes and checks droplets. A droplet is a desktop-entry launcher that carries an action
 * list as a base64-encoded XML property list on one settings line, or an older folder holding
 * Contents/Resources/Settings.plist. writeDroplet builds a new launcher whose Exec line starts the
 * host program with "--droplet <launcher> -- %F". saveDropletSettings and addToOpenWith rewrite an
 * existing launcher line by line through splitLauncher and pointExecLineAt. At start,
 * startFromArguments finds the launcher and the dropped files, and handOver packs the settings
 * with that file list. takeHandOverFromDefaults reads a map of the same keys back out of user
 * defaults, once. Reading, writing and handing over all pass settings through validateSettings.
 */
#include "droplets/DropletFile.h"

#include "actions/FlatParameterList.h"
#include "platform/AtomicFile.h"
#include "platform/BuildInfo.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis::app {

// Keys of the settings dictionary and of the hand-over map; the strings are what is stored in
// files and user defaults.
const QString DropletFile::kDropletSettingsKey = u"Droplet Settings"_s;
const QString DropletFile::kHostApplicationSettingsKey = u"Host Application Settings"_s;
const QString DropletFile::kDefaultLocationKey = u"default location"_s;
const QString DropletFile::kLocationKeyKey = u"location key"_s;
const QString DropletFile::kTemporarySettingsKeyKey = u"temporary settings key"_s;
const QString DropletFile::kCompositeActionKey = u"composite action"_s;
const QString DropletFile::kGlobalSettingsKey = u"global settings"_s;
const QString DropletFile::kSettingsPlistPathKey = u"settings plist path"_s;
const QString DropletFile::kFileListKey = u"file list"_s;
// Also stored as the droplet's own "temporary settings key" value, so it names the user-defaults
// entry the hand-over travels through.
const QString DropletFile::kHandOverDefaultsKey = u"droplet settings"_s;
// The key of the launcher line that holds the encoded settings.
const QString DropletFile::kLauncherSettingsKey = u"X-Corvantis-Droplet-Settings"_s;
const QString DropletFile::kLauncherSuffix = u".desktop"_s;

namespace {

// A launcher far larger than any action list is not read.
constexpr qint64 kMaximumLauncherSize = 8 * 1024 * 1024;
// Compared with whole trimmed lines, so "[Desktop Entry]" must appear exactly, without trailing
// text.
const QString kDesktopEntryGroup = u"[Desktop Entry]"_s;
const QString kFolderFormSettings = u"Contents/Resources/Settings.plist"_s;

bool isMap(const QVariant& value)
{
    // Only a QVariantMap counts; a QVariantHash or any other type is rejected.
    return value.typeId() == QMetaType::QVariantMap;
}

bool hasControlCharacter(const QString& text)
{
    // Every C0 control character, tab and newline included, and DEL count.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool climbs(const QString& path)
{
    // Only an exact ".." component climbs: "a/../b" does, "a..b" does not; backslashes are not
    // separators here.
    const QStringList components = path.split(u'/');
    return components.contains(u".."_s);
}

// A copied droplet folder of an earlier edition.
bool isFolderForm(const QString& path)
{
    // Any directory at the path is treated as the folder form; whether it really is a droplet is
    // checked when its settings file is looked for.
    return QFileInfo(path).isDir();
}

QString folderFormSettingsPath(const QString& path)
{
    return QDir(path).filePath(kFolderFormSettings);
}

Result<QByteArray> readLauncher(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    // isFile follows a symbolic link, so a link to a regular file is read.
    if (!info.isFile())
        return fail(ErrorCode::NotFound, u"No droplet at this path"_s, path);
    // The size is checked before opening, so an oversized file is never read into memory.
    if (info.size() > kMaximumLauncherSize)
        return fail(ErrorCode::Other, u"The droplet is too large to be one of ours"_s, path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ErrorCode::Other, u"The droplet cannot be read"_s, path);
    return file.readAll();
}

// The lines of the launcher and the index of the settings line in its desktop-entry group (-1: none).
struct LauncherLines {
    QStringList lines;
    qsizetype groupLine = -1;
    qsizetype settingsLine = -1;
};

// Finds the settings line of the first-level [Desktop Entry] group while keeping every line as
// written, so callers can replace one line and join the rest back unchanged.
LauncherLines splitLauncher(const QByteArray& bytes)
{
    LauncherLines parsed;
    parsed.lines = QString::fromUtf8(bytes).split(u'\n');
    // One trailing newline yields an empty last piece; dropping it lets writers append a single
    // "\n" and restore the same ending.
    if (!parsed.lines.isEmpty() && parsed.lines.last().isEmpty())
        parsed.lines.removeLast();
    bool inGroup = false;
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        const QString line = parsed.lines[i].trimmed();
        if (line.startsWith(u'[')) {
            // Every "[" line starts a group, and only lines inside [Desktop Entry] are looked at;
            // a second [Desktop Entry] header turns matching on again.
            inGroup = line == kDesktopEntryGroup;
            if (inGroup && parsed.groupLine < 0)
                parsed.groupLine = i;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // The key is trimmed, so "X-Corvantis-Droplet-Settings = …" matches, and a line that
        // starts with "=" is skipped. If the key repeats, the last occurrence wins.
        if (equals > 0 && line.left(equals).trimmed() == DropletFile::kLauncherSettingsKey)
            parsed.settingsLine = i;
    }
    return parsed;
}

Result<QVariantMap> settingsDictionary(const Result<QVariant>& value, const QString& path)
{
    // Both a decoding failure and a non-dictionary root become Other errors that carry the
    // droplet's path.
    if (!value)
        return fail(ErrorCode::Other, u"The droplet's settings do not decode: "_s + value.error().message,
                    path);
    if (!isMap(value.value()))
        return fail(ErrorCode::Other, u"The droplet's settings are not a dictionary"_s, path);
    return value.value().toMap();
}

Result<QVariantMap> settingsFromLauncher(const QString& path)
{
    auto bytes = readLauncher(path);
    if (!bytes)
        return bytes.error();
    const LauncherLines parsed = splitLauncher(bytes.value());
    if (parsed.settingsLine < 0)
        return fail(ErrorCode::Other, u"This file is not a droplet: it holds no droplet settings"_s, path);
    const QString line = parsed.lines[parsed.settingsLine];
    // The value is everything after the first "=", trimmed; base64 is plain ASCII, so Latin-1
    // loses nothing.
    const QByteArray encoded = line.mid(line.indexOf(u'=') + 1).trimmed().toLatin1();
    // Any character outside the base64 alphabet aborts decoding instead of being skipped; an empty
    // result is rejected too.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return fail(ErrorCode::Other, u"The droplet's settings do not decode"_s, path);
    return settingsDictionary(plist::parse(decoded.decoded, path), path);
}

Result<QVariantMap> settingsFromFolder(const QString& path)
{
    const QString settingsPath = folderFormSettingsPath(path);
    if (!QFileInfo(settingsPath).isFile())
        return fail(ErrorCode::NotFound, u"This folder is not a droplet: it holds no settings file"_s, path);
    // The same 8 MiB cap as for launchers, checked before plist::readFile reads the file.
    if (QFileInfo(settingsPath).size() > kMaximumLauncherSize)
        return fail(ErrorCode::Other, u"The droplet is too large to be one of ours"_s, path);
    return settingsDictionary(plist::readFile(settingsPath), path);
}

Result<QByteArray> encodedSettings(const QVariantMap& settings)
{
    // XML then base64: the result holds no newline, so it fits on the single settings line.
    auto xml = plist::toXml(settings);
    if (!xml)
        return xml.error();
    return xml.value().toBase64();
}

Result<void> writeWhole(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode)
{
    // Built aside and checked to the last byte: a full volume leaves the old droplet, never an empty one.
    if (auto written = writeFileAtomically(path, bytes, mode); !written)
        return fail(written.error().code, u"The droplet cannot be written: "_s + written.error().message,
                    path);
    return {};
}

// Owner may read, write and run; others may read and run.
constexpr mode_t kLauncherMode = 0755;

const QString kDropletOption = u"--droplet"_s;
const QString kExecKey = u"Exec"_s;

// The arguments after the program: the launcher's own path, written out because desktops that follow
// GLib expand "%k" to nothing; "--" marks this form, so that no dropped file is taken for the launcher.
QString execArgumentsFor(const QString& launcherPath)
{
    return kDropletOption + u' ' + DropletFile::quotedExecArgument(launcherPath) + u" -- %F"_s;
}

// GLib looks the program up by its Exec word before it expands "%%", so a program path holding "%" is
// started through env, whose own path holds none; env takes a word with "=" for a variable, so such
// a path goes through the shell, which runs its first argument.
QString execProgramFor(const QString& hostExecutable)
{
    const QString quoted = DropletFile::quotedExecArgument(hostExecutable);
    if (!hostExecutable.contains(u'%'))
        return quoted;
    if (hostExecutable.contains(u'='))
        return u"/bin/sh -c "_s + DropletFile::quotedExecArgument(u"exec \"$0\" \"$@\""_s) + u' ' + quoted;
    return u"/usr/bin/env "_s + quoted;
}

// The Exec line of the launcher's group names `launcherPath`; a line that does not start the program
// with "--droplet" is left as it is.
void pointExecLineAt(LauncherLines& parsed, const QString& launcherPath)
{
    bool inGroup = false;
    for (QString& line : parsed.lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            inGroup = trimmed == kDesktopEntryGroup;
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (!inGroup || equals <= 0 || trimmed.left(equals).trimmed() != kExecKey)
            continue;
        // The value is unescaped first so that " --droplet " is found in the plain command, then
        // escaped again once rebuilt.
        const QString value = DropletFile::unescapedValue(trimmed.mid(equals + 1).trimmed());
        const qsizetype option = value.indexOf(u' ' + kDropletOption + u' ');
        if (option < 0)
            return;
        // The program part up to and including the space before "--droplet" is kept, and
        // everything after it is replaced. For example, '"/p" --droplet "/old.desktop" -- %F'
        // becomes '"/p" --droplet "/new.desktop" -- %F'.
        line = kExecKey + u'=' +
               DropletFile::escapedValue(value.left(option + 1) + execArgumentsFor(launcherPath));
        return;
    }
}

bool isSameFile(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    // stat follows symbolic links, so a link and its target match; if either path cannot be
    // stat'ed, the answer is false.
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

QString localPath(const QString& argument)
{
    // A desktop may give the launcher's own location as a file address.
    if (argument.startsWith(u"file:"_s))
        return QUrl(argument).toLocalFile();
    return argument;
}

} // namespace

// Builds the dictionary that writeDroplet encodes. The droplet part names the host location, the
// build's bundle identifier and the user-defaults key for the hand-over. The host part holds the
// action list and global settings. Nothing is validated here.
QVariantMap DropletFile::createDropletPropertyList(const QVariantMap& flatParameterList,
                                                   const QVariantMap& globalSettings,
                                                   const QString& hostLocation)
{
    const QVariantMap dropletSettings{
        {kDefaultLocationKey, hostLocation},
        {kLocationKeyKey, QString::fromLatin1(BuildInfo::bundleIdentifier)},
        {kTemporarySettingsKeyKey, kHandOverDefaultsKey},
    };
    const QVariantMap hostSettings{
        {kCompositeActionKey, flatParameterList},
        {kGlobalSettingsKey, globalSettings},
    };
    return {{kDropletSettingsKey, dropletSettings}, {kHostApplicationSettingsKey, hostSettings}};
}

// For example, "/a/My.Droplet.app" becomes "/a/My.Droplet.desktop". A name whose only dot is its
// first character, such as ".x", keeps that dot and becomes ".x.desktop".
QString DropletFile::dropletPathForChosenPath(const QString& chosenPath)
{
    const QFileInfo chosen(chosenPath);
    QString name = chosen.fileName();
    // Only the last extension goes: "My.Droplet.app" keeps "My.Droplet".
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    return QDir(chosen.absolutePath()).filePath(name + kLauncherSuffix);
}

// The checks come first: name, program path, settings, then whatever already has the name. Nothing
// is written until all of them pass, so a rejected call leaves the disk untouched.
Result<QString> DropletFile::writeDroplet(const QVariantMap& settings, const QString& path,
                                          const QString& hostExecutable)
{
    const QString target =
        path.endsWith(kLauncherSuffix) ? QFileInfo(path).absoluteFilePath() : dropletPathForChosenPath(path);
    // completeBaseName drops only the last suffix: "My.Droplet.desktop" gives "My.Droplet".
    const QString name = QFileInfo(target).completeBaseName();
    if (name.isEmpty() || hasControlCharacter(name))
        return fail(ErrorCode::Other, u"A droplet's name cannot be empty or hold control characters"_s,
                    target);
    if (hostExecutable.isEmpty() || hasControlCharacter(hostExecutable) ||
        !QFileInfo(hostExecutable).isAbsolute())
        return fail(ErrorCode::Other, u"The program's own path cannot go into a launcher"_s, hostExecutable);
    if (auto checked = validateSettings(settings); !checked)
        return checked.error();
    // Only a droplet is ever replaced: an unrelated file of that name stays.
    if (const QFileInfo existing(target); existing.exists() || existing.isSymLink()) {
        // A symbolic link, even a dangling one, is refused. A regular file is replaced only when
        // its settings line decodes to a dictionary; full validation of the old settings is not
        // required.
        if (existing.isSymLink() || !existing.isFile() || !settingsFromLauncher(target))
            return fail(ErrorCode::Other, u"Something that is not a droplet already has this name"_s, target);
    }
    auto encoded = encodedSettings(settings);
    if (!encoded)
        return encoded.error();

    QByteArray launcher;
    launcher += kDesktopEntryGroup.toUtf8() + '\n';
    launcher += "Type=Application\n";
    launcher += "Version=1.0\n";
    launcher += "Name=" + escapedValue(name).toUtf8() + '\n';
    launcher += "Comment=Renames the files dropped on it with its own settings\n";
    launcher += "Icon=corvantis\n";
    launcher +=
        "Exec=" + escapedValue(execProgramFor(hostExecutable) + u' ' + execArgumentsFor(target)).toUtf8() +
        '\n';
    launcher += "Terminal=false\n";
    // Lets the desktop offer the droplet for any file as well as for folders.
    launcher += "MimeType=application/octet-stream;inode/directory;\n";
    launcher += kLauncherSettingsKey.toUtf8() + '=' + encoded.value() + '\n';
    if (auto written = writeWhole(target, launcher, kLauncherMode); !written)
        return written.error();
    return target;
}

// Replaces only the stored settings and keeps every other launcher line, such as a name the user
// edited. The folder form gets its plist rewritten directly.
Result<void> DropletFile::saveDropletSettings(const QVariantMap& settings, const QString& path)
{
    if (auto checked = validateSettings(settings); !checked)
        return checked.error();
    if (isFolderForm(path)) {
        const QString settingsPath = folderFormSettingsPath(path);
        if (!QFileInfo(settingsPath).isFile())
            return fail(ErrorCode::NotFound, u"This folder is not a droplet: it holds no settings file"_s,
                        path);
        // The folder form is written through plist::writeFile, not through writeWhole.
        return plist::writeFile(settingsPath, settings);
    }
    auto bytes = readLauncher(path);
    if (!bytes)
        return bytes.error();
    LauncherLines parsed = splitLauncher(bytes.value());
    if (parsed.settingsLine < 0)
        return fail(ErrorCode::Other, u"This file is not a droplet: it holds no droplet settings"_s, path);
    auto encoded = encodedSettings(settings);
    if (!encoded)
        return encoded.error();
    // The other lines keep their text; only the settings line and, below, the Exec line change.
    parsed.lines[parsed.settingsLine] = kLauncherSettingsKey + u'=' + QString::fromLatin1(encoded.value());
    const QFileInfo info(path);
    // A launcher reached through a link is saved where it lives, so the link stays.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    // A launcher moved or copied since it was written names its new place from now on.
    pointExecLineAt(parsed, target);
    // nullopt passes no mode for the rewritten file, unlike the explicit 0755 used for new
    // launchers.
    return writeWhole(target, (parsed.lines.join(u'\n') + u'\n').toUtf8(), std::nullopt);
}

Result<QVariantMap> DropletFile::readDroplet(const QString& path)
{
    // Either form yields the same dictionary, which is then held to the same checks.
    auto settings = isFolderForm(path) ? settingsFromFolder(path) : settingsFromLauncher(path);
    if (!settings)
        return settings.error();
    if (auto checked = validateSettings(settings.value()); !checked)
        return fail(checked.error().code, checked.error().message, path);
    return settings.value();
}

bool DropletFile::isDroplet(const QString& path)
{
    // Any failure, from a missing file to damaged settings, reads as "not a droplet".
    return bool(readDroplet(path));
}

// The host settings and their action list are required, and the list needs at least one
// well-formed, named step. Global settings and the droplet's own settings are optional, but when
// present they must have the right types.
Result<void> DropletFile::validateSettings(const QVariantMap& settings)
{
    const QVariant host = settings.value(kHostApplicationSettingsKey);
    if (!isMap(host))
        return fail(ErrorCode::Other, u"The droplet holds no settings for this program"_s);
    const QVariantMap hostSettings = host.toMap();
    const QVariant composite = hostSettings.value(kCompositeActionKey);
    if (!isMap(composite))
        return fail(ErrorCode::Other, u"The droplet holds no action list"_s);
    if (!FlatParameterList::hasSteps(composite))
        return fail(ErrorCode::Other, u"The droplet's action list has no steps"_s);
    int malformed = 0;
    const auto steps = FlatParameterList::steps(composite, &malformed);
    // One malformed step rejects the whole list rather than running the rest.
    if (malformed > 0)
        return fail(ErrorCode::Other, u"The droplet's action list is damaged"_s);
    for (const FlatParameterListStep& step : steps) {
        if (step.actionName.isEmpty() || hasControlCharacter(step.actionName))
            return fail(ErrorCode::Other, u"The droplet's action list is damaged"_s);
    }
    if (hostSettings.contains(kGlobalSettingsKey) && !isMap(hostSettings.value(kGlobalSettingsKey)))
        return fail(ErrorCode::Other, u"The droplet's global settings are damaged"_s);

    const QVariant droplet = settings.value(kDropletSettingsKey);
    if (droplet.isValid()) {
        if (!isMap(droplet))
            return fail(ErrorCode::Other, u"The droplet's own settings are damaged"_s);
        const QVariantMap dropletSettings = droplet.toMap();
        // Each of these keys may be absent, but when present it must be a string.
        for (const QString& key : {kDefaultLocationKey, kLocationKeyKey, kTemporarySettingsKeyKey}) {
            const QVariant value = dropletSettings.value(key);
            if (value.isValid() && value.typeId() != QMetaType::QString)
                return fail(ErrorCode::Other, u"The droplet's own settings are damaged"_s);
        }
        if (climbs(dropletSettings.value(kDefaultLocationKey).toString()))
            return fail(ErrorCode::Other, u"The droplet names a path that climbs with \"..\""_s);
        // It names a key of the user defaults, never a path.
        const QString temporaryKey = dropletSettings.value(kTemporarySettingsKeyKey).toString();
        // The key may contain no "/" and no "..", and no control character.
        if (temporaryKey.contains(u'/') || temporaryKey.contains(u"..") || hasControlCharacter(temporaryKey))
            return fail(ErrorCode::Other, u"The droplet's own settings are damaged"_s);
    }
    return {};
}

// The plist path in the map is the absolute path of the droplet itself, launcher or folder, and
// that path is where edits are later saved.
Result<QVariantMap> DropletFile::handOver(const QString& path, const QStringList& files)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto settings = readDroplet(absolute);
    if (!settings)
        return settings.error();
    const QVariantMap hostSettings = settings.value().value(kHostApplicationSettingsKey).toMap();
    QVariantMap handOver{
        {kCompositeActionKey, hostSettings.value(kCompositeActionKey)},
        {kSettingsPlistPathKey, absolute},
        {kFileListKey, QVariant(files)},
    };
    if (hostSettings.contains(kGlobalSettingsKey))
        handOver.insert(kGlobalSettingsKey, hostSettings.value(kGlobalSettingsKey));
    return handOver;
}

int DropletFile::operationModeForHandOver(const QVariantMap& handOver)
{
    // An absent or empty file list gives 2 and any listed file gives 1.
    return handOver.value(kFileListKey).toList().isEmpty() ? 2 : 1;
}

Result<QVariantMap> DropletFile::takeHandOverFromDefaults(UserDefaults& defaults)
{
    const QVariant stored = defaults.object(kHandOverDefaultsKey);
    // Read once: whatever it holds, it is gone afterwards.
    defaults.removeObject(kHandOverDefaultsKey);
    if (!isMap(stored))
        return fail(ErrorCode::NotFound, u"No droplet handed over its settings"_s);
    const QVariantMap given = stored.toMap();
    const QString path = given.value(kSettingsPlistPathKey).toString();
    // The path must be a string, absolute, free of ".." components and of control characters.
    if (given.value(kSettingsPlistPathKey).typeId() != QMetaType::QString || !QFileInfo(path).isAbsolute() ||
        climbs(path) || hasControlCharacter(path))
        return fail(ErrorCode::Other, u"The droplet handed over no usable path of its own"_s, path);
    // The settings path is where edits are saved: it must be a droplet, not any file.
    QString dropletPath = path;
    if (path.endsWith(u'/' + kFolderFormSettings))
        dropletPath = path.chopped(kFolderFormSettings.size() + 1);
    if (auto droplet = readDroplet(dropletPath); !droplet)
        return droplet.error();
    QStringList files;
    const QVariant fileList = given.value(kFileListKey);
    if (fileList.isValid()) {
        // A QVariantList or QStringList is accepted, but every entry must be a string; one wrong
        // entry rejects the whole list.
        if (fileList.typeId() != QMetaType::QVariantList && fileList.typeId() != QMetaType::QStringList)
            return fail(ErrorCode::Other, u"The droplet handed over a damaged file list"_s, path);
        for (const QVariant& file : fileList.toList()) {
            if (file.typeId() != QMetaType::QString)
                return fail(ErrorCode::Other, u"The droplet handed over a damaged file list"_s, path);
            files.append(file.toString());
        }
    }
    // The action list and global settings that arrived in the map are checked themselves;
    // readDroplet above vouched only for the file on disk.
    QVariantMap settings{
        {kHostApplicationSettingsKey, QVariantMap{{kCompositeActionKey, given.value(kCompositeActionKey)}}}};
    if (given.contains(kGlobalSettingsKey)) {
        QVariantMap host = settings.value(kHostApplicationSettingsKey).toMap();
        host.insert(kGlobalSettingsKey, given.value(kGlobalSettingsKey));
        settings.insert(kHostApplicationSettingsKey, host);
    }
    if (auto checked = validateSettings(settings); !checked)
        return fail(checked.error().code, checked.error().message, path);
    // Other keys of the handed-over map pass through, while the path and file list are replaced by
    // their checked forms.
    QVariantMap handOver = given;
    handOver.insert(kSettingsPlistPathKey, dropletPath);
    handOver.insert(kFileListKey, QVariant(files));
    return handOver;
}

QString DropletFile::launchedDesktopFile()
{
    // Inherited from whatever the desktop started before us (a droplet that ran this program), the
    // name is another launcher's: only the process the desktop started is meant.
    bool isNumber = false;
    // A missing or non-numeric PID gives isNumber false, so no name is returned.
    const qint64 pid = qEnvironmentVariable("GIO_LAUNCHED_DESKTOP_FILE_PID").toLongLong(&isNumber);
    if (!isNumber || pid != qint64(::getpid()))
        return {};
    return qEnvironmentVariable("GIO_LAUNCHED_DESKTOP_FILE");
}

// The launched launcher, when it is a droplet, wins over what the arguments claim. Three forms are
// told apart. With "--" second, the files follow it. Without it, a known launcher takes the first
// argument only when that argument is the same file. Otherwise, the first argument is the
// launcher.
Result<DropletFile::Start> DropletFile::startFromArguments(const QStringList& arguments,
                                                           const QString& launchedDesktopFile)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return fail(ErrorCode::InvalidArgument, u"No droplet launcher was given"_s);
    const QString first = localPath(arguments.first());
    // The desktop that started us names the launcher it read (GLib does): the surest answer.
    const bool launchedKnown = !launchedDesktopFile.isEmpty() &&
                               QFileInfo(launchedDesktopFile).isAbsolute() && isDroplet(launchedDesktopFile);
    Start start;
    if (arguments.size() >= 2 && arguments.at(1) == u"--"_s) {
        // The written form: the first argument is the launcher's own path as it was written.
        start.launcher = launchedKnown ? launchedDesktopFile : first;
        start.files = arguments.mid(2);
    } else if (launchedKnown) {
        // An older launcher ("%k %F"): the first argument is the launcher only when it is that very file;
        // where "%k" came out empty it is the first dropped file, even when that is a droplet.
        start.launcher = launchedDesktopFile;
        // Compared by device and inode, so a relative path, a link or a file: address given for
        // the same launcher still matches.
        start.files = isSameFile(first, launchedDesktopFile) ? arguments.mid(1) : arguments;
    } else {
        start.launcher = first;
        start.files = arguments.mid(1);
    }
    // A relative launcher path is resolved against the current working directory.
    start.launcher = QFileInfo(start.launcher).absoluteFilePath();
    return start;
}

QString DropletFile::userApplicationsFolder()
{
    // On Linux this is the user's share folder, typically ~/.local/share/applications, where
    // desktops look for user launchers.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"applications"_s);
}

Result<QString> DropletFile::addToOpenWith(const QString& path)
{
    auto bytes = readLauncher(path);
    if (!bytes)
        return bytes.error();
    // The bytes and the validated settings are both required; a file that reads but is not a valid
    // droplet stops here.
    if (auto droplet = readDroplet(path); !droplet)
        return droplet.error();
    const QString folder = userApplicationsFolder();
    if (!QDir().mkpath(folder))
        return fail(ErrorCode::Other, u"The applications folder cannot be made"_s, folder);
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    // A droplet already in the applications folder is returned as it is, without rewriting.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return target;
    // An existing droplet of that name is overwritten; anything else is left alone.
    if (QFileInfo(target).exists() && !isDroplet(target))
        return fail(ErrorCode::Other, u"Something that is not a droplet already has this name"_s, target);
    LauncherLines parsed = splitLauncher(bytes.value());
    // The copy's Exec line names the copy, so starting it from the menu finds its own settings.
    pointExecLineAt(parsed, target);
    if (auto written = writeWhole(target, (parsed.lines.join(u'\n') + u'\n').toUtf8(), kLauncherMode);
        !written)
        return written.error();
    return target;
}

// Escapes a value for a desktop-entry line. Backslash, newline, tab and carriage return become
// two-character escapes, and a space becomes "\s" only as the first character. For example, " a\b"
// becomes "\sa\\b".
QString DropletFile::escapedValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            escaped += u"\\\\"_s;
        else if (c == u'\n')
            escaped += u"\\n"_s;
        else if (c == u'\t')
            escaped += u"\\t"_s;
        else if (c == u'\r')
            escaped += u"\\r"_s;
        else if (c == u' ' && i == 0)
            escaped += u"\\s"_s;
        else
            escaped += c;
    }
    return escaped;
}

QString DropletFile::unescapedValue(const QString& value)
{
    QString plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case 's':
            plain += u' ';
            break;
        case 'n':
            plain += u'\n';
            break;
        case 't':
            plain += u'\t';
            break;
        case 'r':
            plain += u'\r';
            break;
        case '\\':
            plain += u'\\';
            break;
        // An unknown escape keeps both characters, so "\x" stays "\x".
        default:
            plain += u'\\';
            plain += value[i];
            break;
        }
    }
    return plain;
}

// Wraps an argument in double quotes. It puts a backslash before ", `, $ and \, and doubles "%" so
// it is not read as a field code. For example, a"b%c becomes "a\"b%%c". escapedValue then doubles
// each of those backslashes in the file.
QString DropletFile::quotedExecArgument(const QString& argument)
{
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace corvantis::app
