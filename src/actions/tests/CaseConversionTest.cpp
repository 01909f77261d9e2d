/*
 * Checks the case conversions used by renaming: full Unicode upper and lower mappings, title
 * casing, capitalizing words, and the acronym test. Title casing depends on two inputs: which
 * characters start a word, and whether the rest of each word is forced to lower case. Each
 * title-case row runs through CaseConversion::titleCased, and its input is named by SCOPED_TRACE
 * so a failing row can be identified.
 */
#include "actions/modern/CaseConversion.h"

#include "actions/UnicodeText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using WordStart = WordLimitsEnum;

TEST(CaseConversion, FullMappingsOfTheRootLocale)
{
    // This is a full mapping: one sharp s upper-cases to two letters, so six characters in give
    // seven out.
    EXPECT_EQ(upperCased(u"straße"_s), u"STRASSE"_s);
    EXPECT_EQ(lowerCased(u"ÀÉÎ"_s), u"àéî"_s);
    // Empty input gives empty output.
    EXPECT_EQ(upperCased(u""_s), u""_s);
}

TEST(CaseConversion, TitleCaseTable)
{
    struct Row {
        QString text;
        WordLimitsEnum wordStart;
        bool force;
        QString expected;
    };
    // With onlySpaces, only whitespace (space, tab, newline) starts a word. With allPunctuation,
    // apostrophes, hyphens, brackets and underscores also start a word, but '+' and digits do not.
    // With allNonLetterCharacters, any non-letter starts a word, so "3rd" becomes "3Rd". When
    // force is false the rest of each word keeps its case; when true it is lower-cased. A
    // combining accent after the first letter is left as it is.
    const Row rows[] = {
        {u"hello wORLD"_s, WordStart::onlySpaces, true, u"Hello World"_s},
        {u"o'neill-smith"_s, WordStart::onlySpaces, true, u"O'neill-smith"_s},
        {u"3rd place"_s, WordStart::onlySpaces, true, u"3rd Place"_s},
        {u"(hello)"_s, WordStart::onlySpaces, true, u"(hello)"_s},
        {u"hello_world"_s, WordStart::onlySpaces, true, u"Hello_world"_s},
        {u"o'neill-smith"_s, WordStart::allPunctuation, true, u"O'Neill-Smith"_s},
        {u"(hello)"_s, WordStart::allPunctuation, true, u"(Hello)"_s},
        {u"hello_world"_s, WordStart::allPunctuation, true, u"Hello_World"_s},
        {u"a+b"_s, WordStart::allPunctuation, true, u"A+b"_s},
        {u"3rd"_s, WordStart::allPunctuation, true, u"3rd"_s},
        {u"a+b"_s, WordStart::allNonLetterCharacters, true, u"A+B"_s},
        {u"3rd"_s, WordStart::allNonLetterCharacters, true, u"3Rd"_s},
        {u"don't"_s, WordStart::allNonLetterCharacters, true, u"Don'T"_s},
        {u"iPHONE case"_s, WordStart::onlySpaces, false, u"IPHONE Case"_s},
        {u"iPHONE case"_s, WordStart::onlySpaces, true, u"Iphone Case"_s},
        {u"a\tb\nc"_s, WordStart::onlySpaces, true, u"A\tB\nC"_s},
        {u"a\tb\nc"_s, WordStart::allPunctuation, true, u"A\tB\nC"_s},
        {u"ßa"_s, WordStart::onlySpaces, true, u"SSa"_s},
        {u"日本 test"_s, WordStart::onlySpaces, true, u"日本 Test"_s},
        {u"e\u0301cole"_s, WordStart::onlySpaces, true, u"E\u0301cole"_s},
        {u""_s, WordStart::onlySpaces, true, u""_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(CaseConversion::titleCased(row.text, row.wordStart, row.force), row.expected);
    }
}

TEST(CaseConversion, CapitalisedWordsAndAcronyms)
{
    // Tabs also break words here, and the letters after each word's first are lowered.
    EXPECT_EQ(CaseConversion::capitalized(u"mcDONALD new\tyork"_s), u"Mcdonald New\tYork"_s);
    // A word of four capitals passes, while six capitals, mixed case or a digit all fail.
    EXPECT_TRUE(CaseConversion::looksLikeAcronym(u"NASA"_s));
    EXPECT_FALSE(CaseConversion::looksLikeAcronym(u"ABCDEF"_s));
    EXPECT_FALSE(CaseConversion::looksLikeAcronym(u"NaSA"_s));
    EXPECT_FALSE(CaseConversion::looksLikeAcronym(u"A1"_s));
}

} // namespace
} // namespace corvantis
