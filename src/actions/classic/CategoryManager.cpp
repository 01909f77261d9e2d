/*
 * Translates between action indexes and category indexes of the registry, for the category and
 * action pop-up menus. The manager forwards to the registry's two lookups, and the transformers
 * wrap the same lookups for QVariant values, returning an absent value for absent input or a
 * negative result. Each class holds the registry by reference, so the registry must outlive it.
 */
#include "actions/classic/CategoryManager.h"

#include "actions/classic/ActionList.h"
#include "platform/UserDefaults.h"

#include <optional>

namespace corvantis {

namespace {

// An invalid value gives none; any other value gives whatever UserDefaults::toInteger makes of it.
std::optional<qint64> indexOf(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    return UserDefaults::toInteger(value);
}

// The registry reports "none" as -1; any negative value becomes an absent value instead of a
// number.
QVariant numberOrAbsent(int value)
{
    return value < 0 ? QVariant() : QVariant(qint64(value));
}

} // namespace

CategoryManager::CategoryManager(const ActionList& registry)
    : m_registry(registry)
{
}

CategoryManager& CategoryManager::sharedCategoryManager()
{
    // Built on the first call around the shared registry.
    static CategoryManager shared(ActionList::sharedActionList());
    return shared;
}

int CategoryManager::categoryForAction(qsizetype actionIndex) const
{
    return m_registry.translateActionIndexToCategoryIndex(actionIndex);
}

int CategoryManager::defaultActionForCategory(qsizetype categoryIndex) const
{
    return m_registry.getFirstActionIndexForCategoryIndex(categoryIndex);
}

CategoryTransformer::CategoryTransformer(const ActionList& registry)
    : m_registry(registry)
{
}

QVariant CategoryTransformer::transformedValue(const QVariant& actionIndex) const
{
    const std::optional<qint64> index = indexOf(actionIndex);
    return index ? numberOrAbsent(m_registry.translateActionIndexToCategoryIndex(*index)) : QVariant();
}

QVariant CategoryTransformer::reverseTransformedValue(const QVariant& categoryIndex) const
{
    const std::optional<qint64> index = indexOf(categoryIndex);
    return index ? numberOrAbsent(m_registry.getFirstActionIndexForCategoryIndex(*index)) : QVariant();
}

CategoryItemTransformer::CategoryItemTransformer(const ActionList& registry)
    : m_registry(registry)
{
}

// Subtracts the first action index of the action's category. Example: action 7 in a category whose
// first action is 5 gives 2. A category without a first action (-1) gives an absent value.
QVariant CategoryItemTransformer::transformedValue(const QVariant& actionIndex) const
{
    const std::optional<qint64> index = indexOf(actionIndex);
    if (!index)
        return QVariant();
    const int first = m_registry.getFirstActionIndexForCategoryIndex(
        m_registry.translateActionIndexToCategoryIndex(*index));
    return first < 0 ? QVariant() : QVariant(*index - first);
}

QVariant CategoryItemTransformer::reverseTransformedValue(const QVariant& value) const
{
    const std::optional<qint64> index = indexOf(value);
    // Traced as written: the number n is looked up as an action index and its category index is
    // returned.
    return index ? numberOrAbsent(m_registry.translateActionIndexToCategoryIndex(*index)) : QVariant();
}

} // namespace corvantis
