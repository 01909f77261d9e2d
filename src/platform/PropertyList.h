#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists (XML and binary) as QVariant trees. Kinds stay apart: integers are qint64 (LongLong),
// reals double, Booleans bool, dates QDateTime in UTC, data QByteArray, strings QString, arrays
// QVariantList, dictionaries QVariantMap.
namespace corvantis::plist {

[[nodiscard]] Result<QVariant> parse(const QByteArray& bytes, const QString& pathForErrors = {});
[[nodiscard]] Result<QVariant> readFile(const QString& path);

[[nodiscard]] Result<QByteArray> toXml(const QVariant& value);
[[nodiscard]] Result<QByteArray> toBinary(const QVariant& value);

// Whether a value is of an integer kind (any width or signedness), and whether of any number kind
// (integers and reals; Booleans are no numbers here).
[[nodiscard]] bool isInteger(const QVariant& value);
[[nodiscard]] bool isNumber(const QVariant& value);

// Writes an XML property list atomically: the old file stays intact until the new one is complete.
[[nodiscard]] Result<void> writeFile(const QString& path, const QVariant& value);

} // namespace corvantis::plist
