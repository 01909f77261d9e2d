#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// The actions that add the typed text (parameter "string") at one end of the name.
class AddTextAction : public BaseAction {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;

protected:
    void prepareParameters() override;

    QString m_paramString;
};

} // namespace corvantis
