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

// The text before its first line break (line feed, carriage return, vertical tab, form feed, next
// line, line or paragraph separator); the whole text when it has none.
[[nodiscard]] QString firstLineOf(const QString& text);

// Joins with ", " after removing line breaks from both ends of each element.
[[nodiscard]] QString joinedWithCommaSpace(const QStringList& list);
// As above, each element in quotation marks.
[[nodiscard]] QString quotedJoinedWithCommaSpace(const QStringList& list);

// The text with every control character written out, so that printing a file name can neither split
// its line, move the cursor, recolour a terminal nor show its characters in another order: "\\" for a
// backslash, "\t", "\n" and "\r", "\xHH" with the code point for the other controls (U+0000 to
// U+001F, U+007F to U+009F), and "\uHHHH" for the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) and the line and paragraph separators (U+2028, U+2029).
[[nodiscard]] QString escapedControlCharacters(const QString& text);
// Whether escapedControlCharacters writes this UTF-16 unit out.
[[nodiscard]] bool isEscapedWhenPrinted(char16_t unit);

// A tool tip that shows exactly this text. A tool tip guesses whether its text is markup, so a file
// name such as "<img src=...>" would show a picture and "a &amp; b" a lone "&": the text goes out
// escaped inside a paragraph that keeps its spaces, which is always read as markup. Empty stays empty.
[[nodiscard]] QString plainToolTip(const QString& text);
// A menu item's title from data (a preset's name): every "&" doubled, so that it shows and marks no
// shortcut.
[[nodiscard]] QString menuTitleFromData(const QString& text);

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
