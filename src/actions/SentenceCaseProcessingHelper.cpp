/*
 * Turns text into sentence case: every code unit up to and including the first cased letter is
 * upper-cased with the root locale, the rest is optionally lower-cased, and proper nouns are
 * optionally capitalised again by the shared linguistic helper when one is installed. Both
 * `isLetter` and the scan in `process` test a code point only by its Unicode general category, so
 * letters without case never count as letters here.
 */
#include "actions/SentenceCaseProcessingHelper.h"

#include "actions/LinguisticProcessingHelper.h"
#include "actions/UnicodeText.h"

#include <unicode/uchar.h>

#include <QStringView>

namespace corvantis {

namespace {

bool isCasedLetter(char32_t codePoint)
{
    // Modifier letters and other uncased letters, such as CJK ideographs, fall to the default
    // branch and answer false.
    switch (u_charType(UChar32(codePoint))) {
    case U_LOWERCASE_LETTER:
    case U_UPPERCASE_LETTER:
    case U_TITLECASE_LETTER:
        return true;
    default:
        return false;
    }
}

} // namespace

bool SentenceCaseProcessingHelper::isLetter(const QString& character)
{
    const QList<uint> codePoints = character.toUcs4();
    for (uint codePoint : codePoints) {
        if (isCasedLetter(codePoint))
            return true;
    }
    return false;
}

QString SentenceCaseProcessingHelper::process(const QString& text, bool forceLowerCase,
                                              bool capitalizeProperNouns)
{
    // The first letter ends the upper-cased head; code points, so a letter outside the Basic
    // Multilingual Plane counts and its surrogates are never split.
    qsizetype headEnd = text.size();
    for (qsizetype i = 0; i < text.size();) {
        char32_t codePoint = text.at(i).unicode();
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        i += length;
        if (isCasedLetter(codePoint)) {
            // For "12 ab" the head ends after "a" (headEnd 4), which gives "12 Ab". A text with no
            // cased letter keeps headEnd at its size and is upper-cased whole.
            headEnd = i;
            break;
        }
    }
    const QString tail = text.mid(headEnd);
    QString result = upperCased(text.left(headEnd)) + (forceLowerCase ? lowerCased(tail) : tail);
    if (capitalizeProperNouns) {
        if (LinguisticProcessingHelper* helper = LinguisticProcessingHelper::sharedInstance())
            result = helper->capitalizeProperNounsInTargetString(result, text);
    }
    return result;
}

} // namespace corvantis
