/*
 * Reads and writes the shared JSON state files of the news folder, and converts dates to and from
 * the numbers stored in them. Reading keeps three failures apart: a missing file is NotFound, a
 * file that cannot be opened is Io, and text that does not parse is InvalidData. A file that could
 * not be read can be moved aside with setUnreadableStateFileAside before writeJsonStateFile
 * replaces it through writeFileAtomically.
 */
#include "news/NewsStateFile.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace corvantis {

double jsonDateNumber(const QDateTime& date)
{
    // Dividing milliseconds by 1000 keeps the fraction, so a time 1.5 seconds after the epoch
    // gives 1.5.
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime dateFromJsonNumber(double seconds)
{
    // Rounds to the nearest millisecond instead of truncating, so a small floating-point error
    // from the division in jsonDateNumber does not lose a millisecond; 1.5 gives 1500 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

Result<QJsonValue> readJsonStateFile(const QString& path)
{
    QFile file(path);
    // Checked before opening so that a missing file is reported apart from other open failures,
    // which are Io.
    if (!file.exists())
        return Error{ErrorCode::NotFound, QStringLiteral("The file does not exist."), path};
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorCode::Io, file.errorString(), path};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error{ErrorCode::InvalidData, u"The data is not valid JSON: " + parseError.errorString(),
                     path};
    // A top-level array stays an array, and any other document is returned as its object.
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

Result<void> writeJsonStateFile(const QString& path, const QJsonValue& value)
{
    // QJsonDocument writes object keys sorted.
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return writeFileAtomically(path, document.toJson(QJsonDocument::Indented));
}

void setUnreadableStateFileAside(const QString& path)
{
    if (!QFile::exists(path))
        return;
    const QString aside = path + u".unreadable-" + QString::number(QDateTime::currentMSecsSinceEpoch());
    // A failed rename is only logged, and the file stays where it was.
    if (!QFile::rename(path, aside))
        logLine("{Kelvary} could not set the unreadable file %@ aside", path);
}

} // namespace corvantis
