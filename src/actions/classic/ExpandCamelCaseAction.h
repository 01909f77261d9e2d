#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Expand camel case": puts "separator" in front of each capital that follows a small letter, or a
// capital of a run that began after a small letter ("myXMLFile" becomes "my X M L File").
class ExpandCamelCaseAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                              InputContext& input) override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;

private:
    QString m_paramSeparator;
};

} // namespace corvantis
