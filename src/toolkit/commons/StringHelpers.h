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
// its line, move the cursor, recolour a terminal, show its characters in another order nor hide any:
// "\\" for a backslash, "\t", "\n" and "\r", "\xHH" with the code point for the other controls
// (U+0000 to U+001F, U+007F to U+009F), and "\uHHHH" ("\UHHHHHHHH" beyond U+FFFF) for the line and
// paragraph separators (U+2028, U+2029), the format characters (the bidirectional controls, U+200B,
// U+FEFF, U+00AD, U+2060, U+E0001 and the like) and the fillers drawn as nothing (U+115F, U+1160,
// U+3164, U+FFA0, U+17B4, U+17B5). The joiners U+200C and U+200D stay between two characters outside
// ASCII, where they shape emoji and scripts, and the tags of a flag after U+1F3F4 stay too.
[[nodiscard]] QString escapedControlCharacters(const QString& text);
// Whether escapedControlCharacters may write this character out (a joiner or a tag only in some places).
[[nodiscard]] bool mayBeEscapedWhenPrinted(char32_t codePoint);

// Outside text (a name as it is on disk, a path, a preset's name) as the window shows it: written out as
// the command line prints it, but with a backslash as it is, and isolated left to right (U+2066 ...
// U+2069) when it holds right-to-left text or a bidirectional control, so that it cannot reorder the
// words around it and reads in the same order in every view, whatever its first letter, as on a
// terminal. Left-to-right text needs no isolating in this left-to-right interface and stays as it is. Where
// `starts` is given, it receives for every UTF-16 unit of the text where its form begins in the
// result, and the result's length at the end, so that ranges of the text can be found in it.
[[nodiscard]] QString displayedText(const QString& text, QList<qsizetype>* starts = nullptr);
// A name of the records ("/" where the disk has ":") as the window shows it: as it will be on disk,
// then as displayedText.
[[nodiscard]] QString displayedName(const QString& displayName);
// A text of the program that quotes outside text (a problem's message): written out as displayedText
// writes it, but never isolated, which would let a name at its start turn the whole sentence around.
[[nodiscard]] QString displayedMessage(const QString& text);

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
