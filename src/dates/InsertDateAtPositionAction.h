#pragma once

#include "actions/modern/RangeParam.h"
#include "dates/ModernDateAction.h"

namespace corvantis {

// A text put into a name, and where it went (UTF-16 units).
struct DateInsertion {
    QString newName;
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const DateInsertion&, const DateInsertion&) = default;
};

// `text` put `position` characters after the start or before the end of `name`; none when the name
// has fewer characters. Characters are user-perceived characters, never split.
[[nodiscard]] std::optional<DateInsertion> insertStringAtPosition(const QString& text, qint64 position,
                                                                  WhichEndEnum end, const QString& name);

// "Add date at position": the date inserted at a character position counted from either end.
class InsertDateAtPositionAction : public ModernDateAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    void observeParameterVariables() override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    const DateParams::Variable<qint64> position = makeVariable(qint64(0));
    const DateParams::Variable<WhichEndEnum> whichEnd = makeVariable(WhichEndEnum::fromStart);
};

} // namespace corvantis
