#pragma once

#include "actions/classic/ReplaceCharactersAction.h"

namespace corvantis {

// "Remove characters": "Replace characters" with empty replacements; the removed characters are marked
// as deletions.
class RemoveCharactersAction : public ReplaceCharactersAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] bool markAsDeletion() const override { return true; }

protected:
    void prepareParameters() override;
    [[nodiscard]] QString rowDescription(int row) const override;
};

} // namespace corvantis
