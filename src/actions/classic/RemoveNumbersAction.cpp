/*
 * Removes digits from a name: either every digit character, or one block of digits chosen by its
 * rank from the left or from the right. Each removed run is recorded as a deletion range in the
 * original fragment's offsets. prepareParameters reads the block mode once. processName splits
 * that mode into a side and a rank with kBlocksPerSide, asks NumberTokenizer for the block's range
 * and splices it out. userDescription2 turns the same mode into a sentence.
 */
#include "actions/classic/RemoveNumbersAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/NumberTokenizer.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Modes 0 to 5 pick a block from the left and modes 6 to 11 from the right, so kRemoveAllDigits
// (12) lies just past both ranges.
constexpr qint32 kBlocksPerSide = 6;

} // namespace

QString RemoveNumbersAction::actionName() const
{
    return u"Remove numbers"_s;
}

QVariantMap RemoveNumbersAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    // 6 means the first block from the right.
    parameters.insert(u"blockMode"_s, qint64(6));
    return parameters;
}

void RemoveNumbersAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramBlockMode = getParamInt(u"blockMode"_s, 6);
}

QString RemoveNumbersAction::processName(const QString& fragment, const QString&, InputContext&,
                                         OutputContext& output)
{
    ensureParametersPrepared();
    // Works per composed character, so location counts UTF-16 units of the original fragment for
    // the deletion ranges.
    if (m_paramBlockMode == kRemoveAllDigits) {
        QString result;
        result.reserve(fragment.size());
        qsizetype location = 0;
        for (const QString& character : decomposeIntoStringArray(fragment)) {
            // Each digit is recorded as a range of length 1 at its offset, while location advances
            // by the element's full size.
            if (NumberTokenizer::isDigit(character))
                RenameActionHelper::addDeletionRange(location, 1, output);
            else
                result += character;
            location += character.size();
        }
        return result;
    }
    // Any other mode, negative or 13 and above, leaves the name unchanged with no deletion.
    if (m_paramBlockMode < 0 || m_paramBlockMode >= 2 * kBlocksPerSide)
        return fragment;
    const NumberTokenizer tokenizer(fragment);
    // The mode picks the side and the rank: for "a12b345c6", mode 7 asks for rank 1 from the
    // right, which is "345".
    const std::optional<TextRange> block =
        m_paramBlockMode < kBlocksPerSide
            ? tokenizer.getNumberTokenRangeFromLeft(m_paramBlockMode)
            : tokenizer.getNumberTokenRangeFromRight(m_paramBlockMode - kBlocksPerSide);
    // A name with fewer blocks than the rank stays as it is.
    if (!block)
        return fragment;
    RenameActionHelper::addDeletionRange(block->location, block->length, output);
    return QStringView(fragment).left(block->location) +
           QStringView(fragment).mid(block->location + block->length);
}

QString RemoveNumbersAction::userDescription2()
{
    ensureParametersPrepared();
    switch (m_paramBlockMode) {
    case 0:
        return ActionStrings::localized("Remove the 1st block of numbers from the left.");
    case 1:
        return ActionStrings::localized("Remove the 2nd block of numbers from the left.");
    case 2:
        return ActionStrings::localized("Remove the 3rd block of numbers from the left.");
    case 3:
    case 4:
    case 5:
        // Ranks 4 to 6 share one "th" sentence: mode 3 gives "4th".
        return ActionStrings::format(
            ActionStrings::localized("Remove the %ldth block of numbers from the left."),
            {QString::number(m_paramBlockMode + 1)});
    case 6:
        return ActionStrings::localized("Remove the 1st block of numbers from the right.");
    case 7:
        return ActionStrings::localized("Remove the 2nd block of numbers from the right.");
    case 8:
        return ActionStrings::localized("Remove the 3rd block of numbers from the right.");
    case 9:
    case 10:
    case 11:
        // Mode 9 minus 5 gives "4th" from the right.
        return ActionStrings::format(
            ActionStrings::localized("Remove the %ldth block of numbers from the right."),
            {QString::number(m_paramBlockMode - 5)});
    case kRemoveAllDigits:
        return ActionStrings::localized("Remove all numbers");
    default:
        // Modes outside 0 to 12 fall back to the base description.
        return BaseAction::userDescription2();
    }
}

} // namespace corvantis
