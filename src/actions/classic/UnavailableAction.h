#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// Stands in for a step whose action the registry knows by name but this build cannot create yet. It
// keeps the stored parameters exactly as given, so the list is stored back unchanged, and leaves every
// name unchanged, saying so once per run in the log.
class UnavailableAction : public BaseAction {
public:
    explicit UnavailableAction(QString actionName);

    [[nodiscard]] QString actionName() const override { return m_actionName; }
    [[nodiscard]] QVariantMap defaultParameters() const override { return {}; }
    // A stored step without "active" was active.
    [[nodiscard]] bool isActive() const override;
    [[nodiscard]] bool isFragmentSelectionSupported() override { return false; }
    void executeWithInputContext(InputContext& input, OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

private:
    QString m_actionName;
    bool m_reported = false;
};

} // namespace corvantis
