/*
 * Implements the letter-case rules with ICU character properties over the grapheme clusters
 * produced by decomposeIntoStringArray. titleCased and capitalized walk the clusters with a
 * word-start flag. titleCased finds word starts by the chosen WordLimitsEnum, while capitalized
 * uses only spaces, tabs and line terminators. The case tests first try ICU's binary properties on
 * single-scalar clusters, then compare the cluster with its own upper and lower mappings.
 * capitalized skips the cluster split entirely for all-ASCII text.
 */
#include "actions/modern/CaseConversion.h"

#include "actions/UnicodeText.h"

#include <unicode/uchar.h>

#include <QStringList>

#include <algorithm>

namespace corvantis::CaseConversion {

namespace {

// Returns the first code point of a cluster, joining a valid surrogate pair. An empty cluster
// yields 0, and a lone surrogate yields its own unit.
char32_t firstScalar(const QString& character)
{
    if (character.isEmpty())
        return 0;
    const QChar high = character.at(0);
    if (high.isHighSurrogate() && character.size() > 1 && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, character.at(1));
    return high.unicode();
}

// A two-unit cluster counts as one scalar when it starts with a high surrogate; the second unit is
// not checked.
bool isSingleScalar(const QString& character)
{
    return character.size() == 1 || (character.size() == 2 && character.at(0).isHighSurrogate());
}

bool isLineBreak(char32_t c)
{
    // Covers LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrLineBreak(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE) || isLineBreak(c);
}

bool isPunctuation(char32_t c)
{
    switch (u_charType(UChar32(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

// A cluster has case if either mapping changes it or, for a single scalar, if ICU marks it Cased.
// A digit such as "5" maps to itself both ways, is not Cased, and fails.
bool hasCase(const QString& character, const QString& upper, const QString& lower)
{
    return upper != character || lower != character ||
           (isSingleScalar(character) && u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_CASED));
}

bool isLowerCaseCharacter(const QString& character)
{
    // The property shortcut settles single scalars. Other clusters, such as a letter with accents,
    // are lower case when lower-casing leaves them unchanged and they have case.
    if (isSingleScalar(character) && u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_LOWERCASE))
        return true;
    const QString lower = lowerCased(character);
    return lower == character && hasCase(character, upperCased(character), lower);
}

bool isUpperCaseCharacter(const QString& character)
{
    if (isSingleScalar(character) && u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_UPPERCASE))
        return true;
    const QString upper = upperCased(character);
    return upper == character && hasCase(character, upper, lowerCased(character));
}

bool startsWord(const QString& character, WordLimitsEnum wordLimits)
{
    const char32_t c = firstScalar(character);
    switch (wordLimits) {
    case WordLimitsEnum::onlySpaces:
        return isWhitespaceOrLineBreak(c);
    case WordLimitsEnum::allPunctuation:
        return isPunctuation(c) || isWhitespaceOrLineBreak(c);
    case WordLimitsEnum::allNonLetterCharacters:
        // Any cluster that is neither lower nor upper case starts a word, a digit for example.
        return !isLowerCaseCharacter(character) && !isUpperCaseCharacter(character);
    }
    // Reached only for a value outside the enum's listed cases.
    return false;
}

bool isSpaceTabOrLineTerminator(char32_t c)
{
    return c == u' ' || c == u'\t' || isLineBreak(c);
}

} // namespace

bool isLetterCharacter(const QString& character)
{
    // An empty string gives scalar 0, which is not alphabetic.
    return u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_ALPHABETIC);
}

QString titleCased(const QString& text, WordLimitsEnum wordLimits, bool forceLowercase)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    const QStringList characters = decomposeIntoStringArray(text);
    for (const QString& character : characters) {
        // Letters use up the pending word start. Non-letters are copied as they are and set the
        // flag through startsWord. So "o'neil" becomes "O'Neil" under allPunctuation, but "O'neil"
        // under onlySpaces, where the apostrophe clears the start.
        if (isLetterCharacter(character)) {
            if (atWordStart)
                result += upperCased(character);
            else if (forceLowercase)
                result += lowerCased(character);
            else
                result += character;
            atWordStart = false;
        } else {
            result += character;
            atWordStart = startsWord(character, wordLimits);
        }
    }
    return result;
}

QString capitalized(const QString& text)
{
    // Most words of file names are plain ASCII: no break iterator needed.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString result = text;
        bool atWordStart = true;
        for (QChar& c : result) {
            const char16_t unit = c.unicode();
            // In the ASCII path, only space, tab and LF through CR end a word; digits and
            // punctuation stay inside it. So "hello-WORLD" gives "Hello-world".
            if (unit == u' ' || unit == u'\t' || (unit >= 0x0A && unit <= 0x0D)) {
                atWordStart = true;
                continue;
            }
            // Adding or subtracting 32 moves an ASCII letter between cases.
            if (atWordStart && unit >= u'a' && unit <= u'z')
                c = QChar(char16_t(unit - 32));
            else if (!atWordStart && unit >= u'A' && unit <= u'Z')
                c = QChar(char16_t(unit + 32));
            atWordStart = false;
        }
        return result;
    }

    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    const QStringList characters = decomposeIntoStringArray(text);
    for (const QString& character : characters) {
        // The general path also ends words on NEL and the Unicode separators, and uses the full
        // mappings, so a word-initial "ß" becomes "SS".
        if (isSpaceTabOrLineTerminator(firstScalar(character))) {
            result += character;
            atWordStart = true;
        } else {
            result += atWordStart ? upperCased(character) : lowerCased(character);
            atWordStart = false;
        }
    }
    return result;
}

bool looksLikeAcronym(const QString& token)
{
    // The cluster count caps the length, but the category check below runs over every scalar. So
    // "E" with a combining acute is one cluster, yet fails on the accent's category Mn.
    if (token.isEmpty() || upperCased(token) != token || decomposeIntoStringArray(token).size() > 5)
        return false;
    for (const uint scalar : token.toUcs4()) {
        const int8_t category = u_charType(UChar32(scalar));
        if (category != U_UPPERCASE_LETTER && category != U_TITLECASE_LETTER)
            return false;
    }
    return true;
}

} // namespace corvantis::CaseConversion
