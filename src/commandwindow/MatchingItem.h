#pragma once

#include "commandwindow/MatchingText.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

// What an entry of a type-to-search list is. Stored as its position.
enum class MatchingItemKind : int {
    item = 0,
    group,
    globalOption,
    stateOption,
    defaultChoice,
    firstAlternative,
    firstAction,
    secondAlternative,
    secondAction,
    thirdAlternative,
    thirdAction,
    fourthAlternative,
    fourthAction,
    fifthAlternative,
    fifthAction,
    sixthAlternative,
    sixthAction,
    seventhAlternative,
    seventhAction,
};

[[nodiscard]] int encodeMatchingItemKind(MatchingItemKind kind);
// None for any integer outside 0 to 18.
[[nodiscard]] std::optional<MatchingItemKind> decodeMatchingItemKind(qint64 raw);
[[nodiscard]] bool isActionKind(MatchingItemKind kind);

// The search term as the ranking sees it, worked out once per search rather than once per item.
struct PreparedSearchTerm {
    MatchingText text;
    // Counted on the term as typed, before lower-casing.
    qsizetype typedLength = 0;
    // Split at blanks (U+0020) only, empty pieces dropped.
    std::vector<MatchingText> words;
};

// What the user typed, as typed (neither trimmed nor lower-cased).
class MatchingCriteria {
public:
    MatchingCriteria() = default;
    explicit MatchingCriteria(QString term)
        : searchTerm(std::move(term))
    {
    }

    QString searchTerm;

    [[nodiscard]] const PreparedSearchTerm& prepared() const;

private:
    mutable std::shared_ptr<const PreparedSearchTerm> m_prepared;
    mutable QString m_preparedFor;
};

// An entry of a type-to-search list. Items are kept and compared by reference.
class MatchingItem {
public:
    MatchingItem() = default;
    MatchingItem(const MatchingItem&) = delete;
    MatchingItem& operator=(const MatchingItem&) = delete;
    virtual ~MatchingItem() = default;

    [[nodiscard]] virtual QString identifier() const = 0;
    // The display name, matched by the prefix, substring and in-order evaluators.
    [[nodiscard]] virtual QString pString() const = 0;
    // Secondary words; also the item's path of groups.
    [[nodiscard]] virtual QStringList eStrings() const = 0;
    [[nodiscard]] virtual QString category() const = 0;
    [[nodiscard]] virtual double matchingScore() const = 0;
    virtual void setMatchingScore(double score) = 0;
    [[nodiscard]] virtual QString title() const = 0;
    // "Action" for the action kinds; otherwise the expanded strings, last first, joined by " ← ".
    [[nodiscard]] virtual QString contextDescription() const;
    [[nodiscard]] virtual MatchingItemKind kind() const = 0;
    [[nodiscard]] virtual bool isEnabled() const = 0;
    virtual void execute() = 0;
    virtual void performShiftFollowUp() = 0;
    [[nodiscard]] virtual bool shouldDismissBeforeExecution() const = 0;

    // The compared forms of pString and of the expanded strings, and the sort key of the title. They are
    // made at first use and again whenever the strings change, so each keystroke only works on the term.
    [[nodiscard]] const MatchingText& primaryMatchingText() const;
    [[nodiscard]] const std::vector<MatchingText>& expandedMatchingTexts() const;
    [[nodiscard]] const QString& titleSortKey() const;

private:
    mutable QString m_primarySource;
    mutable std::optional<MatchingText> m_primary;
    mutable QStringList m_expandedSource;
    mutable std::optional<std::vector<MatchingText>> m_expanded;
    mutable QString m_titleSource;
    mutable std::optional<QString> m_titleSortKey;
};

using MatchingItemPtr = std::shared_ptr<MatchingItem>;

// Told around execution and drill-down.
class MatchingItemListDelegate {
public:
    virtual ~MatchingItemListDelegate() = default;
    virtual void willExecute(MatchingItem& item) = 0;
    virtual void didExecute(MatchingItem& item) = 0;
    virtual void didDrillInto(MatchingItem& item) = 0;
};

} // namespace corvantis
