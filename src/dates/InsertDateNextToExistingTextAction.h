#pragma once

#include "dates/InsertDateAtPositionAction.h"

namespace corvantis {

// `text` put in front of (`fromStart`) or after (`fromEnd`) the chosen occurrence of `search` in
// `name`; none for an empty search text or too few occurrences.
[[nodiscard]] std::optional<DateInsertion> insertStringAtOccurrence(const QString& text,
                                                                    const QString& search,
                                                                    OccurenceEnum occurrence, bool ignoreCase,
                                                                    const QString& name, WhichEndEnum side);

// The twin actions that put the date next to an occurrence of a text; they differ in the side only.
class InsertDateNextToExistingTextAction : public ModernDateAction {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    void observeParameterVariables() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    const DateParams::Variable<OccurenceEnum> whichOccurence = makeVariable(OccurenceEnum::fifthOccurence);
    // A check-box state: 1 searches without regard to letter case.
    const DateParams::Variable<qint64> ignoreCase = makeVariable(qint64(1));
    const DateParams::Variable<QString> searchString = makeVariable(QString());

protected:
    [[nodiscard]] virtual WhichEndEnum side() const = 0;
    [[nodiscard]] QString describedWith(const char* key) const;
};

// "Add date after existing text".
class InsertDateAfterExistingTextAction : public InsertDateNextToExistingTextAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] WhichEndEnum side() const override { return WhichEndEnum::fromEnd; }
};

// "Add date in front of existing text".
class InsertDateInFrontOfExistingTextAction : public InsertDateNextToExistingTextAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] WhichEndEnum side() const override { return WhichEndEnum::fromStart; }
};

} // namespace corvantis
