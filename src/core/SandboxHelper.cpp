/*
 * Gives the Linux form of the folder-grant helpers. A bookmark is simply the UTF-8 bytes of an
 * absolute path, and resolving it checks that the item still exists. Starting or stopping access
 * does nothing but report whether a path was resolved. Bookmarks go into and come out of the
 * standard user defaults unchanged.
 */
#include "core/SandboxHelper.h"

#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

bool itemExists(const QString& path)
{
    // lstat does not follow a final symbolic link, so a dangling link still counts as an existing
    // item.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

QString SandboxHelper::getApplicationSupportFolderPath()
{
    return folderPath(StandardFolder::ApplicationSupport);
}

QString SandboxHelper::pathToUsersActualHomeDirectoryRatherThanItsContainer()
{
    return folderPath(StandardFolder::Home);
}

std::optional<QByteArray> SandboxHelper::getApplicationSecurityScopedBookmark(const QString& path)
{
    if (!path.startsWith(u'/') || !itemExists(path))
        return std::nullopt;
    return path.toUtf8();
}

std::optional<QString> SandboxHelper::resolveSecurityScopedBookmark(const std::optional<QByteArray>& data)
{
    if (!data)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8(*data);
    // A decoding error rejects bytes that are not UTF-8. An embedded NUL is rejected because the
    // encoded C string would end there and lstat would check a shorter path.
    if (utf8.hasError() || !path.startsWith(u'/') || path.contains(QChar(u'\0')) || !itemExists(path))
        return std::nullopt;
    return path;
}

bool SandboxHelper::startUsingSecurityScopedBookmark(const std::optional<QString>& resolvedPath)
{
    return resolvedPath.has_value();
}

bool SandboxHelper::stopUsingSecurityScopedBookmark(const std::optional<QString>& resolvedPath)
{
    return resolvedPath.has_value();
}

void SandboxHelper::archiveSecurityBookmark(const std::optional<QByteArray>& data, const QString& key)
{
    if (data)
        UserDefaults::standard().setObject(key, *data);
}

QVariant SandboxHelper::unarchiveSecurityBookmarkFromUserDefaultsKey(const QString& key)
{
    return UserDefaults::standard().object(key);
}

bool SandboxHelper::isPathAccessible(const QString& path, int mode)
{
    // AT_EACCESS checks with the effective user and group IDs, not the real ones.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

void SandboxHelper::dealWithLaunchFromDiskImage()
{
    logLine("launch path: %@", QCoreApplication::applicationFilePath());
    logLine("past launch from disk image");
}

} // namespace corvantis
