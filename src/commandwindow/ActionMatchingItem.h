/*
 * Declares an entry that carries its own callback, an intrinsic weight, an optional key combo, its
 * category and kind, a matching score and a weak link to its list. Nearly all members are stored
 * fields with getter and setter pairs, several of them overriding MatchingItem. The evaluators
 * read the intrinsic weight, and ItemScoreEvaluator writes the matching score on each search. The
 * title is the pString itself.
 */
#pragma once

#include "commandwindow/MatchingItem.h"

#include "presets/KeyCombo.h"

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

// A forward declaration is enough, because only a weak_ptr to the list is held.
class MatchingItemList;

// A rename action as an entry of the command window.
class ActionMatchingItem : public MatchingItem {
public:
    using ExecutableFunc = std::function<void()>;

    ActionMatchingItem(const std::weak_ptr<MatchingItemList>& matchingItemList, QString pString,
                       QStringList eStrings, QString category, MatchingItemKind kind,
                       ExecutableFunc executableFunc);

    [[nodiscard]] const ExecutableFunc& executableFunc() const { return m_executableFunc; }
    void setExecutableFunc(ExecutableFunc func) { m_executableFunc = std::move(func); }
    // This item does nothing extra on a shift follow-up.
    void performShiftFollowUp() override {}
    [[nodiscard]] double intrinsicScore() const { return m_intrinsicScore; }
    void setIntrinsicScore(double score) { m_intrinsicScore = score; }
    [[nodiscard]] const std::optional<KeyCombo>& keyCombo() const { return m_keyCombo; }
    void setKeyCombo(std::optional<KeyCombo> combo) { m_keyCombo = combo; }
    [[nodiscard]] QString category() const override { return m_category; }
    void setCategory(QString category) { m_category = std::move(category); }
    [[nodiscard]] MatchingItemKind kind() const override { return m_kind; }
    void setKind(MatchingItemKind kind) { m_kind = kind; }
    [[nodiscard]] bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    // Set from pString and eStrings by the constructor; there are no setters for those two
    // strings, so only setIdentifier changes it afterwards.
    [[nodiscard]] QString identifier() const override { return m_identifier; }
    void setIdentifier(QString identifier) { m_identifier = std::move(identifier); }
    [[nodiscard]] double matchingScore() const override { return m_matchingScore; }
    void setMatchingScore(double score) override { m_matchingScore = score; }
    [[nodiscard]] const std::weak_ptr<MatchingItemList>& matchingItemList() const
    {
        return m_matchingItemList;
    }
    void setMatchingItemList(std::weak_ptr<MatchingItemList> list) { m_matchingItemList = std::move(list); }
    [[nodiscard]] QString pString() const override { return m_pString; }
    [[nodiscard]] QStringList eStrings() const override { return m_eStrings; }
    [[nodiscard]] QString title() const override { return m_pString; }
    void execute() override;
    [[nodiscard]] bool shouldDismissBeforeExecution() const override
    {
        return m_shouldDismissBeforeExecution;
    }
    void setShouldDismissBeforeExecution(bool dismiss) { m_shouldDismissBeforeExecution = dismiss; }

private:
    ExecutableFunc m_executableFunc;
    double m_intrinsicScore = 0.0;
    std::optional<KeyCombo> m_keyCombo;
    QString m_category;
    // No default initializer; the constructor always sets it.
    MatchingItemKind m_kind;
    bool m_isEnabled = true;
    QString m_identifier;
    double m_matchingScore = 0.0;
    // Held weakly, so the item does not keep its list alive; it can expire.
    std::weak_ptr<MatchingItemList> m_matchingItemList;
    QString m_pString;
    QStringList m_eStrings;
    // By default the window is dismissed before the callback runs.
    bool m_shouldDismissBeforeExecution = true;
};

} // namespace corvantis
