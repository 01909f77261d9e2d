/*
 * Tests LexicalCase::convert, which recases each word of a text by the mode set for its word
 * class. Most rows use a fake tagger with fixed tags, so each expected result depends only on the
 * modes. A final check runs the real English tagger with every mode at 0.
 */
#include "actions/modern/EnglishTagger.h"
#include "actions/modern/LexicalCase.h"
#include "actions/tests/FakeLinguisticTagger.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::FakeLinguisticTagger;

// Sets all seventeen word-class mode fields in Modes to the same value, so a test changes only the
// one field that matters for it.
LexicalCase::Modes allModes(int mode)
{
    LexicalCase::Modes modes;
    for (int* field :
         {&modes.firstWord, &modes.nouns, &modes.properNouns, &modes.verbs, &modes.verbsContractions,
          &modes.adverbs, &modes.adjectives, &modes.pronouns, &modes.prepositions, &modes.otherWords,
          &modes.conjunctions, &modes.particles, &modes.determiners, &modes.numbers, &modes.idioms,
          &modes.interjections, &modes.classifiers})
        *field = mode;
    return modes;
}

TEST(LexicalCase, ConversionTableWithFixedTags)
{
    const FakeLinguisticTagger tagger({
        {u"("_s, LinguisticTag::OpenParenthesis},
        {u")"_s, LinguisticTag::CloseParenthesis},
        {u"-"_s, LinguisticTag::Dash},
        {u"'s"_s, LinguisticTag::Verb},
        {u"\u2019s"_s, LinguisticTag::Verb},
        {u"he"_s, LinguisticTag::Pronoun},
        {u"01"_s, LinguisticTag::Number},
    });
    LexicalCase::Modes firstUpper = allModes(1);
    firstUpper.firstWord = 2;
    LexicalCase::Modes contractions = allModes(1);
    contractions.verbsContractions = 2;
    LexicalCase::Modes forced = allModes(1);
    forced.nouns = 2;
    // forceWordsFrom splits on whitespace and drops empty pieces. Each forced word keeps its own
    // spelling wherever it matches, even inside "x-iphone". A whitespace-only list gives no words.
    forced.forceWords = LexicalCase::forceWordsFrom(u" iPhone  macOS AT&T iPhone,iPad IPHONE"_s);
    const LexicalCase::Modes unknownMode = allModes(7);
    LexicalCase::Modes lowerNumbers = allModes(3);
    lowerNumbers.firstWord = 2;

    struct Row {
        QString text;
        LexicalCase::Modes modes;
        QString expected;
    };
    const Row rows[] = {
        {u"the quick brown fox"_s, allModes(0), u"The Quick Brown Fox"_s},
        {u"hello world"_s, firstUpper, u"HELLO world"_s},
        {u"(hello) world"_s, firstUpper, u"(HELLO) world"_s},
        {u"he 's he \u2019s"_s, contractions, u"he 'S he \u2019s"_s},
        {u"iphone x-iphone at&t"_s, forced, u"iPhone X-iPhone AT&T"_s},
        {u"Mixed CASE"_s, unknownMode, u"Mixed CASE"_s},
        {u"01 the SONG"_s, lowerNumbers, u"01 THE song"_s},
        {u""_s, allModes(0), u""_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(LexicalCase::convert(row.text, row.modes, tagger), row.expected);
    }
    EXPECT_TRUE(LexicalCase::forceWordsFrom(u"   "_s).isEmpty());
}

TEST(LexicalCase, RealTaggerCapitalisesEveryWordByDefault)
{
    // The shared tagger loads data from disk, so the test stops if loading failed.
    const auto& tagger = EnglishTagger::shared();
    ASSERT_TRUE(tagger.ok());
    EXPECT_EQ(LexicalCase::convert(u"the quick brown fox"_s, allModes(0), *tagger.value()),
              u"The Quick Brown Fox"_s);
}

} // namespace
} // namespace corvantis
