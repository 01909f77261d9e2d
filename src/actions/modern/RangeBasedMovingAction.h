#pragma once

#include "actions/modern/RangeBasedAction.h"

namespace corvantis {

// Where the moving action puts the stretch: a position in characters of what remains of the name,
// counted from its start or its end.
class RangedMovingParameters {
public:
    const std::shared_ptr<StraightReadWriteVariable<qint64>> position = makeVariable(qint64(0));
    const std::shared_ptr<StraightReadWriteVariable<WhichEndEnum>> whichEnd = makeVariable(WhichEndEnum::fromStart);
};

// "Move range anywhere": cuts the stretch the range parameters choose out of the name and inserts it
// again at a position of what remains. The mode is not consulted: the range parameters always choose.
// Its parameters keep the key names of the older move action.
class RangeBasedMovingAction : public RangeBasedAction {
public:
    RangeBasedMovingAction();
    ~RangeBasedMovingAction() override;

    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QHash<QString, QString> translateFromOldKeyToNewKeyTable() const override;
    [[nodiscard]] QString convertText(const QString& text) const override;
    [[nodiscard]] bool hasModeSelector() const override { return false; }
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    [[nodiscard]] RangedMovingParameters& rangeMovingParam() { return m_rangeMovingParam; }

private:
    RangedMovingParameters m_rangeMovingParam;
};

} // namespace corvantis
