#pragma once

#include "commandwindow/ItemScoreEvaluator.h"
#include "commandwindow/MatchingItem.h"

#include "toolkit/commons/StraightVariable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace corvantis {

// The value of the list's change signal: it carries nothing; assigning it is the signal.
struct MatchingItemListChange {};

// The model of a type-to-search pop-up: every offered item, the search typed so far, the ranked matches,
// the selection, the visible page and the path of groups drilled into. A subclass supplies the items,
// the evaluator chain and the matching criteria. Main thread only; make lists with std::make_shared so
// that their items can refer back to them.
class MatchingItemList : public std::enable_shared_from_this<MatchingItemList> {
public:
    using UpdatePublisher = StraightVariable<MatchingItemListChange>;

    MatchingItemList();
    MatchingItemList(const MatchingItemList&) = delete;
    MatchingItemList& operator=(const MatchingItemList&) = delete;
    virtual ~MatchingItemList();

    [[nodiscard]] const std::shared_ptr<UpdatePublisher>& updatePublisher() const
    {
        return m_updatePublisher;
    }
    void setUpdatePublisher(std::shared_ptr<UpdatePublisher> publisher)
    {
        m_updatePublisher = std::move(publisher);
    }
    [[nodiscard]] const std::vector<MatchingItemPtr>& matchingItems() const { return m_matchingItems; }
    void setMatchingItems(std::vector<MatchingItemPtr> items) { m_matchingItems = std::move(items); }
    [[nodiscard]] const std::vector<MatchingItemPtr>& allMatchingOptionsAsMatchingItems() const
    {
        return m_allMatchingOptionsAsMatchingItems;
    }
    void setAllMatchingOptionsAsMatchingItems(std::vector<MatchingItemPtr> items)
    {
        m_allMatchingOptionsAsMatchingItems = std::move(items);
    }
    [[nodiscard]] const std::shared_ptr<MatchingItemListDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<MatchingItemListDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const QString& currentSearchString() const { return m_currentSearchString; }
    void setCurrentSearchString(QString text) { m_currentSearchString = std::move(text); }
    [[nodiscard]] const QStringList& currentlyActiveBreadCrumbs() const
    {
        return m_currentlyActiveBreadCrumbs;
    }
    void setCurrentlyActiveBreadCrumbs(QStringList crumbs)
    {
        m_currentlyActiveBreadCrumbs = std::move(crumbs);
    }
    [[nodiscard]] ItemScoreEvaluator& itemScoreEvaluator() { return m_itemScoreEvaluator; }

    // The three below notify the listeners after every assignment, also of an unchanged value.
    [[nodiscard]] qint64 selectedMatchedItemIndex() const { return m_selectedMatchedItemIndex; }
    void setSelectedMatchedItemIndex(qint64 index);
    [[nodiscard]] qint64 indexOfFirstResultBeingShown() const { return m_indexOfFirstResultBeingShown; }
    void setIndexOfFirstResultBeingShown(qint64 index);
    [[nodiscard]] qint64 numberOfDisplayedMatches() const { return m_numberOfDisplayedMatches; }
    void setNumberOfDisplayedMatches(qint64 count);

    // A row of the current matches (a clicked row's index, for one).
    [[nodiscard]] bool isValidIndex(qint64 index) const;
    [[nodiscard]] bool canScrollUp() const;
    [[nodiscard]] bool canScrollDown() const;
    void scrollUp();
    void scrollDown();
    void selectPrevious();
    void selectNext();
    [[nodiscard]] MatchingItemPtr selectedItem() const;
    void drillIn();
    void drillOut();

    virtual void prepareMatchingItems();
    virtual void prepareEvaluators();
    virtual void updateMatches();
    // The items inside the groups drilled into, in their order.
    [[nodiscard]] virtual std::vector<MatchingItemPtr>
    filterMatchingItems(const std::vector<MatchingItemPtr>& items);
    // Every list that is shown supplies its own; the base stops the program.
    [[nodiscard]] virtual MatchingCriteria prepareMatchingCriteria();

    void clearSearchString();
    void resetSearch();
    void appendToSearchString(const QString& text);
    // Removes the last user-perceived character; an empty search stays empty.
    void deleteLastSearchCharacter();
    [[nodiscard]] bool hasMatches() const;
    [[nodiscard]] bool selectedItemShouldDismissBeforeExecution() const;
    void executeSelectedItem(bool shiftPressed);

private:
    void notifyUpdate();

    std::shared_ptr<UpdatePublisher> m_updatePublisher;
    std::vector<MatchingItemPtr> m_matchingItems;
    std::vector<MatchingItemPtr> m_allMatchingOptionsAsMatchingItems;
    std::shared_ptr<MatchingItemListDelegate> m_delegate;
    QString m_currentSearchString;
    QStringList m_currentlyActiveBreadCrumbs;
    ItemScoreEvaluator m_itemScoreEvaluator;
    qint64 m_selectedMatchedItemIndex = 0;
    qint64 m_indexOfFirstResultBeingShown = 0;
    qint64 m_numberOfDisplayedMatches = 8;
};

} // namespace corvantis
