#pragma once

#include <QString>

#include <memory>

namespace corvantis {

// Capitalises the proper nouns of a text. The newer action family provides the implementation and
// installs it at start-up; until then there is none and sentence case capitalises no proper nouns.
class LinguisticProcessingHelper {
public:
    virtual ~LinguisticProcessingHelper();

    // `target` with the words that the analysis of `source` marks as proper nouns capitalised at the
    // same positions.
    [[nodiscard]] virtual QString capitalizeProperNounsInTargetString(const QString& target,
                                                                      const QString& source) = 0;

    // The installed helper, or none.
    [[nodiscard]] static LinguisticProcessingHelper* sharedInstance();
    // Installs (or, with none, removes) the shared helper. Called once at start-up on the main thread.
    static void installSharedInstance(std::unique_ptr<LinguisticProcessingHelper> helper);
};

} // namespace corvantis
