#pragma once

#include "platform/Result.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

namespace corvantis {

// The shared JSON state files of the news folder. Dates are seconds since 1970 with fractions.
[[nodiscard]] double jsonDateNumber(const QDateTime& date);
[[nodiscard]] QDateTime dateFromJsonNumber(double seconds);

// Reads and parses a state file. NotFound when the file does not exist.
[[nodiscard]] Result<QJsonValue> readJsonStateFile(const QString& path);

// Writes pretty-printed JSON with sorted keys, atomically over the whole file.
[[nodiscard]] Result<void> writeJsonStateFile(const QString& path, const QJsonValue& value);

// Moves a file that could not be read out of the way (beside it, with a time-stamped suffix), so that
// the next save cannot overwrite what other applications sharing the folder wrote there.
void setUnreadableStateFileAside(const QString& path);

} // namespace corvantis
