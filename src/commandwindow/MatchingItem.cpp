/*
 * Encodes and decodes item kinds, and caches what the search term and the item strings derive.
 * Each cache stores the source value it was built from and rebuilds when the current value
 * differs. Repeated evaluator calls during one search therefore reuse the same prepared texts.
 */
#include "commandwindow/MatchingItem.h"

#include "actions/UnicodeText.h"

#include <algorithm>

namespace corvantis {

int encodeMatchingItemKind(MatchingItemKind kind)
{
    return int(kind);
}

std::optional<MatchingItemKind> decodeMatchingItemKind(qint64 raw)
{
    // Any raw value below 0 or above seventhAction's value yields nullopt.
    if (raw < 0 || raw > int(MatchingItemKind::seventhAction))
        return std::nullopt;
    return MatchingItemKind(raw);
}

bool isActionKind(MatchingItemKind kind)
{
    switch (kind) {
    case MatchingItemKind::firstAction:
    case MatchingItemKind::secondAction:
    case MatchingItemKind::thirdAction:
    case MatchingItemKind::fourthAction:
    case MatchingItemKind::fifthAction:
    case MatchingItemKind::sixthAction:
    case MatchingItemKind::seventhAction:
        return true;
    default:
        return false;
    }
}

const PreparedSearchTerm& MatchingCriteria::prepared() const
{
    // searchTerm can change at any time, so it is compared on each call. A reference taken before
    // a change refers to the object the cache has replaced.
    if (!m_prepared || m_preparedFor != searchTerm) {
        auto prepared = std::make_shared<PreparedSearchTerm>();
        prepared->text = MatchingText(searchTerm);
        prepared->typedLength = characterCount(searchTerm);
        const QString lowered = lowerCased(searchTerm);
        // The words are lower-cased and split on spaces, with empty parts dropped: "  Find  text "
        // gives "find" and "text".
        for (const QString& word : lowered.split(u' ', Qt::SkipEmptyParts))
            prepared->words.emplace_back(word);
        m_prepared = std::move(prepared);
        m_preparedFor = searchTerm;
    }
    return *m_prepared;
}

QString MatchingItem::contextDescription() const
{
    // Every action kind is shown as "Action". Other kinds show their eStrings reversed, so {"A",
    // "B"} becomes "B ← A".
    if (isActionKind(kind()))
        return QStringLiteral("Action");
    QStringList reversed = eStrings();
    std::reverse(reversed.begin(), reversed.end());
    return reversed.join(QStringLiteral(" \u2190 "));
}

const MatchingText& MatchingItem::primaryMatchingText() const
{
    const QString source = pString();
    // pString() is fetched on each call, and the cached text is rebuilt only when it differs from
    // the stored source.
    if (!m_primary || source != m_primarySource) {
        m_primary.emplace(source);
        m_primarySource = source;
    }
    return *m_primary;
}

const std::vector<MatchingText>& MatchingItem::expandedMatchingTexts() const
{
    const QStringList source = eStrings();
    if (!m_expanded || source != m_expandedSource) {
        std::vector<MatchingText> texts;
        texts.reserve(std::size_t(source.size()));
        for (const QString& string : source)
            texts.emplace_back(string);
        m_expanded = std::move(texts);
        m_expandedSource = source;
    }
    return *m_expanded;
}

const QString& MatchingItem::titleSortKey() const
{
    const QString source = title();
    if (!m_titleSortKey || source != m_titleSource) {
        // Lower-cased and composed, so titles that differ only in case or in Unicode composition
        // get the same tie-break key in ItemScoreEvaluator.
        m_titleSortKey = composedForm(lowerCased(source));
        m_titleSource = source;
    }
    return *m_titleSortKey;
}

} // namespace corvantis
