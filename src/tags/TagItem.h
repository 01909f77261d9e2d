#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

class FileMO;

// One tag of the tag library: the token a pattern names ("<ImageWidth>", brackets included), the text
// the panels show beside it, its panel category, and how a file's value is obtained. Set up once while
// the library is built; read from any thread afterwards.
class TagItem {
public:
    // A file's value as text, or none when the file lacks it. The record may be absent (a name renamed
    // without a store): a tag that reads the file then has no value.
    using TransformValue = std::function<std::optional<QString>(FileMO* file)>;

    TagItem(QString name, QString description, TransformValue transformValue, QString category,
            bool hidden = false);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& description() const { return m_description; }
    // "image", "camera", "date", "music", "spotlight" or "misc".
    [[nodiscard]] const QString& category() const { return m_category; }
    // Resolves like any other tag, but no panel lists it.
    [[nodiscard]] bool hidden() const { return m_hidden; }

    [[nodiscard]] std::optional<QString> extractStringFromFile(FileMO* file) const;

private:
    QString m_name;
    QString m_description;
    TransformValue m_transformValue;
    QString m_category;
    bool m_hidden = false;
};

} // namespace corvantis
