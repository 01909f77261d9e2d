/*
 * Holds the title-case options in shared variables and declares the action that uses them. Each
 * getter reads the variable's current value, and each *Variable accessor hands out the same shared
 * pointer, so a control bound to it changes what convertText and userDescription2 read next. The
 * pointers are const and never reseated; only the values they hold change.
 */
#pragma once

#include "actions/modern/RangeBasedAction.h"

namespace corvantis {

// The title-case options, each in a variable a control can bind to.
class TitleCaseParameters {
public:
    [[nodiscard]] WordLimitsEnum wordLimits() const { return m_wordLimits->value(); }
    // Writes through the shared variable, so any control bound to wordLimitsVariable sees the new
    // mode.
    void setWordLimits(WordLimitsEnum value) { m_wordLimits->setValue(value); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<WordLimitsEnum>>& wordLimitsVariable() const
    {
        return m_wordLimits;
    }
    // A control state: 1 on, 0 off, -1 mixed.
    [[nodiscard]] int forceLettersToLowercase() const { return m_forceLettersToLowercase->value(); }
    void setForceLettersToLowercase(int state) { m_forceLettersToLowercase->setValue(state); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<int>>&
    forceLettersToLowercaseVariable() const
    {
        return m_forceLettersToLowercase;
    }

private:
    // Starts at onlySpaces, matching the fallback setParameterList uses for a missing mode.
    const std::shared_ptr<StraightReadWriteVariable<WordLimitsEnum>> m_wordLimits =
        makeVariable(WordLimitsEnum::onlySpaces);
    // Starts off (0), although defaultParameters proposes 1 for new steps.
    const std::shared_ptr<StraightReadWriteVariable<int>> m_forceLettersToLowercase = makeVariable(0);
};

// "Make propercase": title case of the chosen stretch, words delimited as `wordLimits` says.
class ConvertToTitleCaseAction : public RangeBasedAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString convertText(const QString& text) const override;
    [[nodiscard]] QString userDescription2() override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;

    // Mutable access lets a caller bind controls to the variables; changes are seen by the next
    // conversion.
    [[nodiscard]] TitleCaseParameters& titleCaseParam() { return m_titleCaseParam; }

private:
    TitleCaseParameters m_titleCaseParam;
};

} // namespace corvantis
