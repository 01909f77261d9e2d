/*
 * Finds one block of digits in the fragment by block mode, reads it as a 64-bit number, adds or
 * subtracts the operand with overflow checks, and writes the result back zero-padded. The old
 * block's range and the new number's range go into the source and result change scripts. The typed
 * parameter fields are refreshed only when the dictionary changed, and `processName` and the
 * description both read those fields.
 */
#include "actions/classic/ChangeNumbersAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/classic/NumberTokenizer.h"
#include "platform/UserDefaults.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Keys shared by the defaults and by `prepareParameters`.
const QString kPaddingKey = u"padding"_s;
const QString kOperandKey = u"operand"_s;
const QString kOperationModeKey = u"operationMode"_s;
const QString kBlockModeKey = u"blockMode"_s;

// The block of digits read as a number; none when it does not fit 64 bits.
std::optional<qint64> valueOfDigits(QStringView digits)
{
    // Each character adds its code minus '0' after the running value is multiplied by 10. Example:
    // "042" gives 42; twenty 9s overflow and give none. An empty block gives 0.
    qint64 value = 0;
    for (const QChar c : digits) {
        if (__builtin_mul_overflow(value, qint64(10), &value) ||
            __builtin_add_overflow(value, qint64(c.unicode() - u'0'), &value))
            return std::nullopt;
    }
    return value;
}

} // namespace

QString ChangeNumbersAction::actionName() const
{
    return u"Change numbers"_s;
}

QVariantMap ChangeNumbersAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(kPaddingKey, qint64(1));
    parameters.insert(kOperandKey, qint64(0));
    parameters.insert(kOperationModeKey, qint64(0));
    // Block mode 6 is the first block from the right.
    parameters.insert(kBlockModeKey, qint64(6));
    return parameters;
}

void ChangeNumbersAction::prepareParameters()
{
    BaseAction::prepareParameters();
    // A stored padding is a width to fill, not a size to allocate: keep it within a file name.
    m_paramPadding = std::clamp<qint64>(getParamInt(kPaddingKey, 1), 0, kMaximumPadding);
    // The operand is read in 64 bits, like the numbers it changes.
    m_paramOperand = getParamInt64(kOperandKey, 0);
    // Block mode is not clamped here: values of 6 or more count from the right as mode - 6.
    m_paramBlockMode = getParamInt(kBlockModeKey, 6);
    m_paramOperationMode = getParamInt(kOperationModeKey, 0);
}

QString ChangeNumbersAction::processName(const QString& fragment, const QString&, InputContext&,
                                         OutputContext& output)
{
    ensureParametersPrepared();
    const NumberTokenizer tokenizer(fragment);
    // Example: in "IMG_0042_v3", mode 0 picks "0042" and mode 6 picks "3". No block for the mode
    // leaves the fragment unchanged.
    const std::optional<TextRange> block = m_paramBlockMode < 6
                                               ? tokenizer.getNumberTokenRangeFromLeft(m_paramBlockMode)
                                               : tokenizer.getNumberTokenRangeFromRight(m_paramBlockMode - 6);
    if (!block)
        return fragment;
    const std::optional<qint64> value =
        valueOfDigits(QStringView(fragment).mid(block->location, block->length));
    qint64 changed = 0;
    // A number that does not fit, or a sum that would overflow, leaves the block as it is.
    if (!value || (m_paramOperationMode == 0 ? __builtin_add_overflow(*value, m_paramOperand, &changed)
                                             : __builtin_sub_overflow(*value, m_paramOperand, &changed)))
        return fragment;

    // Example: "0042" plus operand 5 with padding 4 gives "0047"; with padding 1 it gives "47",
    // which is shorter than the block. The result range therefore uses the new number's length,
    // not the block's.
    const QString number = formattedNumber(changed, m_paramPadding);
    // Both ranges are in fragment coordinates; the BaseAction driver shifts them to the whole
    // name.
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(block->location, block->length, output);
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(block->location, number.size(), output);
    return fragment.left(block->location) + number + fragment.mid(block->location + block->length);
}

QString ChangeNumbersAction::formattedNumber(qint64 value, qint64 padding)
{
    // Clamped again because this static can be called without prepared parameters. "%0*lld" takes
    // the width as an int, and the zeros go after the sign: -3 with padding 4 gives "-003".
    return QString::asprintf("%0*lld", int(std::clamp<qint64>(padding, 0, kMaximumPadding)),
                             static_cast<long long>(value));
}

QString ChangeNumbersAction::blockPhrase(qint64 blockMode)
{
    switch (blockMode) {
    case 0:
        return ActionStrings::localized("the 1st block of numbers from the left");
    case 1:
        return ActionStrings::localized("the 2nd block of numbers from the left");
    case 2:
        return ActionStrings::localized("the 3rd block of numbers from the left");
    case 3:
    case 4:
    case 5:
        // Modes 3 to 5 name the 4th to 6th block (mode + 1); modes 9 to 11 below name them as mode
        // - 5.
        return ActionStrings::format(ActionStrings::localized("the %ldth block of numbers from the left"),
                                     {QString::number(blockMode + 1)});
    case 6:
        return ActionStrings::localized("the 1st block of numbers from the right");
    case 7:
        return ActionStrings::localized("the 2nd block of numbers from the right");
    case 8:
        return ActionStrings::localized("the 3rd block of numbers from the right");
    case 9:
    case 10:
    case 11:
        return ActionStrings::format(ActionStrings::localized("the %ldth block of numbers from the right"),
                                     {QString::number(blockMode - 5)});
    default:
        return {};
    }
}

QString ChangeNumbersAction::userDescription2()
{
    ensureParametersPrepared();
    QString description =
        ActionStrings::format(ActionStrings::localized("Change %@ to %ld digits minimum"),
                              {blockPhrase(m_paramBlockMode), QString::number(m_paramPadding)});
    // The operand clause appears only when the operand is not zero; the sentence end always comes
    // from the strings table.
    if (m_paramOperand != 0) {
        description +=
            ActionStrings::format(m_paramOperationMode == 0 ? ActionStrings::localized(" and add %ld")
                                                            : ActionStrings::localized(" and subtract %ld"),
                                  {QString::number(m_paramOperand)});
    }
    return description + ActionStrings::userDescription("ChangeNumbersAction.sentenceEnd");
}

} // namespace corvantis
