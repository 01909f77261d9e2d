#pragma once

#include "actions/LinguisticProcessingHelper.h"
#include "actions/modern/LinguisticTagger.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace corvantis {

// Proper-noun capitalisation for sentence case, from the names, acronyms and the pronoun "I" that a
// word-class tagger finds in the text before its case was changed.
class TaggerLinguisticProcessingHelper final : public LinguisticProcessingHelper {
public:
    // Without a tagger, the shared English tagger, read on first use.
    explicit TaggerLinguisticProcessingHelper(std::shared_ptr<const LinguisticTagger> tagger = nullptr);

    // `target` with the names, acronyms and "I" of `source` written back over it. The target may differ
    // in length where a case mapping changed it ("ß" to "SS"): token ranges are carried over through the
    // case mappings, and a token that cannot be placed is left alone.
    [[nodiscard]] QString capitalizeProperNounsInTargetString(const QString& target,
                                                              const QString& source) override;
    // The names and acronyms of the text, in order.
    [[nodiscard]] QStringList extractProperNounsInEnglishWithText(const QString& text);

    // A noun or a name of at most five characters, all of them capitals. Names count too, so "USA" as a
    // place keeps its capitals.
    [[nodiscard]] static bool isAcronym(const QString& token, LinguisticTag tag);

    // The tagger, or none when its data cannot be read (the error is logged once).
    [[nodiscard]] const LinguisticTagger* tagger() const;

private:
    std::shared_ptr<const LinguisticTagger> m_tagger;
};

// The tagger the newer case actions use when none is given: the shared English tagger, or none with
// its error logged once.
[[nodiscard]] std::shared_ptr<const LinguisticTagger> sharedEnglishTagger();
// The problem a step that needs the word classes records for each file when they cannot be read.
[[nodiscard]] QString wordClassesUnavailableProblem();

} // namespace corvantis
