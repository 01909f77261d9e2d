#include "platform/DisplayName.h"

namespace corvantis {

QString displayNameFromFileSystemName(const QString& fileSystemName)
{
    QString name = fileSystemName;
    return name.replace(u':', u'/');
}

QString fileSystemNameFromDisplayName(const QString& displayName)
{
    QString name = displayName;
    return name.replace(u'/', u':');
}

} // namespace corvantis
