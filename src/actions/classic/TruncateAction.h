#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Truncate": cuts the name to "numberOfCharacters" UTF-16 code units; with "smart" 1 the part from the
// first "." is kept when it fits. Cuts fall on composed-character boundaries, so a surrogate pair or a
// letter with its accents is kept whole or dropped whole, and the result may be shorter than asked.
class TruncateAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // The last composed-character boundary of `text` at or before `position` (0 at the least).
    [[nodiscard]] static qsizetype characterBoundaryAtOrBefore(const QString& text, qsizetype position);
    // The first composed-character boundary of `text` at or after `position` (its length at the most).
    [[nodiscard]] static qsizetype characterBoundaryAtOrAfter(const QString& text, qsizetype position);

protected:
    void prepareParameters() override;

    qint64 m_paramNumberOfCharacters = 0;
    qint64 m_paramSmart = 0;
};

} // namespace corvantis
