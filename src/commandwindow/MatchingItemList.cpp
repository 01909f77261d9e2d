/*
 * Implements the navigation and search steps of the pop-up model. Each edit of the search string
 * calls updateMatches, which narrows all items to the current breadcrumb path, takes the criteria
 * from the subclass, lets the score evaluator rank the rest and puts selection and page back at
 * the top. The scroll and select methods move selection and page together, and every setter
 * publishes an empty change value so listeners redraw. Drilling in appends a group's path to the
 * breadcrumbs; drilling out pops one crumb and reselects the group left.
 */
#include "commandwindow/MatchingItemList.h"

#include "actions/UnicodeText.h"

#include <QtGlobal>

#include <algorithm>

namespace corvantis {

MatchingItemList::MatchingItemList()
    : m_updatePublisher(std::make_shared<UpdatePublisher>(MatchingItemListChange{}))
{
}

MatchingItemList::~MatchingItemList() = default;

void MatchingItemList::notifyUpdate()
{
    // The publisher can be replaced through setUpdatePublisher, and a null one silences every
    // notification.
    if (m_updatePublisher)
        m_updatePublisher->setValue(MatchingItemListChange{});
}

void MatchingItemList::setSelectedMatchedItemIndex(qint64 index)
{
    m_selectedMatchedItemIndex = index;
    notifyUpdate();
}

void MatchingItemList::setIndexOfFirstResultBeingShown(qint64 index)
{
    m_indexOfFirstResultBeingShown = index;
    notifyUpdate();
}

void MatchingItemList::setNumberOfDisplayedMatches(qint64 count)
{
    m_numberOfDisplayedMatches = count;
    notifyUpdate();
}

bool MatchingItemList::isValidIndex(qint64 index) const
{
    // A negative row would later be read as the selection.
    return index >= 0 && index < qint64(m_matchingItems.size());
}

bool MatchingItemList::canScrollUp() const
{
    return m_indexOfFirstResultBeingShown > 0;
}

bool MatchingItemList::canScrollDown() const
{
    // Example: first shown 3, 8 displayed, 12 matches: 3 + 8 = 11 < 12, so a row is still hidden
    // below.
    return m_indexOfFirstResultBeingShown + m_numberOfDisplayedMatches < qint64(m_matchingItems.size());
}

void MatchingItemList::scrollUp()
{
    if (m_indexOfFirstResultBeingShown <= 0)
        return;
    // Example: with first 5 and 8 rows the page shows 5 to 12; after this it shows 4 to 11, so a
    // selection on 12 is moved to 11 below.
    setIndexOfFirstResultBeingShown(m_indexOfFirstResultBeingShown - 1);
    // The selection has just dropped off the bottom of the page: it moves up with it.
    if (m_indexOfFirstResultBeingShown + m_numberOfDisplayedMatches == m_selectedMatchedItemIndex)
        setSelectedMatchedItemIndex(m_selectedMatchedItemIndex - 1);
}

void MatchingItemList::scrollDown()
{
    if (m_indexOfFirstResultBeingShown + m_numberOfDisplayedMatches < qint64(m_matchingItems.size())) {
        setIndexOfFirstResultBeingShown(m_indexOfFirstResultBeingShown + 1);
        // A selection that scrolled off the top follows the page: first 0 becomes 1, and a
        // selection of 0 becomes 1.
        setSelectedMatchedItemIndex(std::max(m_selectedMatchedItemIndex, m_indexOfFirstResultBeingShown));
    }
}

void MatchingItemList::selectPrevious()
{
    // Clamped at 0, so on the first row, or on an empty list, the selection stays 0.
    setSelectedMatchedItemIndex(std::max<qint64>(0, m_selectedMatchedItemIndex - 1));
    if (m_selectedMatchedItemIndex < m_indexOfFirstResultBeingShown)
        setIndexOfFirstResultBeingShown(m_selectedMatchedItemIndex);
}

void MatchingItemList::selectNext()
{
    // With no matches the upper bound is -1, so the selection becomes -1, which selectedItem reads
    // as no selection.
    setSelectedMatchedItemIndex(std::min(qint64(m_matchingItems.size()) - 1, m_selectedMatchedItemIndex + 1));
    if (m_selectedMatchedItemIndex >= m_indexOfFirstResultBeingShown + m_numberOfDisplayedMatches)
        setIndexOfFirstResultBeingShown(m_selectedMatchedItemIndex - m_numberOfDisplayedMatches + 1);
}

MatchingItemPtr MatchingItemList::selectedItem() const
{
    // Outside the matches (nothing selected after Down on an empty result) there is no selection.
    if (!isValidIndex(m_selectedMatchedItemIndex))
        return nullptr;
    return m_matchingItems[std::size_t(m_selectedMatchedItemIndex)];
}

void MatchingItemList::drillIn()
{
    const MatchingItemPtr item = selectedItem();
    // Only groups can be entered; any other kind, or no selection, leaves everything unchanged.
    if (!item || item->kind() != MatchingItemKind::group)
        return;
    // The crumbs become the group's own path plus its name, the prefix filterMatchingItems looks
    // for: a group "Case" with path ["Text"] gives ["Text", "Case"].
    QStringList crumbs = item->eStrings();
    crumbs.append(item->pString());
    m_currentlyActiveBreadCrumbs = crumbs;
    setIndexOfFirstResultBeingShown(0);
    setSelectedMatchedItemIndex(0);
    // Cleared before updateMatches, so the group's contents are ranked against an empty term
    // rather than the one that found the group.
    clearSearchString();
    updateMatches();
    // The delegate is told only once the new matches are in place.
    if (m_delegate)
        m_delegate->didDrillInto(*item);
    notifyUpdate();
}

void MatchingItemList::drillOut()
{
    // Stays empty at the top level; the matches are still recomputed, but no group is reselected.
    std::optional<QString> removed;
    if (!m_currentlyActiveBreadCrumbs.isEmpty())
        removed = m_currentlyActiveBreadCrumbs.takeLast();
    setIndexOfFirstResultBeingShown(0);
    setSelectedMatchedItemIndex(0);
    updateMatches();
    if (!removed)
        return;
    // Land on the group just left.
    const auto found = std::find_if(m_matchingItems.begin(), m_matchingItems.end(),
                                    [&](const MatchingItemPtr& item) { return item->pString() == *removed; });
    if (found != m_matchingItems.end())
        setSelectedMatchedItemIndex(qint64(found - m_matchingItems.begin()));
}

void MatchingItemList::prepareMatchingItems() {}

void MatchingItemList::prepareEvaluators() {}

void MatchingItemList::updateMatches()
{
    // Filtering comes before ranking, so the evaluator only scores items inside the current
    // groups.
    m_matchingItems = filterMatchingItems(m_allMatchingOptionsAsMatchingItems);
    // The base prepareMatchingCriteria stops the program, so only subclasses that supply it can
    // get past this point.
    const MatchingCriteria criteria = prepareMatchingCriteria();
    m_matchingItems = m_itemScoreEvaluator.evaluate(m_matchingItems, criteria);
    setSelectedMatchedItemIndex(0);
    setIndexOfFirstResultBeingShown(0);
    notifyUpdate();
}

std::vector<MatchingItemPtr> MatchingItemList::filterMatchingItems(const std::vector<MatchingItemPtr>& items)
{
    const QStringList& crumbs = m_currentlyActiveBreadCrumbs;
    if (crumbs.isEmpty())
        return items;
    std::vector<MatchingItemPtr> inside;
    for (const MatchingItemPtr& item : items) {
        const QStringList path = item->eStrings();
        // Example: crumbs ["Text", "Case"] keep paths ["Text", "Case"] and ["Text", "Case",
        // "Upper"] but drop ["Text"] (too short) and ["Text", "Cut"] (differs at the second).
        if (path.size() >= crumbs.size() && std::equal(crumbs.begin(), crumbs.end(), path.begin()))
            inside.push_back(item);
    }
    return inside;
}

MatchingCriteria MatchingItemList::prepareMatchingCriteria()
{
    qFatal("need to override prepareMatchingCriteria");
}

void MatchingItemList::clearSearchString()
{
    // Only empties the string; callers such as resetSearch and drillIn run the matching
    // themselves.
    m_currentSearchString.clear();
}

void MatchingItemList::resetSearch()
{
    clearSearchString();
    updateMatches();
}

void MatchingItemList::appendToSearchString(const QString& text)
{
    m_currentSearchString += text;
    updateMatches();
}

void MatchingItemList::deleteLastSearchCharacter()
{
    if (!m_currentSearchString.isEmpty()) {
        const std::vector<qsizetype> boundaries = characterBoundaries(m_currentSearchString);
        // The boundaries run from 0 to the string's length, so the next-to-last one is where the
        // last character starts: a decomposed "é" (two units, boundaries 0 and 2) truncates to 0,
        // removing the accent and the letter together.
        m_currentSearchString.truncate(boundaries[boundaries.size() - 2]);
    }
    // Runs even when the search was already empty, so the matches are always refreshed.
    updateMatches();
}

bool MatchingItemList::hasMatches() const
{
    return !m_matchingItems.empty();
}

bool MatchingItemList::selectedItemShouldDismissBeforeExecution() const
{
    const MatchingItemPtr item = selectedItem();
    // With nothing selected the answer is to dismiss.
    return item ? item->shouldDismissBeforeExecution() : true;
}

void MatchingItemList::executeSelectedItem(bool shiftPressed)
{
    // Held across the call: executing may make the list rebuild its items.
    const MatchingItemPtr item = m_matchingItems.empty() ? nullptr : selectedItem();
    if (!item)
        return;
    // The delegate hears willExecute before and didExecute after the item runs; the shift
    // follow-up comes last, after didExecute.
    if (m_delegate)
        m_delegate->willExecute(*item);
    item->execute();
    if (m_delegate)
        m_delegate->didExecute(*item);
    if (shiftPressed)
        item->performShiftFollowUp();
}

} // namespace corvantis
