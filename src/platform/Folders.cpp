#include "platform/Folders.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

QMutex g_mutex;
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

void setFolderOverrideRoot(const QString& root)
{
    QMutexLocker locker(&g_mutex);
    g_overrideRead = true;
    g_overrideRoot = root;
}

QString folderOverrideRoot()
{
    QMutexLocker locker(&g_mutex);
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
        return ensure(u"/dev/shm/corvantis-" + QString::number(::getuid()), true);
    }
    case StandardFolder::Home:
        return QDir::homePath();
    }
    return {};
}

} // namespace corvantis
