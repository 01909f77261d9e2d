/*
 * Resolves and makes the program's standard folders. An override root, set in code or read once
 * from CORVANTIS_FOLDERS_ROOT, puts every folder below it; otherwise the XDG variables apply, with
 * fallbacks below HOME. When HOME is unusable, the paths are still named but recorded, and
 * makeFolder then refuses to make anything at or below them, logging the reason once per process.
 * One mutex guards the override and the homeless list.
 */
#include "platform/Folders.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Guards g_overrideRead, g_overrideRoot, g_homelessBases and g_toldMissingHome.
QMutex g_foldersMutex;
bool g_overrideRead = false;
QString g_overrideRoot;

// The caller must hold g_foldersMutex. The environment is read only on the first call, so a later
// change to the variable goes unseen.
QString overrideRootLocked()
{
    if (!g_overrideRead) {
        g_overrideRead = true;
        g_overrideRoot = qEnvironmentVariable("CORVANTIS_FOLDERS_ROOT");
    }
    return g_overrideRoot;
}

QString xdg(const char* variable, const QString& fallbackBelowHome)
{
    return xdgBaseFolder(variable, fallbackBelowHome);
}

// Returns the path whether or not it could be made. A private folder is set to 0700 only when
// makeFolder succeeds, and the chmod result is ignored.
QString ensure(const QString& path, bool privateFolder)
{
    if (makeFolder(path) && privateFolder)
        ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

// Why there is no home folder to keep the program's files in; none when HOME names an existing folder.
std::optional<QString> missingHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return qEnvironmentVariableIsSet("HOME") ? u"HOME is empty"_s : u"HOME is not set"_s;
    if (!QDir::isAbsolutePath(home))
        return u"HOME is not an absolute path"_s;
    if (!QFileInfo(home).isDir())
        return u"the home folder "_s + home + u" does not exist"_s;
    return std::nullopt;
}

QString homeForFolders()
{
    const QString home = qEnvironmentVariable("HOME");
    // One trailing slash is dropped, so HOME="/home/u/" with ".config" gives "/home/u/.config"
    // rather than a double slash.
    return home.endsWith(u'/') ? home.chopped(1) : home;
}

// The folders named below a home that does not exist; nothing is made in them.
QStringList g_homelessBases;
// Whether that was told, once a process.
bool g_toldMissingHome = false;

} // namespace

QString xdgBaseFolder(const char* variable, const QString& belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // XDG says relative values are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    // Without a home the place is still named, below what HOME says, but `makeFolder` makes nothing there:
    // not "/.config" for an unset HOME, nor a home folder of our own making.
    const QString base = homeForFolders() + u'/' + belowHome;
    // Each base is recorded once. HOME="/nonexistent" records "/nonexistent/.config", and
    // makeFolder refuses it and everything below.
    if (missingHome()) {
        QMutexLocker locker(&g_foldersMutex);
        if (!g_homelessBases.contains(base))
            g_homelessBases.append(base);
    }
    return base;
}

bool isBelowMissingHome(const QString& path)
{
    QMutexLocker locker(&g_foldersMutex);
    // A path counts when it is the base or lies below it after a slash, so "/x/.config2" is not
    // below "/x/.config".
    return std::any_of(g_homelessBases.cbegin(), g_homelessBases.cend(),
                       [&](const QString& base) { return path == base || path.startsWith(base + u'/'); });
}

