#pragma once

#include "actions/classic/ReplaceTextAction.h"

namespace corvantis {

// "Remove text": "Replace text" with an empty replacement; the removed occurrences are marked as
// deletions.
class RemoveTextAction : public ReplaceTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] bool markAsDeletion() const override { return true; }

protected:
    void prepareParameters() override;
};

} // namespace corvantis
