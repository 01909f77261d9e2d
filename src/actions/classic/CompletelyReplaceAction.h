#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// The older "Completely rename": the fragment becomes "newName". The registry creates the newer
// action under that name; this class serves code that makes it directly.
class CompletelyReplaceAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                              InputContext& input) override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;

private:
    QString m_paramNewName;
};

} // namespace corvantis
