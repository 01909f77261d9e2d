#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace corvantis {
class UserDefaults;
}

namespace corvantis::app {

// A droplet is a desktop launcher, "Name.desktop" (mode 0755), that runs
// `corvantis --droplet LAUNCHER -- FILES...`, its own path written into the Exec line. It carries its
// settings dictionary ("Droplet Settings" and "Host Application Settings") as Base64 of an XML property list
// in one key of the launcher, so the one file can be moved and shared. A droplet folder copied from an
// earlier edition (X.app/Contents/Resources/Settings.plist) is read and saved in its own form.
//
// A droplet's contents are outside input: reading one checks everything the run relies on and
// refuses the droplet with a clear message otherwise.
class DropletFile {
public:
    // The settings file.
    static const QString kDropletSettingsKey;         // "Droplet Settings"
    static const QString kHostApplicationSettingsKey; // "Host Application Settings"
    static const QString kDefaultLocationKey;         // "default location"
    static const QString kLocationKeyKey;             // "location key"
    static const QString kTemporarySettingsKeyKey;    // "temporary settings key"
    // The host's settings, in the settings file and in the hand-over.
    static const QString kCompositeActionKey;   // "composite action"
    static const QString kGlobalSettingsKey;    // "global settings"
    static const QString kSettingsPlistPathKey; // "settings plist path"
    static const QString kFileListKey;          // "file list"
    // The user default under which a hand-over may wait for the host.
    static const QString kHandOverDefaultsKey; // "droplet settings"
    // The launcher key that holds the settings.
    static const QString kLauncherSettingsKey; // "X-Corvantis-Droplet-Settings"
    static const QString kLauncherSuffix;      // ".desktop"

    // The settings dictionary of a new droplet: exactly the two top-level keys, each with its keys.
    // `hostLocation` is where the host program is expected (its executable).
    [[nodiscard]] static QVariantMap createDropletPropertyList(const QVariantMap& flatParameterList,
                                                               const QVariantMap& globalSettings,
                                                               const QString& hostLocation);

    // The launcher path for a name chosen in a save panel: the chosen folder, the name without any
    // extension, ".desktop". A copied droplet folder ("X.app") maps to "X.desktop" beside it.
    [[nodiscard]] static QString dropletPathForChosenPath(const QString& chosenPath);

    // Writes a new droplet launcher at `path` (a ".desktop" path, or an "X.app" path that maps to one)
    // that starts `hostExecutable`. The file is built aside and moved into place whole; an existing
    // droplet there is replaced, anything else is left alone and refused.
    [[nodiscard]] static Result<QString> writeDroplet(const QVariantMap& settings, const QString& path,
                                                      const QString& hostExecutable);

    // Saves edited settings into an existing droplet, atomically; the launcher keeps its other lines
    // and its mode bits. A failed write leaves the droplet as it was.
    [[nodiscard]] static Result<void> saveDropletSettings(const QVariantMap& settings, const QString& path);

    // The checked settings dictionary of the droplet at `path`.
    [[nodiscard]] static Result<QVariantMap> readDroplet(const QString& path);
    [[nodiscard]] static bool isDroplet(const QString& path);

    // The hand-over for a start of the droplet at `path` with the dropped files (none: edit mode).
    // "settings plist path" is the droplet's own absolute path, never a path from its contents.
    [[nodiscard]] static Result<QVariantMap> handOver(const QString& path, const QStringList& files);

    // What a start with the arguments after "--droplet" runs: the launcher and the dropped files.
    struct Start {
        QString launcher;
        QStringList files;
    };
    // The launcher the desktop started this process from (GIO_LAUNCHED_DESKTOP_FILE), when
    // GIO_LAUNCHED_DESKTOP_FILE_PID says this process; empty otherwise.
    [[nodiscard]] static QString launchedDesktopFile();
    // `launchedDesktopFile` is that launcher. A launcher of the written form passes its own
    // path and "--"; an older one passed "%k", which GLib expands to nothing, so there the first argument
    // counts as the launcher only when it is the launched file (or nothing says which file was launched).
    [[nodiscard]] static Result<Start> startFromArguments(const QStringList& arguments,
                                                          const QString& launchedDesktopFile);

    // The mode a hand-over starts: 1 renames the dropped files and quits, 2 edits the droplet (no files).
    [[nodiscard]] static int operationModeForHandOver(const QVariantMap& handOver);

    // Reads and removes the hand-over waiting in the user defaults; an entry whose settings path does
    // not name a readable droplet, or whose values are not of their kinds, is refused.
    [[nodiscard]] static Result<QVariantMap> takeHandOverFromDefaults(UserDefaults& defaults);

    // Copies the droplet launcher into the user's applications folder, so it shows in "Open With".
    // Answers the copy's path.
    [[nodiscard]] static Result<QString> addToOpenWith(const QString& path);
    // The user's applications folder ($XDG_DATA_HOME/applications).
    [[nodiscard]] static QString userApplicationsFolder();

    // Checks a settings dictionary: the host settings, a composite action with steps and nothing
    // malformed, global settings of the right kind, no path that climbs with "..".
    [[nodiscard]] static Result<void> validateSettings(const QVariantMap& settings);

    // Value escaping of desktop entries: backslash, newline, tab, return, a leading blank.
    [[nodiscard]] static QString escapedValue(const QString& value);
    [[nodiscard]] static QString unescapedValue(const QString& value);
    // One argument of an Exec line: quoted, with the reserved characters and "%" escaped.
    [[nodiscard]] static QString quotedExecArgument(const QString& argument);
};

} // namespace corvantis::app
