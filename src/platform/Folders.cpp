#include "platform/Folders.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

QMutex g_foldersMutex;
bool g_overrideRead = false;
QString g_overrideRoot;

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
    const QString value = qEnvironmentVariable(variable);
    // XDG says relative values are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + u'/' + fallbackBelowHome;
}

QString ensure(const QString& path, bool privateFolder)
{
    QDir().mkpath(path);
    if (privateFolder)
        ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

} // namespace

bool ensurePrivateFolderOfThisUser(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct ::stat status {};
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    if ((status.st_mode & 0077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        return false;
    return true;
}

void setFolderOverrideRoot(const QString& root)
{
    QMutexLocker locker(&g_foldersMutex);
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
        if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isWritable())
            return ensure(runtime + u"/corvantis", true);
        // Anyone may make this name first in the shared folder: it is used only when it is ours.
        const QString shared = u"/dev/shm/corvantis-" + QString::number(::getuid());
        if (ensurePrivateFolderOfThisUser(shared))
            return shared;
        return ensure(xdg("XDG_CACHE_HOME", QStringLiteral(".cache")) + u"/corvantis/runtime", true);
    }
    case StandardFolder::Home:
        return QDir::homePath();
    }
    return {};
}

} // namespace corvantis
