#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Insert at position": puts the typed text at a character position counted from the start ("mode" 0)
// or from the end (any other "mode").
class InsertTextAtPositionAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;

private:
    qint32 m_paramPosition = 0;
    qint32 m_paramMode = 0;
    QString m_paramText;
};

} // namespace corvantis
