#pragma once

#include "actions/ActionRoles.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace corvantis {

// One category of the category pop-up: the action indexes it holds, or a separator line of its own.
struct ActionCategory {
    bool isSeparator = false;
    QList<int> actionIndexes;
    QStringList displayNames;
};

// The one registry of action kinds. It knows every action name, creates new front-ends (main thread)
// and back-ends (any thread) through the factories the action families register, keeps each action's
// last parameters in the user defaults, and offers the pop-up menus with their category mappings.
//
// Every name the program has ever stored is known, also before its family is built: creating an
// action of a family that does not exist yet answers nothing, and `isKnownActionName` tells such a
// name from one that is simply wrong.
class ActionList {
public:
    using Factory = std::function<std::unique_ptr<Action>()>;
    using ViewFactory = std::function<std::unique_ptr<ActionParameterView>(Action& action)>;

    // The registry's own tables.
    ActionList();
    // Menus given explicitly; separator lines are empty names. For tests of the category mappings.
    ActionList(const QStringList& names, const QStringList& menuItems, const QStringList& categoryItems);
    ActionList(const ActionList&) = delete;
    ActionList& operator=(const ActionList&) = delete;
    ~ActionList();

    // The process-wide registry, created at the first call (at launch, on the main thread). The action
    // families register with it explicitly at start-up (`registerClassicActions` and the others).
    [[nodiscard]] static ActionList& sharedActionList();

    // Registration. A later registration of the same name replaces the earlier one.
    void registerActionFactory(const QString& name, Factory factory);
    // The interface layer's parameter view for an action name.
    void registerParameterViewFactory(const QString& name, ViewFactory factory);
    // Called with every parameter change of every front-end the registry creates (the main window).
    void setFrontendObserver(KeyValueObservable::Observer observer);

    // Names.
    [[nodiscard]] bool isKnownActionName(const QString& name) const;
    [[nodiscard]] bool canCreateActionForName(const QString& name) const;
    // The class-table names (97) in table order, then the names only the special cases create.
    [[nodiscard]] QStringList knownActionNames() const;
    [[nodiscard]] QString classNameForActionName(const QString& name) const;
    // The name a created action answers: "Advanced options" is created as "Advanced Options".
    [[nodiscard]] static QString canonicalActionName(const QString& name);
    // Separator lines of the action menu: empty names, and names that begin with "<".
    [[nodiscard]] static bool isSeparatorName(const QString& name);

    // Menus.
    [[nodiscard]] const QStringList& nameArray() const { return m_nameArray; }
    [[nodiscard]] const QStringList& popUpMenuItems() const { return m_popUpMenuItems; }
    [[nodiscard]] const QStringList& categoryPopUpMenuItems() const { return m_categoryPopUpMenuItems; }
    [[nodiscard]] int count() const { return int(m_nameArray.size()); }
    // The name's index in `nameArray`, or `kNotFound`.
    [[nodiscard]] qsizetype popUpMenuIndexForName(const QString& name) const;
    // The name at the index; the empty string for an index outside the menu.
    [[nodiscard]] QString nameForPopUpIndex(qsizetype index) const;
    // The menu text of the name, or "Error".
    [[nodiscard]] QString popUpMenuItemStringForName(const QString& name) const;
    // The title of the category that holds the name; empty for a name outside the menu.
    [[nodiscard]] QString categoryNameForActionName(const QString& name) const;

    // Categories. Indexes outside the tables answer -1 or an empty list.
    [[nodiscard]] int translateActionIndexToCategoryIndex(qsizetype actionIndex) const;
    [[nodiscard]] int getFirstActionIndexForCategoryIndex(qsizetype categoryIndex) const;
    [[nodiscard]] QStringList getItemNamesForCategory(qsizetype categoryIndex) const;
    [[nodiscard]] const std::vector<ActionCategory>& categories() const { return m_categories; }

    // A new front-end with its parameter view, its last parameters and the front-end observer; made
    // on the main thread (a caller elsewhere waits for it, holding nothing). None when the name's family
    // is not built yet or the name is unknown.
    [[nodiscard]] std::unique_ptr<Action> newActionForName(const QString& name);
    // A new back-end with its default parameters, on any thread; none for a name it cannot create.
    [[nodiscard]] std::unique_ptr<Action> newActionBackendForName(const QString& name) const;

    // Each action's last parameters, under "actions" in the user defaults (main thread).
    void saveActionParametersToPreferences(Action& action);
    void loadActionParametersFromPreferences(Action& action);

private:
    void prepareMappings();
    [[nodiscard]] std::unique_ptr<Action> createFrontend(const QString& name);

    QHash<QString, QString> m_nameToClassMapping;
    QStringList m_knownNames;
    QHash<QString, Factory> m_factories;
    QHash<QString, ViewFactory> m_viewFactories;
    KeyValueObservable::Observer m_frontendObserver;

    QStringList m_nameArray;
    QStringList m_popUpMenuItems;
    QStringList m_categoryPopUpMenuItems;
    QHash<QString, qsizetype> m_indexForName;
    std::vector<int> m_actionIndexToCategoryIndexMapping;
    std::vector<ActionCategory> m_categories;
};

} // namespace corvantis
