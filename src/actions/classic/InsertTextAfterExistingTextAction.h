#pragma once

#include "actions/classic/InsertInFrontOfTextAction.h"

namespace corvantis {

// "Insert at end of text": the same as "Insert in front of text", after the chosen occurrence.
class InsertTextAfterExistingTextAction : public InsertInFrontOfTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

protected:
    // The text goes where the match ends.
    [[nodiscard]] qint64 insertionIndexFor(const QString& name, const TextRange& occurrence) const override
    {
        return RenameActionHelper::insertionIndexAfter(name, occurrence);
    }
};

} // namespace corvantis
