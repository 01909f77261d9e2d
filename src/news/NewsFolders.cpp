/*
 * Builds the per-user data and configuration paths and the news and group folders below the data
 * one; none of them is created here.
 */
#include "news/NewsFolders.h"

#include "platform/Folders.h"

#include <QDir>

namespace corvantis {

namespace {

// A non-empty override root wins, giving <root>/data or <root>/config.
QString xdgRoot(const char* variable, const QString& overrideSubfolder, const QString& belowHome)
{
    const QString root = folderOverrideRoot();
    if (!root.isEmpty())
        return root + u'/' + overrideSubfolder;
    return xdgBaseFolder(variable, belowHome);
}

} // namespace

QString userDataRoot()
{
    return xdgRoot("XDG_DATA_HOME", QStringLiteral("data"), QStringLiteral(".local/share"));
}

QString userConfigRoot()
{
    return xdgRoot("XDG_CONFIG_HOME", QStringLiteral("config"), QStringLiteral(".config"));
}

QString defaultNewsFolderPath()
{
    return userDataRoot() + u"/net.quorvel/appnews";
}

QString applicationGroupContainerPath(const QString& groupID)
{
    // Rejecting any slash, "." and ".." keeps the result one level below the data root; "../x"
    // gives empty.
    if (groupID.isEmpty() || groupID.contains(u'/') || groupID == u"." || groupID == u"..")
        return {};
    return userDataRoot() + u'/' + groupID;
}

} // namespace corvantis
