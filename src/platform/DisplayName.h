#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvantis {

// On disk a name may hold ":" but never "/"; users see and type the two the other way round. These
// two functions are the only place the swap happens, so no "/" typed in a new name reaches a system call.
[[nodiscard]] QString displayNameFromFileSystemName(const QString& fileSystemName);
[[nodiscard]] QString fileSystemNameFromDisplayName(const QString& displayName);

// A name's bytes on disk (UTF-8) as text. Unlike QFile::decodeName, which drops a leading U+FEFF as a
// byte order mark, it keeps every character: the mark is part of the name.
[[nodiscard]] QString fileSystemNameFromBytes(QByteArrayView bytes);

} // namespace corvantis
