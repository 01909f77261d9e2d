/*
 * Fills the command window with one ActionMatchingItem per registry action and ranks it with a
 * seven-link evaluator chain. prepareMatchingItems clears the breadcrumbs and the old items before
 * it collects new ones. An empty search skips filtering, so every item shows.
 */
#include "commandwindow/BrennicMatchingItemList.h"

#include "commandwindow/ActionListHelper.h"
#include "commandwindow/CommandWindowHost.h"
#include "commandwindow/Evaluator.h"
#include "commandwindow/MatchingItemCollector.h"

#include "actions/classic/ActionList.h"

namespace corvantis {

BrennicMatchingItemList::BrennicMatchingItemList(HostProvider hostProvider, ActionList* registry,
                                                 const ActionListHelper* helper)
    : m_hostProvider(std::move(hostProvider))
    , m_registry(registry)
    , m_helper(helper)
{
}

void BrennicMatchingItemList::prepareMatchingItems()
{
    // Cleared first, so that reopening never keeps items or breadcrumbs from the last run.
    setCurrentlyActiveBreadCrumbs({});
    setAllMatchingOptionsAsMatchingItems({});
    // A null pointer falls back to the shared instance; the shared helper reads its table on this
    // first use.
    const ActionList& registry = m_registry ? *m_registry : ActionList::sharedActionList();
    const ActionListHelper& helper = m_helper ? *m_helper : ActionListHelper::shared();
    // weak_from_this is empty unless this list is owned by a shared_ptr.
    MatchingItemCollector collector(weak_from_this());
    for (const QString& name : registry.nameArray()) {
        if (name.isEmpty() || name.startsWith(u'<'))
            continue;
        const QString category = registry.categoryNameForActionName(name);
        // The category is the first expanded string, so the word evaluators also match on category
        // names.
        QStringList eStrings{category};
        eStrings += helper.nameToAdditionalSearchTerms().value(name);
        // An action missing from the table weighs 0.
        const double intrinsic = helper.nameToIntrinsicSearchValue().value(name, 0.0);
        collector.add(
            registry.popUpMenuItemStringForName(name), eStrings, category,
            [provider = m_hostProvider, name] {
                if (CommandWindowHost* host = provider ? provider() : nullptr)
                    host->setCurrentAction(name);
            },
            intrinsic);
    }
    setAllMatchingOptionsAsMatchingItems(collector.matchingItems());
}

void BrennicMatchingItemList::prepareEvaluators()
{
    // The prefix match weighs five times the others. Because FinishingEvaluator comes before
    // IntrinsicItemEvaluator, an item that has scored exactly 0 by then is dropped, and its weight
    // alone never ranks it.
    itemScoreEvaluator().setEvaluators({
        {std::make_shared<PrefixPreciseStringMatchingEvaluator>(), 5.0},
        {std::make_shared<PartialPreciseStringMatchEvaluator>(), 1.0},
        {std::make_shared<NonContiguousPreciseMatchingStringEvaluator>(), 1.0},
        {std::make_shared<PartialContiguousExpandedStringWordwiseMatchEvaluator>(), 1.0},
        {std::make_shared<PartialContiguousExpandedStringBlockwiseMatchEvaluator>(), 1.0},
        {std::make_shared<FinishingEvaluator>(), 1.0},
        {std::make_shared<IntrinsicItemEvaluator>(), 1.0},
    });
}

std::vector<MatchingItemPtr>
BrennicMatchingItemList::filterMatchingItems(const std::vector<MatchingItemPtr>& items)
{
    // With nothing typed, the items come back unscored and in collection order.
    if (currentSearchString().isEmpty())
        return items;
    return MatchingItemList::filterMatchingItems(items);
}

MatchingCriteria BrennicMatchingItemList::prepareMatchingCriteria()
{
    return MatchingCriteria(currentSearchString());
}

} // namespace corvantis