Result<void> makeFolder(const QString& path)
{
    // An existing folder succeeds even below a missing home.
    if (QFileInfo(path).isDir())
        return {};
    if (isBelowMissingHome(path)) {
        bool tell = false;
        {
            QMutexLocker locker(&g_foldersMutex);
            // The flag is read and set under the lock, so only the first refused call logs. "HOME
            // changed" covers a base recorded earlier whose HOME now passes the checks.
            tell = !std::exchange(g_toldMissingHome, true);
        }
        const Error error = fail(ErrorCode::NotFound,
                                 u"There is no home folder ("_s + missingHome().value_or(u"HOME changed"_s) +
                                     u"): nothing can be saved in "_s + path,
                                 path);
        if (tell)
            logLine("%@", error.message);
        return error;
    }
    // Made level by level, so that the reason is that of the level that could not be made.
    const QStringList levels = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
    QString made;
    for (const QString& level : levels) {
        made += u'/' + level;
        // Levels are made from the top down: "/a/b" runs mkdir "/a" and then "/a/b". EEXIST is
        // accepted at each level, even when a file has that name.
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            const QString reason = error == EROFS                     ? u"the volume is read-only"_s
                                   : error == ENOSPC || error == EDQUOT ? u"the volume is full"_s
                                   : error == EACCES || error == EPERM  ? u"permission denied"_s
                                                                       : QString::fromLocal8Bit(std::strerror(error));
            return fail(error == EACCES || error == EPERM ? ErrorCode::PermissionDenied : ErrorCode::Io,
                        u"Cannot make the folder "_s + made + u": "_s + reason, path);
        }
    }
    // This catches a file in the path's place, which mkdir's EEXIST let through.
    if (!QFileInfo(path).isDir())
        return fail(ErrorCode::Io, u"Cannot make the folder: something else has its name"_s, path);
    return {};
}

bool ensurePrivateFolderOfThisUser(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct ::stat status {};
    // lstat rejects a link at the name, and the folder must belong to the real user. Any group or
    // other bits are then removed.
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    if ((status.st_mode & 0077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        return false;
    return true;
}

void setFolderOverrideRoot(const QString& root)
{
    QMutexLocker locker(&g_foldersMutex);
    // Marking the variable as read keeps CORVANTIS_FOLDERS_ROOT from ever replacing the root set
    // here.
    g_overrideRead = true;
    g_overrideRoot = root;
}

QString folderOverrideRoot()
{
    QMutexLocker locker(&g_foldersMutex);
    return overrideRootLocked();
}

QString folderPath(StandardFolder folder)
{
    const QString root = folderOverrideRoot();
    const QString supportName = QString::fromUtf16(kApplicationSupportFolderName);
    // Under an override every folder is made below the root and kept private, except Home.
    if (!root.isEmpty()) {
        switch (folder) {
        case StandardFolder::ApplicationSupport: return ensure(root + u"/data/" + supportName, true);
        case StandardFolder::Preferences: return ensure(root + u"/config/corvantis", true);
        case StandardFolder::Caches: return ensure(root + u"/cache/corvantis", true);
        case StandardFolder::RuntimeStore: return ensure(root + u"/runtime/corvantis", true);
        case StandardFolder::Home: return ensure(root + u"/home", false);
        }
    }
    switch (folder) {
    case StandardFolder::ApplicationSupport:
        return ensure(xdg("XDG_DATA_HOME", QStringLiteral(".local/share")) + u'/' + supportName, true);
    case StandardFolder::Preferences:
        return ensure(xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + u"/corvantis", true);
    case StandardFolder::Caches:
        return ensure(xdg("XDG_CACHE_HOME", QStringLiteral(".cache")) + u"/corvantis", true);
    case StandardFolder::RuntimeStore: {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // XDG_RUNTIME_DIR is used only when absolute and writable. Otherwise uid 1000 tries
        // "/dev/shm/corvantis-1000", and failing that a "runtime" folder in the cache.
        if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isWritable())
            return ensure(runtime + u"/corvantis", true);
        // Anyone may make this name first in the shared folder: it is used only when it is ours.
        const QString shared = u"/dev/shm/corvantis-" + QString::number(::getuid());
        if (ensurePrivateFolderOfThisUser(shared))
            return shared;
        return ensure(xdg("XDG_CACHE_HOME", QStringLiteral(".cache")) + u"/corvantis/runtime", true);
    }
    case StandardFolder::Home:
        // The home is named but not made.
        return QDir::homePath();
    }
    return {};
}

} // namespace corvantis
