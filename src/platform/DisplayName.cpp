/*
 * Swaps ":" and "/" between names on disk and names shown, and decodes on-disk bytes as UTF-8.
 */
#include "platform/DisplayName.h"

#include <QStringDecoder>

namespace corvantis {

QString displayNameFromFileSystemName(const QString& fileSystemName)
{
    QString name = fileSystemName;
    return name.replace(u':', u'/');
}

QString fileSystemNameFromBytes(QByteArrayView bytes)
{
    // ConvertInitialBom keeps a leading U+FEFF as a character instead of skipping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString fileSystemNameFromDisplayName(const QString& displayName)
{
    QString name = displayName;
    return name.replace(u'/', u':');
}

} // namespace corvantis
