#pragma once

#include "actions/classic/ReplaceAtEndAction.h"

namespace corvantis {

// "Remove text at end": "Replace at end" with an empty replacement, marked as a deletion.
class RemoveTextAtEndAction : public ReplaceAtEndAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] bool markAsDeletion() const override { return true; }

protected:
    void prepareParameters() override;
};

} // namespace corvantis
