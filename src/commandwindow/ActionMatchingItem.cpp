/*
 * Builds the item's identifier from its strings and runs the stored callback when the item is
 * executed.
 */
#include "commandwindow/ActionMatchingItem.h"

namespace corvantis {

ActionMatchingItem::ActionMatchingItem(const std::weak_ptr<MatchingItemList>& matchingItemList,
                                       QString pString, QStringList eStrings, QString category,
                                       MatchingItemKind kind, ExecutableFunc executableFunc)
    : m_executableFunc(std::move(executableFunc))
    , m_category(std::move(category))
    , m_kind(kind)
    , m_matchingItemList(matchingItemList)
    , m_pString(std::move(pString))
    , m_eStrings(std::move(eStrings))
{
    // For example, pString "Replace" with eStrings {"Text", "swap"} gives "Replace>Text>swap".
    m_identifier = m_pString;
    for (const QString& string : std::as_const(m_eStrings))
        m_identifier += u'>' + string;
}

void ActionMatchingItem::execute()
{
    // An empty callback makes execution do nothing.
    if (m_executableFunc)
        m_executableFunc();
}

} // namespace corvantis
