#pragma once

#include "dates/ModernDateAction.h"

namespace corvantis {

// "Add date to front": the date, then (on the Simple pane, when asked) a space, then the fragment.
class ModernAddDateToFrontAction : public ModernDateAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    void observeParameterVariables() override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    // A check-box state: 1 puts a space after the date.
    const DateParams::Variable<qint64> trailingSpace = makeVariable(qint64(1));
};

} // namespace corvantis
