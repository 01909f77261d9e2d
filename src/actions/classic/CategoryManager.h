#pragma once

#include <QVariant>

namespace corvantis {

class ActionList;

// The category side of the registry, for the category and action pop-up menus.
class CategoryManager {
public:
    explicit CategoryManager(const ActionList& registry);

    // Forwards to the shared registry.
    [[nodiscard]] static CategoryManager& sharedCategoryManager();

    // The category of an action index; -1 outside the menu.
    [[nodiscard]] int categoryForAction(qsizetype actionIndex) const;
    // The first action index of a category; -1 for a separator line or outside the menu.
    [[nodiscard]] int defaultActionForCategory(qsizetype categoryIndex) const;

private:
    const ActionList& m_registry;
};

// Value transformers that bind the two pop-up menus to the step list. Numbers in, numbers out; an
// absent value, or an index outside the menus, gives an absent value.

// Action index -> its category index; back: category index -> the category's first action index.
class CategoryTransformer {
public:
    explicit CategoryTransformer(const ActionList& registry);
    [[nodiscard]] QVariant transformedValue(const QVariant& actionIndex) const;
    [[nodiscard]] QVariant reverseTransformedValue(const QVariant& categoryIndex) const;

private:
    const ActionList& m_registry;
};

// Action index -> its position within its category; back: number n -> the category index of action n.
class CategoryItemTransformer {
public:
    explicit CategoryItemTransformer(const ActionList& registry);
    [[nodiscard]] QVariant transformedValue(const QVariant& actionIndex) const;
    [[nodiscard]] QVariant reverseTransformedValue(const QVariant& value) const;

private:
    const ActionList& m_registry;
};

} // namespace corvantis
