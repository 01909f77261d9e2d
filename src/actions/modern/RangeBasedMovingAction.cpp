/*
 * Cuts the stretch that the range parameters choose out of a name and inserts it again at a
 * character position in the rest of the name. Loading and storing add two move keys, which are not
 * translated, to the base keys. transform replaces the base one: it records the cut stretch as a
 * source range and the inserted text as a result range.
 */
#include "actions/modern/RangeBasedMovingAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/StringExtractor.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Plain keys, read and written directly rather than through translateNewKeyToOldKey.
const QString kMoveToPositionNumber = u"moveToPositionNumber"_s;
const QString kMoveToWhichEnd = u"moveToWhichEnd"_s;

} // namespace

RangeBasedMovingAction::RangeBasedMovingAction() = default;

RangeBasedMovingAction::~RangeBasedMovingAction() = default;

QString RangeBasedMovingAction::baseActionName() const
{
    return u"Move range anywhere"_s;
}

QString RangeBasedMovingAction::userDescription2()
{
    return ActionStrings::localized("Move a range of characters to position.");
}

QHash<QString, QString> RangeBasedMovingAction::translateFromOldKeyToNewKeyTable() const
{
    static const QHash<QString, QString> table{
        {u"fromMode"_s, u"advanced.mainFromSelector"_s},
        {u"fromPosition"_s, u"advanced.fromPosition.position"_s},
        {u"fromWhichEndOfPosition"_s, u"advanced.fromPosition.whichEnd"_s},
        {u"fromWhichOccurence"_s, u"advanced.fromOccurence.whichOccurence"_s},
        {u"fromWhichEndOfOccurence"_s, u"advanced.fromOccurence.whichEnd"_s},
        {u"toOccurenceNumber"_s, u"advanced.toOccurence.whichOccurence"_s},
        {u"toMode"_s, u"advanced.mainToSelector"_s},
        {u"toPositionNumber"_s, u"advanced.toPosition.position"_s},
        {u"toWhichEndOfPosition"_s, u"advanced.toPosition.whichEnd"_s},
        {u"toWhichEndOfOccurence"_s, u"advanced.toOccurence.whichEnd"_s},
        {u"numberOfCharacters"_s, u"advanced.numberOfCharacters.numberOfCharacters"_s},
        {u"numberOfCharactersFromWhichEnd"_s, u"advanced.numberOfCharacters.forwardsOrBackwards"_s},
        {u"fromIgnoreCase"_s, u"advanced.fromOccurence.ignoreCase"_s},
        {u"fromSearchTerm"_s, u"advanced.fromOccurence.string"_s},
        {u"toIgnoreCase"_s, u"advanced.toOccurence.ignoreCase"_s},
        {u"toSearchTerm"_s, u"advanced.toOccurence.string"_s},
    };
    return table;
}

QVariantMap RangeBasedMovingAction::defaultParameters() const
{
    QVariantMap defaults = RangeBasedAction::defaultParameters();
    // Mode 1 is the raw value of advanced.
    defaults.insert(u"mode"_s, qint64(1));
    defaults.insert(kMoveToPositionNumber, qint64(0));
    defaults.insert(kMoveToWhichEnd, qint64(0));
    defaults.insert(u"numberOfCharactersFromWhichEnd"_s, qint64(0));
    return defaults;
}

QVariantMap RangeBasedMovingAction::ownParameterList() const
{
    QVariantMap list = RangeBasedAction::ownParameterList();
    list.insert(kMoveToPositionNumber, m_rangeMovingParam.position->value());
    list.insert(kMoveToWhichEnd, rawValue(m_rangeMovingParam.whichEnd->value()));
    return list;
}

void RangeBasedMovingAction::setParameterList(const QVariantMap& parameters)
{
    RangeBasedAction::setParameterList(parameters);
    m_rangeMovingParam.position->setValue(parameterInt(parameters, kMoveToPositionNumber, true));
    // The side falls back to this action's default of 0, which is fromStart.
    m_rangeMovingParam.whichEnd->setValue(
        parameterRaw(parameters, kMoveToWhichEnd, dicRawValue(kMoveToWhichEnd, defaultParameters(), WhichEndEnum::fromStart)));
}

QString RangeBasedMovingAction::convertText(const QString&) const
{
    return QString();
}

QString RangeBasedMovingAction::transform(const QString& fragment, const QString&, InputContext&,
                                          OutputContext& output)
{
    const std::vector<StringExtractorFragment> pieces =
        StringExtractor::extractFragments(fragment, advanced().snapshot());
    QString moved;
    QString remainder;
    remainder.reserve(fragment.size());
    for (const StringExtractorFragment& piece : pieces) {
        // Example: in abcdef with active piece cd, the source range (2, 2) is recorded, moved is
        // cd and the remainder is abef.
        if (piece.active) {
            RenameActionHelper::addRangeToSourceNameChangeScriptInContext(piece.range.location, piece.range.length,
                                                                          output);
            // The text of an active piece becomes the moved text. If no piece is active, moved
            // stays empty and the insertion below adds nothing.
            moved = piece.string;
        } else {
            // Inactive pieces are joined in order, so the remainder is the name with the stretch
            // cut out.
            remainder.append(piece.string);
        }
    }

    // The target counts characters of the remainder, so the moved text never lands inside one.
    const std::vector<qsizetype> boundaries = characterBoundaries(remainder);
    // One less than the number of boundaries, because both ends are included. For a remainder of
    // three one-unit characters this gives 3.
    const auto count = qint64(boundaries.size()) - 1;
    qint64 target = m_rangeMovingParam.position->value();
    // Checked before any flip from the end, so both ends accept 0 through count. Outside that
    // range the fragment comes back unchanged.
    if (target < 0 || target > count)
        return fragment;
    if (m_rangeMovingParam.whichEnd->value() == WhichEndEnum::fromEnd)
        target = count - target;
    const qsizetype at = boundaries[std::size_t(target)];
    // The result range starts at the insertion offset and spans the moved text's code units. For
    // abef with target 2, cd goes in at 2 and gives abcdef again.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(at, moved.size(), output);
    return remainder.insert(at, moved);
}

} // namespace corvantis
