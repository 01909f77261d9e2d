/*
 * Reads parsed JSON through JsonDecoder, a value paired with the coding path that led to it, and
 * turns each mismatch into a thrown DecodingError carrying that path. Each accessor first rejects
 * null or undefined as valueNotFound, then a wrong JSON type as typeMismatch, and only then
 * converts. key and elements hand out child decoders whose paths extend the parent's.
 * parseJsonBytes returns syntax errors as values instead of throwing them.
 */
#include "news/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace corvantis {

namespace {

// Names a JSON type for typeMismatch messages, as in "Expected to decode Bool but found a string
// instead."
QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace

QString DecodingError::describe() const
{
    // An empty path, as for a syntax error, gives the bare description; the path ["display",
    // "priority"] gives "display.priority: <description>".
    if (codingPath.isEmpty())
        return description;
    return codingPath.join(u'.') + u": " + description;
}

void JsonDecoder::fail(DecodingError::Kind kind, const QString& description) const
{
    throw DecodingError{kind, m_path, description};
}

void JsonDecoder::expectNotNull(const char* expected) const
{
    // Undefined is treated like null, so both report valueNotFound rather than typeMismatch.
    if (m_value.isNull() || m_value.isUndefined())
        fail(DecodingError::Kind::valueNotFound,
             u"Expected " + QString::fromLatin1(expected) + u" value but found null instead.");
}

QJsonObject JsonDecoder::object() const
{
    expectNotNull("Dictionary");
    if (!m_value.isObject())
        fail(DecodingError::Kind::typeMismatch,
             u"Expected to decode Dictionary but found " + typeName(m_value) + u" instead.");
    return m_value.toObject();
}

JsonDecoder JsonDecoder::key(const QString& name) const
{
    // Calling object() first makes a non-object parent fail with typeMismatch at the parent's own
    // path, before any lookup.
    const QJsonObject obj = object();
    const auto it = obj.constFind(name);
    if (it == obj.constEnd())
        fail(DecodingError::Kind::keyNotFound, u"No value associated with key \"" + name + u"\".");
    return JsonDecoder(*it, m_path + QStringList{name});
}

std::optional<JsonDecoder> JsonDecoder::optionalKey(const QString& name) const
{
    const QJsonObject obj = object();
    const auto it = obj.constFind(name);
    // A present null counts as absent; a present value of the wrong type still fails later, when
    // it is read.
    if (it == obj.constEnd() || it->isNull())
        return std::nullopt;
    return JsonDecoder(*it, m_path + QStringList{name});
}

qint64 JsonDecoder::toInt64() const
{
    expectNotNull("Int64");
    if (!m_value.isDouble())
        fail(DecodingError::Kind::typeMismatch,
             u"Expected to decode Int64 but found " + typeName(m_value) + u" instead.");
    // A number the parser kept as a 64-bit integer is returned exactly, without the precision a
    // double loses above 2^53.
    const QVariant variant = m_value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    // Otherwise the double must be whole and in range: 3.0 gives 3, while 2.5, infinity or 1e19
    // end in dataCorrupted.
    const double number = m_value.toDouble();
    // 2^63 itself does not fit; every double below it that is whole does.
    if (std::isfinite(number) && number == std::floor(number) && number >= -9223372036854775808.0 &&
        number < 9223372036854775808.0)
        return qint64(number);
    fail(DecodingError::Kind::dataCorrupted,
         u"Parsed JSON number <" + QString::number(number, 'g', 17) + u"> does not fit in Int64.");
}

bool JsonDecoder::toBool() const
{
    expectNotNull("Bool");
    if (!m_value.isBool())
        fail(DecodingError::Kind::typeMismatch,
             u"Expected to decode Bool but found " + typeName(m_value) + u" instead.");
    return m_value.toBool();
}

QString JsonDecoder::toString() const
{
    expectNotNull("String");
    if (!m_value.isString())
        fail(DecodingError::Kind::typeMismatch,
             u"Expected to decode String but found " + typeName(m_value) + u" instead.");
    return m_value.toString();
}

QList<JsonDecoder> JsonDecoder::elements() const
{
    expectNotNull("Array");
    if (!m_value.isArray())
        fail(DecodingError::Kind::typeMismatch,
             u"Expected to decode Array but found " + typeName(m_value) + u" instead.");
    const QJsonArray array = m_value.toArray();
    QList<JsonDecoder> result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        result.append(JsonDecoder(array.at(i), m_path + QStringList{u"Index " + QString::number(i)}));
    return result;
}

QStringList JsonDecoder::toStringList() const
{
    QStringList result;
    // The first non-string element aborts the whole list; no partial list is returned.
    for (const JsonDecoder& element : elements())
        result.append(element.toString());
    return result;
}

QStringList JsonDecoder::objectKeys() const
{
    return object().keys();
}

Decoded<QJsonValue> parseJsonBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return DecodingError{DecodingError::Kind::dataCorrupted,
                             {},
                             u"The given data was not valid JSON: " + error.errorString()};
    // A document that parsed without error is an object or an array, so anything that is not an
    // object is taken as the array.
    if (document.isObject())
        return QJsonValue(document.object());
    return QJsonValue(document.array());
}

} // namespace corvantis
