/*
 * Holds the non-template parts of the user-defaults variables: their two log lines, and a round
 * trip between any single JSON value and its compact text, done by wrapping the value in an array.
 */
#include "toolkit/commons/UserDefaultsVariable.h"

#include "platform/Log.h"

#include <QJsonDocument>

namespace corvantis::defaultsvariable {

void logValueMismatch(const QString& key, const QVariant& stored)
{
    logLine("user defaults: the value under %@ (%@) is not of the expected type; using the default", key,
            stored);
}

void logWriteFailure(const QString& key, const QString& reason)
{
    logLine("user defaults: could not write %@: %@", key, reason);
}

QString jsonFragmentText(const QJsonValue& value)
{
    // A document holds only arrays and objects: write the value as a one-element array and drop the
    // brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the string abc, toJson gives ["abc"], and cutting the first and last byte leaves "abc"
    // with its quotes.
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

std::optional<QJsonValue> jsonFragmentFromText(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    // Empty text parses as an empty array and "1,2" as two elements, so both are refused.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

} // namespace corvantis::defaultsvariable
