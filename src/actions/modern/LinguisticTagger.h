#pragma once

#include "actions/RenameActionHelper.h"

#include <QString>

#include <vector>

namespace corvantis {

// Word classes, name types and separator kinds that a tagger gives a token.
enum class LinguisticTag {
    None,
    // Word classes.
    Noun,
    Verb,
    Adjective,
    Adverb,
    Pronoun,
    Determiner,
    Particle,
    Preposition,
    Number,
    Conjunction,
    Interjection,
    Classifier,
    Idiom,
    OtherWord,
    // Separators.
    SentenceTerminator,
    OpenQuote,
    CloseQuote,
    OpenParenthesis,
    CloseParenthesis,
    WordJoiner,
    Dash,
    OtherPunctuation,
    ParagraphBreak,
    OtherWhitespace,
    Whitespace,
    Punctuation,
    Other,
    // Names.
    PersonalName,
    PlaceName,
    OrganizationName,
};

[[nodiscard]] bool isSeparatorTag(LinguisticTag tag);
[[nodiscard]] bool isNameTag(LinguisticTag tag);

struct LinguisticToken {
    // UTF-16 range in the tagged text.
    TextRange range;
    LinguisticTag tag = LinguisticTag::None;
};

// Splits a text into tokens and gives each one a tag. Implementations are immutable once made and
// may be used from several threads at once.
class LinguisticTagger {
public:
    enum Option : unsigned {
        OmitPunctuation = 2,
        OmitWhitespace = 4,
        JoinNames = 16,
    };

    virtual ~LinguisticTagger();

    // The tokens of the whole text in order. Without the omit options they cover the text without
    // gaps, whitespace and punctuation included; with `JoinNames` a run of names separated by single
    // spaces is one token.
    [[nodiscard]] virtual std::vector<LinguisticToken> tokens(const QString& text,
                                                              unsigned options) const = 0;
};

} // namespace corvantis
