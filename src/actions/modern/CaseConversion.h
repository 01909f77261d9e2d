#pragma once

#include "actions/modern/RangeParam.h"

#include <QString>

namespace corvantis {

// Letter-case rules of the newer case actions. Characters are extended grapheme clusters, and every
// mapping is the full mapping of the root locale ("ß" upper-cases to "SS").
namespace CaseConversion {

// The first letter of every word upper-cased; the other letters lower-cased when `forceLowercase`,
// else kept. Words start after whitespace and line breaks (`onlySpaces`), also after punctuation of
// the categories Pc, Pd, Ps, Pe, Pi, Pf and Po (`allPunctuation`), or after every character that is
// neither lower nor upper case (`allNonLetterCharacters`). A non-letter that does not start a word
// ends a pending word start.
[[nodiscard]] QString titleCased(const QString& text, WordLimitsEnum wordLimits, bool forceLowercase);

// The first character of each word (words delimited by spaces, tabs and line terminators) upper-cased
// and every other character lower-cased.
[[nodiscard]] QString capitalized(const QString& text);

// At most five characters, all upper-case letters (Lu, Lt), and unchanged by upper-casing.
[[nodiscard]] bool looksLikeAcronym(const QString& token);

// Whether the first scalar of the character has the Alphabetic property.
[[nodiscard]] bool isLetterCharacter(const QString& character);

} // namespace CaseConversion

} // namespace corvantis
