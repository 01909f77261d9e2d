#pragma once

#include "actions/modern/RangeBasedAction.h"

namespace corvantis {

// "Remove anywhere": removes the stretch the range parameters choose, marked as deleted in the old
// name. Its parameters keep the key names of the older remove action.
class RangeBasedDeletionAction : public RangeBasedAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QHash<QString, QString> translateFromOldKeyToNewKeyTable() const override;
    [[nodiscard]] QString convertText(const QString& text) const override;
    [[nodiscard]] bool marksRangesAsDeletion() const override { return true; }
    [[nodiscard]] bool hasModeSelector() const override { return false; }
};

} // namespace corvantis
