#pragma once

#include "actions/modern/LexicalCase.h"
#include "actions/modern/TavinBasedAction.h"

#include <memory>

namespace corvantis {

class LinguisticTagger;

// "LexicalCaseConversion": the case of every word chosen by its word class, with forced words that
// keep their exact letters. Its parameters live in the dictionary of the base; a snapshot of them is
// taken before every execution.
class LexicalCaseConversionAction : public TavinBasedAction {
public:
    LexicalCaseConversionAction();
    ~LexicalCaseConversionAction() override;

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] bool hasCustomFragmentSelectionControl() override { return true; }
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString primaryUserDescription() override;
    [[nodiscard]] QString userDescription2() override;
    void prepareForExecution() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    // The snapshot the last preparation took.
    [[nodiscard]] const LexicalCase::Modes& modes() const { return m_modes; }
    // The tagger to use instead of the shared English one.
    void setTagger(std::shared_ptr<const LinguisticTagger> tagger) { m_tagger = std::move(tagger); }

protected:
    [[nodiscard]] QStringList numberKeys() const override;

private:
    LexicalCase::Modes m_modes;
    std::shared_ptr<const LinguisticTagger> m_tagger;
};

} // namespace corvantis
