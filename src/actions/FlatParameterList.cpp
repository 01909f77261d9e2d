/*
 * Reads and builds the stored dictionary form of an action list. steps, hasSteps and
 * currentActionIndex each first treat a value that isAbsent rejects as an empty list. make writes
 * the same key spellings that they read.
 */
#include "actions/FlatParameterList.h"

#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace corvantis {

const QString FlatParameterList::kCurrentActionIndexKey = u"currentActionIndex"_s;
const QString FlatParameterList::kCompositeActionsArrayKey = u"composite actions array"_s;
const QString FlatParameterList::kActionNameKey = u"action name"_s;
const QString FlatParameterList::kActionParameterListKey = u"action parameter list"_s;

// A non-map value and an empty map both count as no list at all.
bool FlatParameterList::isAbsent(const QVariant& flatList)
{
    return flatList.typeId() != QMetaType::QVariantMap || flatList.toMap().isEmpty();
}

// Keeps the order of the stored entries. Malformed entries are skipped and counted rather than
// ending the read, so one bad step does not lose the others.
std::vector<FlatParameterListStep> FlatParameterList::steps(const QVariant& flatList, int* malformed)
{
    std::vector<FlatParameterListStep> result;
    if (isAbsent(flatList))
        return result;
    const QVariant array = flatList.toMap().value(kCompositeActionsArrayKey);
    if (array.typeId() != QMetaType::QVariantList)
        return result;
    const QVariantList entries = array.toList();
    for (const QVariant& element : entries) {
        const QVariantMap entry = element.toMap();
        const QVariant name = entry.value(kActionNameKey);
        // A non-map element still converts to an empty map, so the type check is what rejects it;
        // a name that is not text also marks the entry as malformed.
        if (element.typeId() != QMetaType::QVariantMap || name.typeId() != QMetaType::QString) {
            if (malformed)
                ++*malformed;
            continue;
        }
        // A missing or non-map parameter list becomes an empty map.
        result.push_back({name.toString(), entry.value(kActionParameterListKey).toMap()});
    }
    return result;
}

bool FlatParameterList::hasSteps(const QVariant& flatList)
{
    if (isAbsent(flatList))
        return false;
    const QVariant array = flatList.toMap().value(kCompositeActionsArrayKey);
    // An empty step array counts as no steps, like an absent one.
    return array.typeId() == QMetaType::QVariantList && !array.toList().isEmpty();
}

qint64 FlatParameterList::currentActionIndex(const QVariant& flatList)
{
    if (isAbsent(flatList))
        return 0;
    // A missing key, or a value UserDefaults::toInteger gives no integer for, reads as 0.
    return UserDefaults::toInteger(flatList.toMap().value(kCurrentActionIndexKey)).value_or(0);
}

// Writes the index as given, without checking it against the number of steps.
QVariantMap FlatParameterList::make(const std::vector<FlatParameterListStep>& steps,
                                    qint64 currentActionIndex)
{
    QVariantList entries;
    entries.reserve(qsizetype(steps.size()));
    for (const FlatParameterListStep& step : steps)
        entries.append(
            QVariantMap{{kActionNameKey, step.actionName}, {kActionParameterListKey, step.parameters}});
    return {{kCurrentActionIndexKey, currentActionIndex}, {kCompositeActionsArrayKey, entries}};
}

} // namespace corvantis
