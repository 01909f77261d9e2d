#pragma once

#include <QString>

namespace corvantis {

// Sentence case for the newer actions: only the start of the whole text counts as a sentence start.
class SentenceCaseProcessingHelper {
public:
    // Everything up to and including the first letter upper-cased; the rest lower-cased when
    // `forceLowerCase` is set, else as it was; then, when asked and a linguistic helper is installed,
    // proper nouns capitalised as the analysis of `text` finds them.
    [[nodiscard]] static QString process(const QString& text, bool forceLowerCase,
                                         bool capitalizeProperNouns);
    // Whether the text holds a lower-case, upper-case or title-case letter.
    [[nodiscard]] static bool isLetter(const QString& character);
};

} // namespace corvantis
