#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Keep only specific characters": drops every composed character of the name that does not occur in
// the parameter "string".
class KeepOnlySpecificCharactersAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // The pattern pop-up of the parameter view: item 1 all printable ASCII, 2 the capitals, 3 the small
    // letters, 4 the digits, 5 ASCII punctuation and space. The set's characters move to the end of
    // "string", each once and in the set's order; other items add nothing.
    void selectPattern(int item);
    [[nodiscard]] static QString characterSetForPatternItem(int item);

protected:
    void prepareParameters() override;

private:
    QString m_paramString;
};

} // namespace corvantis
