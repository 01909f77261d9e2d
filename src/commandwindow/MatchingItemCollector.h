/*
 * Gathers action entries for one list: each add call builds a new item, and matchingItems hands
 * the whole vector to whoever fills the list. The list is held weakly, so the collector neither
 * keeps it alive nor needs it to exist.
 */
#pragma once

#include "commandwindow/MatchingItem.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvantis {

class MatchingItemList;

// Builds action entries for one list.
class MatchingItemCollector {
public:
    explicit MatchingItemCollector(std::weak_ptr<MatchingItemList> matchingItemList)
        : m_matchingItemList(std::move(matchingItemList))
    {
    }

    [[nodiscard]] const std::vector<MatchingItemPtr>& matchingItems() const { return m_matchingItems; }
    [[nodiscard]] const std::weak_ptr<MatchingItemList>& matchingItemList() const
    {
        return m_matchingItemList;
    }

    // Appends an entry of kind `item`.
    void add(const QString& pString, const QStringList& eStrings, const QString& category,
             std::function<void()> executableFunc, double intrinsicScore);

private:
    std::vector<MatchingItemPtr> m_matchingItems;
    // Only passed on to each item built here; the collector itself never locks it.
    std::weak_ptr<MatchingItemList> m_matchingItemList;
};

} // namespace corvantis
