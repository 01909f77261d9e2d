/*
 * Converts the case of each word by its word class. The tagger cuts the composed text into tagged
 * tokens, and `convert` maps each tag to a mode through `classMode` and applies it with
 * `applyMode`. Text between tokens is copied unchanged. `applyForceWords` then swaps in the forced
 * words for matching whole runs of letters. The first real word takes the first-word mode instead
 * of its class mode.
 */
#include "actions/modern/LexicalCase.h"

#include "actions/UnicodeText.h"
#include "actions/modern/CaseConversion.h"

#include <unicode/uchar.h>

using namespace Qt::StringLiterals;

namespace corvantis::LexicalCase {

namespace {

// Mode 1 and every value other than 0, 2 and 3 return the token as given.
QString applyMode(const QString& token, int mode)
{
    switch (mode) {
    case 0:
        return CaseConversion::capitalized(token);
    case 2:
        return upperCased(token);
    case 3:
        return lowerCased(token);
    default:
        return token;
    }
}

// Whether a Number token is written with decimal digits; such a number ("01") does not take the
// first word's mode, so the first real word after a track number still does.
bool hasDecimalDigit(const QString& token)
{
    // Works on code points, so decimal digits outside the basic plane are found too.
    for (const uint scalar : token.toUcs4()) {
        if (u_charType(UChar32(scalar)) == U_DECIMAL_DIGIT_NUMBER)
            return true;
    }
    return false;
}

// The three name tags share one mode. A verb token that starts with an apostrophe, such as a
// split-off contraction, takes the contraction mode. Separator tags fall to the default and are
// left as they are.
int classMode(const Modes& modes, LinguisticTag tag, const QString& token)
{
    switch (tag) {
    case LinguisticTag::Noun:
        return modes.nouns;
    case LinguisticTag::PersonalName:
    case LinguisticTag::PlaceName:
    case LinguisticTag::OrganizationName:
        return modes.properNouns;
    case LinguisticTag::Verb:
        return token.startsWith(u'\'') ? modes.verbsContractions : modes.verbs;
    case LinguisticTag::Adverb:
        return modes.adverbs;
    case LinguisticTag::Adjective:
        return modes.adjectives;
    case LinguisticTag::Pronoun:
        return modes.pronouns;
    case LinguisticTag::Preposition:
        return modes.prepositions;
    case LinguisticTag::OtherWord:
        return modes.otherWords;
    case LinguisticTag::Conjunction:
        return modes.conjunctions;
    case LinguisticTag::Particle:
        return modes.particles;
    case LinguisticTag::Determiner:
        return modes.determiners;
    case LinguisticTag::Number:
        return modes.numbers;
    case LinguisticTag::Idiom:
        return modes.idioms;
    case LinguisticTag::Interjection:
        return modes.interjections;
    case LinguisticTag::Classifier:
        return modes.classifiers;
    default:
        return 1;
    }
}

// Matching ignores case and composition, because each forced word and each letter run is
// lower-cased and composed before comparing. A match is replaced by the forced word's own letters.
// Only whole runs match: with "DVD" forced, "dvd" becomes "DVD" but "dvds" stays. With duplicate
// forced words the first one in the list wins.
QString applyForceWords(const QString& text, const QStringList& forceWords)
{
    if (forceWords.isEmpty())
        return text;
    QStringList folded;
    folded.reserve(forceWords.size());
    for (const QString& word : forceWords)
        folded.append(composedForm(lowerCased(word)));

    QString result;
    result.reserve(text.size());
    QString run;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        const qsizetype found = folded.indexOf(composedForm(lowerCased(run)));
        result += found >= 0 ? forceWords.at(found) : run;
        run.clear();
    };
    for (const QString& character : decomposeIntoStringArray(text)) {
        if (CaseConversion::isLetterCharacter(character)) {
            run += character;
        } else {
            endRun();
            result += character;
        }
    }
    endRun();
    return result;
}

} // namespace

QStringList forceWordsFrom(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QString convert(const QString& text, const Modes& modes, const LinguisticTagger& tagger)
{
    const QString composed = composedForm(text);
    QString result;
    result.reserve(composed.size());
    bool firstWordPending = true;
    // Text a tagger leaves between its tokens is kept as it is, so no character is ever lost.
    qsizetype position = 0;
    for (const LinguisticToken& token : tagger.tokens(composed, LinguisticTagger::JoinNames)) {
        const qsizetype start = token.range.location;
        const qsizetype end = start + token.range.length;
        // Skips tokens that overlap text already written, are empty or run past the end, so no
        // character is written twice. Their text comes through the gap slices instead.
        if (start < position || end <= start || end > composed.size())
            continue;
        result += QStringView(composed).mid(position, start - position);
        position = end;
        const QString piece = composed.mid(start, end - start);
        const bool separator = isSeparatorTag(token.tag);
        const bool digits = token.tag == LinguisticTag::Number && hasDecimalDigit(piece);
        // Only separators and digit numbers are passed over, so a token tagged None also ends the
        // wait for the first word. In "01 - hello" the first-word mode goes to "hello".
        if (firstWordPending && !separator && !digits) {
            firstWordPending = false;
            result += applyMode(piece, modes.firstWord);
            continue;
        }
        // Tokens without a tag keep their text.
        result +=
            token.tag == LinguisticTag::None ? piece : applyMode(piece, classMode(modes, token.tag, piece));
    }
    result += QStringView(composed).mid(position);
    return applyForceWords(result, modes.forceWords);
}

} // namespace corvantis::LexicalCase
