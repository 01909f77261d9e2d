#pragma once

#include "actions/modern/ModernRegExBaseAction.h"

namespace corvantis {

// "Reg Ex Substitution": the pattern must match the whole fragment, and the template rebuilds it from
// the captured groups, which also fill the preview's capture columns "regex1" to "regex6". The legacy
// mode takes the first match anywhere and the older numbered substitution.
class ModernRegExAction : public ModernRegExBaseAction {
public:
    void initialize() override;

    [[nodiscard]] bool shouldShowRegExColumns() override { return true; }
    [[nodiscard]] int numberOfRegExColumns() override;
    // Parameters remembered in user defaults from before the legacy choice existed use the current
    // engine; a remembered explicit choice stays.
    void didLoadParametersFromPreferences() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

    [[nodiscard]] QString rearrangeFragment(const QString& fragment, OutputContext& output);

    const std::shared_ptr<StraightReadWriteVariable<bool>> paramUseLegacyLibrary = makeVariable(true);

private:
    int m_lastValidRegExColumnCount = 0;
    bool m_lastListHadLegacyKey = false;
};

} // namespace corvantis
