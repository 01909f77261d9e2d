#pragma once

#include "actions/modern/ModernAction.h"
#include "actions/modern/RangeParam.h"

namespace corvantis {

// The base of the actions that change one stretch of a name (case conversions, deletion, moving). In
// simple mode the whole fragment is converted; in advanced mode the range parameters choose the
// stretch, only that is converted, and the change scripts mark it in the old and the new name; blocks
// mode leaves names as they are. A subclass says what becomes of the stretch (`convertText`) and
// whether it counts as deleted (`marksRangesAsDeletion`).
//
// Every key is stored under `translateNewKeyToOldKey` of its name, so an action that replaced an older
// one keeps the older one's keys.
class RangeBasedAction : public ModernAction {
public:
    RangeBasedAction();
    ~RangeBasedAction() override;

    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    // The replacement of one chosen stretch; it sees only the stretch. The base keeps it.
    [[nodiscard]] virtual QString convertText(const QString& text) const { return text; }
    [[nodiscard]] virtual bool marksRangesAsDeletion() const { return false; }
    // Whether the panel offers the Simple/Advanced choice.
    [[nodiscard]] virtual bool hasModeSelector() const { return true; }

    [[nodiscard]] ConversionLimitsMode mode() const { return m_mode->value(); }
    void setMode(ConversionLimitsMode mode) { m_mode->setValue(mode); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<ConversionLimitsMode>>& modeVariable() const
    {
        return m_mode;
    }
    [[nodiscard]] RangeParam::AdvancedParameters& advanced() { return m_advanced; }
    [[nodiscard]] const RangeParam::AdvancedParameters& advanced() const { return m_advanced; }
    [[nodiscard]] RangeParam::BlocksParameters& blocks() { return m_blocks; }

private:
    const std::shared_ptr<StraightReadWriteVariable<ConversionLimitsMode>> m_mode =
        makeVariable(ConversionLimitsMode::simple);
    RangeParam::AdvancedParameters m_advanced;
    RangeParam::BlocksParameters m_blocks;
};

} // namespace corvantis
