#pragma once

#include "actions/modern/LinguisticTagger.h"

#include <QString>
#include <QStringList>

namespace corvantis {

// Case of every word by its word class, for the lexical case conversion.
namespace LexicalCase {

// 0 capitalise, 1 leave, 2 upper case, 3 lower case; any other value leaves the word.
struct Modes {
    int firstWord = 0;
    int nouns = 0;
    int properNouns = 0;
    int verbs = 0;
    int verbsContractions = 0;
    int adverbs = 0;
    int adjectives = 0;
    int pronouns = 0;
    int prepositions = 0;
    int otherWords = 0;
    int conjunctions = 0;
    int particles = 0;
    int determiners = 0;
    int numbers = 0;
    int idioms = 0;
    int interjections = 0;
    int classifiers = 0;
    // Words whose exact letters win over every mode, matched against whole runs of letters.
    QStringList forceWords;
};

// The forced words of a "forceWords" text: split at spaces, empty pieces dropped.
[[nodiscard]] QStringList forceWordsFrom(const QString& text);

// Every token of the composed text converted by the mode of its class (the first word by its own
// mode), then the forced words applied.
[[nodiscard]] QString convert(const QString& text, const Modes& modes, const LinguisticTagger& tagger);

} // namespace LexicalCase

} // namespace corvantis
