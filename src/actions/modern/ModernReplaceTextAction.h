/*
 * Declares the replace-text action's settings as observable variables. It holds two option enums
 * whose raw values are what parameter lists store, a group of options that the pairs of advanced
 * mode share, and a pair type with its search and replacement texts. Every setting sits behind a
 * const shared_ptr, so the pointer never changes. Accessors hand out that pointer so a panel can
 * bind to the same variable, and setters change its value in place. A new action starts in simple
 * mode with empty texts, every occurrence chosen, case ignored and no pairs.
 */
#pragma once

#include "actions/modern/ModernAction.h"

#include <functional>
#include <vector>

namespace corvantis {

// The raw values 0 and 1 are what a stored list holds for the mode.
enum class ModernReplaceTextMode { simple = 0, advanced = 1 };

// Which occurrences are replaced: all, one of the first six, or one of the last six.
enum class ModernReplaceTextOccurenceModeEnum {
    // Only allOccurences has an explicit value and the rest follow on, so first is 1, sixth is 6,
    // last is 7 and sixthToLast is 12. Each of these is one more than the matching case of the
    // range actions' OccurenceEnum, where first is 0 and last is 6.
    allOccurences = 0,
    first,
    second,
    third,
    fourth,
    fifth,
    sixth,
    last,
    secondToLast,
    thirdToLast,
    fourthToLast,
    fifthToLast,
    sixthToLast,
};

// Lists every case of the mode so that a raw value can be mapped back to a case. The order matches
// the raw values 0 and 1.
template <> struct RawRepresentation<ModernReplaceTextMode> {
    static constexpr std::array cases{ModernReplaceTextMode::simple, ModernReplaceTextMode::advanced};
};
template <> struct RawRepresentation<ModernReplaceTextOccurenceModeEnum> {
    using E = ModernReplaceTextOccurenceModeEnum;
    // All thirteen cases, in raw-value order from 0 to 12.
    static constexpr std::array cases{E::allOccurences, E::first,       E::second,       E::third,
                                      E::fourth,        E::fifth,       E::sixth,        E::last,
                                      E::secondToLast,  E::thirdToLast, E::fourthToLast, E::fifthToLast,
                                      E::sixthToLast};
};

// The options the pairs of advanced mode share.
class ReplaceActionParameters {
public:
    [[nodiscard]] bool ignoreCase() const { return m_ignoreCase->value(); }
    void setIgnoreCase(bool value) { m_ignoreCase->setValue(value); }
    // Returns a reference to the pointer itself, so whoever binds to it shares the variable that
    // the action reads.
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<bool>>& ignoreCaseVariable() const
    {
        return m_ignoreCase;
    }
    [[nodiscard]] ModernReplaceTextOccurenceModeEnum occurenceMode() const
    {
        return m_occurenceMode->value();
    }
    void setOccurenceMode(ModernReplaceTextOccurenceModeEnum value) { m_occurenceMode->setValue(value); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<ModernReplaceTextOccurenceModeEnum>>&
    occurenceModeVariable() const
    {
        return m_occurenceMode;
    }

private:
    // Case is ignored by default, the same as the simple-mode flag paramIgnoreCase.
    const std::shared_ptr<StraightReadWriteVariable<bool>> m_ignoreCase = makeVariable(true);
    const std::shared_ptr<StraightReadWriteVariable<ModernReplaceTextOccurenceModeEnum>> m_occurenceMode =
        makeVariable(ModernReplaceTextOccurenceModeEnum::allOccurences);
};

// One replace pair; editing either text calls `onChange`.
class ReplaceTextListItem {
public:
    ReplaceTextListItem(const QString& replace, const QString& with, const std::function<void()>& onChange);

    [[nodiscard]] QString replace() const { return m_replace->value(); }
    void setReplace(const QString& text) { m_replace->setValue(text); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<QString>>& replaceVariable() const
    {
        return m_replace;
    }
    [[nodiscard]] QString with() const { return m_with->value(); }
    void setWith(const QString& text) { m_with->setValue(text); }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<QString>>& withVariable() const
    {
        return m_with;
    }

private:
    std::shared_ptr<StraightReadWriteVariable<QString>> m_replace;
    std::shared_ptr<StraightReadWriteVariable<QString>> m_with;
};

using ReplaceTextList = std::vector<std::shared_ptr<ReplaceTextListItem>>;

// "Replace text": one search text in simple mode, or an ordered list of pairs in advanced mode, each
// working on the result of the pairs before it. Searches treat canonically equivalent text as equal.
class ModernReplaceTextAction : public ModernAction {
public:
    ModernReplaceTextAction();
    ~ModernReplaceTextAction() override;

    [[nodiscard]] QString baseActionName() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    // Starts in simple mode.
    const std::shared_ptr<StraightReadWriteVariable<ModernReplaceTextMode>> mode =
        makeVariable(ModernReplaceTextMode::simple);
    const std::shared_ptr<StraightReadWriteVariable<QString>> paramSearchTerm = makeVariable(QString());
    const std::shared_ptr<StraightReadWriteVariable<QString>> paramReplacementTerm = makeVariable(QString());
    const std::shared_ptr<StraightReadWriteVariable<ModernReplaceTextOccurenceModeEnum>>
        paramReplacementMode = makeVariable(ModernReplaceTextOccurenceModeEnum::allOccurences);
    const std::shared_ptr<StraightReadWriteVariable<bool>> paramIgnoreCase = makeVariable(true);
    // Starts empty. Each element is a shared pointer, so a pair held elsewhere is the same object
    // the list holds, and edits to it show up in the list.
    const std::shared_ptr<StraightReadWriteVariable<ReplaceTextList>> replaceItemList =
        makeVariable(ReplaceTextList());
    // Held by value, so its variables are created and destroyed with the action.
    ReplaceActionParameters advancedParams;

    // A new pair whose edits refresh the preview.
    [[nodiscard]] std::shared_ptr<ReplaceTextListItem> makeItem(const QString& replace, const QString& with);

private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace corvantis
