#pragma once

#include "actions/classic/ReplaceAtFrontAction.h"

namespace corvantis {

// "Remove text at front": "Replace at front" with an empty replacement, marked as a deletion.
class RemoveTextAtFrontAction : public ReplaceAtFrontAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] bool markAsDeletion() const override { return true; }

protected:
    void prepareParameters() override;
};

} // namespace corvantis
