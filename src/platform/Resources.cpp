/*
 * Resolves a relative resource name against an ordered list of candidate folders and returns the
 * first existing match. The override folder is process-wide state behind a mutex, so
 * setResourcesFolder and resourcePath may be called from any thread.
 */
#include "platform/Resources.h"

#include "platform/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace corvantis {

namespace {
QMutex g_mutex;
QString g_folder;
} // namespace

void setResourcesFolder(const QString& folder)
{
    QMutexLocker locker(&g_mutex);
    g_folder = folder;
}

QString resourcePath(const QString& relativePath)
{
    // Refusing empty, absolute and ".."-containing names keeps each candidate inside its folder;
    // note that "a..b" is refused too.
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || relativePath.contains(u".."))
        return {};
    QStringList folders;
    if (const QString env = qEnvironmentVariable("CORVANTIS_RESOURCES"); !env.isEmpty())
        folders << env;
    {
        QMutexLocker locker(&g_mutex);
        if (!g_folder.isEmpty())
            folders << g_folder;
    }
    QString executableFolder;
    if (QCoreApplication::instance())
        executableFolder = QCoreApplication::applicationDirPath();
    else
        executableFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    if (!executableFolder.isEmpty()) {
        folders << executableFolder + u"/resources";
        // absolutePath collapses ".." lexically: "/usr/bin/../share/corvantis" becomes
        // "/usr/share/corvantis".
        folders << QDir(executableFolder + u"/../share/corvantis").absolutePath();
    }
    folders << QString::fromUtf8(BuildInfo::sourceResourcesFolder);
    folders << QString::fromUtf8(BuildInfo::installedDataFolder);
    for (const QString& folder : std::as_const(folders)) {
        const QString candidate = folder + u'/' + relativePath;
        // exists is also true for a folder, so a relative path naming a folder is returned too.
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace corvantis
