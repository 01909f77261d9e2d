/*
 * Names the remove action and maps its stored keys onto the range keys of RangeBasedAction. Its
 * defaults overlay the base ones under the old key names, selecting advanced mode and the position
 * selectors. convertText returns an empty string, so the chosen stretch disappears, and the base
 * transform records it as deleted.
 */
#include "actions/modern/RangeBasedDeletionAction.h"

#include "actions/ActionStrings.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RangeBasedDeletionAction::baseActionName() const
{
    return u"Remove anywhere"_s;
}

QString RangeBasedDeletionAction::userDescription2()
{
    return ActionStrings::localized("Remove a range of characters.");
}

QHash<QString, QString> RangeBasedDeletionAction::translateFromOldKeyToNewKeyTable() const
{
    // Built on the first call and shared by every instance. Each old key names one dotted range
    // key.
    static const QHash<QString, QString> table{
        {u"fromMode"_s, u"advanced.mainFromSelector"_s},
        {u"toMode"_s, u"advanced.mainToSelector"_s},
        {u"fromSearchTerm"_s, u"advanced.fromOccurence.string"_s},
        {u"fromIgnoreCase"_s, u"advanced.fromOccurence.ignoreCase"_s},
        {u"fromWhichOccurence"_s, u"advanced.fromOccurence.whichOccurence"_s},
        {u"fromWhichEndOfOccurence"_s, u"advanced.fromOccurence.whichEnd"_s},
        {u"fromPosition"_s, u"advanced.fromPosition.position"_s},
        {u"fromWhichEndOfPosition"_s, u"advanced.fromPosition.whichEnd"_s},
        {u"toSearchTerm"_s, u"advanced.toOccurence.string"_s},
        {u"toIgnoreCase"_s, u"advanced.toOccurence.ignoreCase"_s},
        {u"toOccurenceNumber"_s, u"advanced.toOccurence.whichOccurence"_s},
        {u"toWhichEndOfOccurence"_s, u"advanced.toOccurence.whichEnd"_s},
        {u"toPositionNumber"_s, u"advanced.toPosition.position"_s},
        {u"toWhichEndOfPosition"_s, u"advanced.toPosition.whichEnd"_s},
        {u"removeNumberOfCharacters"_s, u"advanced.numberOfCharacters.numberOfCharacters"_s},
        {u"removeNumberOfCharactersFromWhichEnd"_s, u"advanced.numberOfCharacters.forwardsOrBackwards"_s},
    };
    return table;
}

QVariantMap RangeBasedDeletionAction::defaultParameters() const
{
    QVariantMap defaults = RangeBasedAction::defaultParameters();
    // These values win over the base defaults. Mode 1 is advanced, fromMode and toMode 0 are the
    // position selectors, and the ignore-case flags are stored as the integer 1 rather than as a
    // bool.
    const QVariantMap own{
        {u"mode"_s, qint64(1)},
        {u"fromMode"_s, qint64(0)},
        {u"toMode"_s, qint64(0)},
        {u"fromSearchTerm"_s, QString()},
        {u"fromIgnoreCase"_s, qint64(1)},
        {u"fromWhichOccurence"_s, qint64(0)},
        {u"fromWhichEndOfOccurence"_s, qint64(0)},
        {u"fromPosition"_s, qint64(0)},
        {u"fromWhichEndOfPosition"_s, qint64(0)},
        {u"toSearchTerm"_s, QString()},
        {u"toIgnoreCase"_s, qint64(1)},
        {u"toOccurenceNumber"_s, qint64(0)},
        {u"toWhichEndOfOccurence"_s, qint64(0)},
        {u"toPositionNumber"_s, qint64(0)},
        {u"toWhichEndOfPosition"_s, qint64(0)},
        {u"removeNumberOfCharacters"_s, qint64(0)},
        {u"removeNumberOfCharactersFromWhichEnd"_s, qint64(0)},
    };
    // Inserting a whole map replaces any keys that are already present.
    defaults.insert(own);
    return defaults;
}

QString RangeBasedDeletionAction::convertText(const QString&) const
{
    return QString();
}

} // namespace corvantis
