#pragma once

#include "commandwindow/MatchingItemList.h"

#include <functional>

namespace corvantis {

class ActionList;
class ActionListHelper;
class CommandWindowHost;

// The command window's list: one entry per action of the registry, ranked by the evaluator chain.
// Choosing an entry puts its action into the selected step of the host's action list.
class BrennicMatchingItemList : public MatchingItemList {
public:
    // Asked at execution time, so the main window need not exist when the list is made; none does nothing.
    using HostProvider = std::function<CommandWindowHost*()>;

    // The shared registry and search table are used when none are given; the table is read at the
    // first opening.
    explicit BrennicMatchingItemList(HostProvider hostProvider, ActionList* registry = nullptr,
                                     const ActionListHelper* helper = nullptr);

    void prepareMatchingItems() override;
    void prepareEvaluators() override;
    [[nodiscard]] std::vector<MatchingItemPtr>
    filterMatchingItems(const std::vector<MatchingItemPtr>& items) override;
    [[nodiscard]] MatchingCriteria prepareMatchingCriteria() override;

private:
    HostProvider m_hostProvider;
    ActionList* m_registry;
    const ActionListHelper* m_helper;
};

} // namespace corvantis
