/*
 * Wraps each added action in an ActionMatchingItem of kind item that refers back weakly to the
 * collector's list, and keeps the items in the order they were added.
 */
#include "commandwindow/MatchingItemCollector.h"

#include "commandwindow/ActionMatchingItem.h"

namespace corvantis {

void MatchingItemCollector::add(const QString& pString, const QStringList& eStrings, const QString& category,
                                std::function<void()> executableFunc, double intrinsicScore)
{
    // The list goes to the item only as a weak reference, so an empty or expired pointer still
    // yields a working item.
    auto item = std::make_shared<ActionMatchingItem>(m_matchingItemList, pString, eStrings, category,
                                                     MatchingItemKind::item, std::move(executableFunc));
    item->setIntrinsicScore(intrinsicScore);
    m_matchingItems.push_back(std::move(item));
}

} // namespace corvantis
