#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace corvantis {

// Why a JSON document could not be read as a record: the kind of failure, the coding path of the
// failing key (object keys, and "Index n" for array elements) and its description.
struct DecodingError {
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch, valueNotFound };
    Kind kind = Kind::dataCorrupted;
    QStringList codingPath;
    QString description;

    // The path joined with "." and the description, for logs.
    [[nodiscard]] QString describe() const;
};

// A value or the reason it could not be decoded.
template <typename T> using Decoded = std::variant<T, DecodingError>;

// A JSON value with its coding path. The reading operations throw `DecodingError`; the records catch
// it at their edge (`decode...` functions), so no half-read record ever leaves them.
class JsonDecoder {
public:
    JsonDecoder(QJsonValue value, QStringList path)
        : m_value(std::move(value))
        , m_path(std::move(path))
    {
    }

    [[nodiscard]] const QStringList& codingPath() const { return m_path; }
    [[nodiscard]] const QJsonValue& value() const { return m_value; }

    // A required key: missing throws keyNotFound, null throws valueNotFound when read.
    [[nodiscard]] JsonDecoder key(const QString& name) const;
    // An optional key: none when absent or null.
    [[nodiscard]] std::optional<JsonDecoder> optionalKey(const QString& name) const;

    [[nodiscard]] qint64 toInt64() const;
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] QList<JsonDecoder> elements() const;
    [[nodiscard]] QStringList toStringList() const;
    // The keys of an object in the object's own order.
    [[nodiscard]] QStringList objectKeys() const;

    [[noreturn]] void fail(DecodingError::Kind kind, const QString& description) const;

private:
    [[nodiscard]] QJsonObject object() const;
    void expectNotNull(const char* typeName) const;

    QJsonValue m_value;
    QStringList m_path;
};

// Parses bytes as JSON: a syntax error is a dataCorrupted error with an empty path.
[[nodiscard]] Decoded<QJsonValue> parseJsonBytes(const QByteArray& bytes);

} // namespace corvantis
