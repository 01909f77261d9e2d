#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// "jpg, raw ,,tif" -> {"jpg", "raw", "tif"}. Empty pieces are dropped before trimming, so a piece of
// blanks alone stays as an empty string; callers that build extension lists drop those themselves.
[[nodiscard]] QStringList trimmedCommaSeparatedComponents(const QString& text);

// Path helpers with the usual conventions: duplicate and trailing slashes go, the root stays "/".
[[nodiscard]] QString appendingPathComponent(const QString& path, const QString& component);
[[nodiscard]] QString lastPathComponent(const QString& path);
[[nodiscard]] QString deletingPathExtension(const QString& path);

// Joins with ", " after removing line breaks from both ends of each element.
[[nodiscard]] QString joinedWithCommaSpace(const QStringList& list);
// As above, each element in quotation marks.
[[nodiscard]] QString quotedJoinedWithCommaSpace(const QStringList& list);

// The text with every control character written out, so that printing a file name can neither split
// its line nor move the cursor or recolour a terminal: "\\" for a backslash, "\t", "\n" and "\r", and
// "\xHH" with the code point for the other controls (U+0000 to U+001F, U+007F to U+009F).
[[nodiscard]] QString escapedControlCharacters(const QString& text);

// Which of the two interface languages (English, German) the user prefers.
class LocalizationManager {
public:
    LocalizationManager();
    // For tests: decides from the given language list instead of the system's.
    explicit LocalizationManager(const QStringList& preferredLanguages);

    [[nodiscard]] bool german() const { return m_german; }
    [[nodiscard]] bool english() const { return m_english; }

private:
    bool m_german = false;
    bool m_english = true;
};

} // namespace corvantis
