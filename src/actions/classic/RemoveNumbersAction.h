#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Remove numbers": removes one block of the digits 0 to 9 ("blockMode" 0 to 5: the 1st to 6th block
// from the left; 6 to 11: the 1st to 6th from the right) or every digit ("blockMode" 12).
class RemoveNumbersAction : public BaseAction {
public:
    static constexpr qint32 kRemoveAllDigits = 12;

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;

private:
    qint32 m_paramBlockMode = 6;
};

} // namespace corvantis
