#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvantis {

// On disk a name may hold ":" but never "/". The store keeps names with "/" for ":"; users and steps
// see a ":" as ":", and a "/" a step writes is a ":" on disk. These two functions are the only place
// the exchange happens, so no "/" typed in a new name reaches a system call.
[[nodiscard]] QString displayNameFromFileSystemName(const QString& fileSystemName);
[[nodiscard]] QString fileSystemNameFromDisplayName(const QString& displayName);

// A name's bytes on disk (UTF-8) as text. Unlike QFile::decodeName, which drops a leading U+FEFF as a
// byte order mark, it keeps every character: the mark is part of the name.
[[nodiscard]] QString fileSystemNameFromBytes(QByteArrayView bytes);

} // namespace corvantis
