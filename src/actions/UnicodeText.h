#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace corvantis {

// Unicode algorithms whose results the actions depend on. They go through ICU, so positions and
// character boundaries agree with the rest of the program whatever Qt's own tables say.

// The canonical composed form (NFC). A name that is already composed comes back as the same shared
// string without a copy, which is nearly every name.
[[nodiscard]] QString composedForm(const QString& text);
[[nodiscard]] bool isComposedForm(const QString& text);
// The canonical decomposed form (NFD).
[[nodiscard]] QString decomposedForm(const QString& text);
// Whether any text in canonical composition stays so with this text after it: true when every code
// unit lies below U+0300, where code points are composed themselves and never combine with or
// reorder around what precedes them.
[[nodiscard]] bool keepsComposedWhenAppended(QStringView text);

// What one look over a name tells: whether it holds a ":" and whether it holds a code unit of a
// surrogate pair (and so may be broken UTF-16).
struct NameFacts {
    bool colon = false;
    bool surrogate = false;

    NameFacts& operator|=(const NameFacts& other)
    {
        colon = colon || other.colon;
        surrogate = surrogate || other.surrogate;
        return *this;
    }
};

[[nodiscard]] NameFacts factsOf(QStringView text);
// `composedForm`, with the facts of the composed text taken in the same look: a name grown long over
// many steps is read once instead of twice.
[[nodiscard]] QString composedForm(const QString& text, NameFacts& facts);

// The composed character sequences (user-perceived characters) of the text, in order: a base
// character with its combining marks, or a surrogate pair, is one element.
[[nodiscard]] QStringList decomposeIntoStringArray(const QString& text);

// The first composed character sequence, or the empty string for an empty text.
[[nodiscard]] QString firstComposedCharacter(const QString& text);

// `position` when it lies between two composed character sequences (or at either end); otherwise the end
// of the sequence it falls into, or its start when `backward`. Text put there never separates a base
// character from its marks nor the halves of a surrogate pair.
[[nodiscard]] qsizetype composedCharacterBoundary(const QString& text, qsizetype position, bool backward);

// Length in UTF-16 code units of the composed character sequence that starts at `position`.
[[nodiscard]] qsizetype composedCharacterLengthAt(const QString& text, qsizetype position);

// Where each user-perceived character (extended grapheme cluster) starts, in UTF-16 code units, followed
// by the text's length: n characters give n + 1 offsets, an empty text the single offset 0.
[[nodiscard]] std::vector<qsizetype> characterBoundaries(const QString& text);

// ICU's full case folding (default rules), for comparisons that ignore case ("ß" folds to "ss").
[[nodiscard]] QString caseFolded(QStringView text);

// Full case mappings of the root locale, independent of the user's language ("ß" upper-cases to "SS").
[[nodiscard]] QString upperCased(const QString& text);
[[nodiscard]] QString lowerCased(const QString& text);

} // namespace corvantis
