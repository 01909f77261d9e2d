#pragma once

#include "actions/modern/RangeBasedAction.h"

namespace corvantis {

// The sentence-case options, control states (1 on, 0 off, -1 mixed) in variables a control can bind to.
class SentenceCaseParameters {
public:
    [[nodiscard]] int forceToLowercase() const { return m_forceToLowercase->value(); }
    void setForceToLowercase(int state) { m_forceToLowercase->setValue(state); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<int>>& forceToLowercaseVariable() const
    {
        return m_forceToLowercase;
    }
    [[nodiscard]] int capitalizeProperNouns() const { return m_capitalizeProperNouns->value(); }
    void setCapitalizeProperNouns(int state) { m_capitalizeProperNouns->setValue(state); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<int>>& capitalizeProperNounsVariable() const
    {
        return m_capitalizeProperNouns;
    }

private:
    const std::shared_ptr<StraightReadWriteVariable<int>> m_forceToLowercase = makeVariable(0);
    const std::shared_ptr<StraightReadWriteVariable<int>> m_capitalizeProperNouns = makeVariable(0);
};

// "Make sentencecase": the first letter of the chosen stretch upper-cased, the rest optionally lower-
// cased, and on request names, acronyms and the pronoun "I" capitalised from the English word classes.
class ConvertToSentenceCaseAction : public RangeBasedAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString convertText(const QString& text) const override;
    [[nodiscard]] QString userDescription2() override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    // Without the word classes that proper nouns need, the step says so for each file and renames
    // nothing.
    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    [[nodiscard]] SentenceCaseParameters& sentenceCaseParameters() { return m_sentenceCaseParameters; }

private:
    SentenceCaseParameters m_sentenceCaseParameters;
};

} // namespace corvantis
