#pragma once

#include <QString>

namespace corvantis {

// Letter-case rules of the newer case actions. Characters are extended grapheme clusters, and every
// mapping is the full mapping of the root locale ("ß" upper-cases to "SS").
namespace CaseConversion {

// Which characters start a word in title case.
enum class WordStart {
    // Whitespace and line breaks only.
    spaces,
    // Punctuation (categories Pc, Pd, Ps, Pe, Pi, Pf, Po), whitespace and line breaks.
    punctuation,
    // Everything that is neither lower case nor upper case.
    nonLetters,
};

// The first letter of every word upper-cased; the other letters lower-cased when `forceLowercase`,
// else kept. A non-letter that does not start a word ends a pending word start.
[[nodiscard]] QString titleCased(const QString& text, WordStart wordStart, bool forceLowercase);

// The first character of each word (words delimited by spaces, tabs and line terminators) upper-cased
// and every other character lower-cased.
[[nodiscard]] QString capitalized(const QString& text);

// At most five characters, all upper-case letters (Lu, Lt), and unchanged by upper-casing.
[[nodiscard]] bool looksLikeAcronym(const QString& token);

// Whether the first scalar of the character has the Alphabetic property.
[[nodiscard]] bool isLetterCharacter(const QString& character);

} // namespace CaseConversion

} // namespace corvantis
