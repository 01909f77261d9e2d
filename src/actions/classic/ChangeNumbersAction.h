#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Change numbers": rewrites one block of digits of the name with a minimum number of digits, after
// adding or subtracting an operand. "blockMode" 0 to 5 picks the 1st to 6th block from the left, 6 to
// 11 the 1st to 6th from the right; "operationMode" 0 adds "operand", any other value subtracts it.
class ChangeNumbersAction : public BaseAction {
public:
    // The widest padding that is honoured: no file name can hold more digits.
    static constexpr qint64 kMaximumPadding = 255;

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // The phrase naming the block a mode picks; empty for modes outside 0 to 11.
    [[nodiscard]] static QString blockPhrase(qint64 blockMode);
    // The value with at least `padding` characters, zero-filled after the sign (printf's "%0*lld").
    [[nodiscard]] static QString formattedNumber(qint64 value, qint64 padding);

protected:
    void prepareParameters() override;

private:
    qint64 m_paramPadding = 1;
    qint64 m_paramOperand = 0;
    qint64 m_paramBlockMode = 6;
    qint64 m_paramOperationMode = 0;
};

} // namespace corvantis
