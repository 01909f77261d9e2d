#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Remove at front": removes the first "numberOfCharacters" UTF-16 code units of the name. A negative
// count counts as 0; a character that the count cuts into is removed whole, so no surrogate pair or
// accented letter is split.
class RemoveAtFrontAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;

    // The count, 0 or more.
    qint32 m_characters = 0;
};

} // namespace corvantis
