/*
 * Holds the registry of actions: names and class names from built-in tables, the action and
 * category pop-up menus, and the factories for actions and their parameter views registered at run
 * time. The constructors fill the name lists and menus and end with `prepareMappings`, which
 * derives the name-to-menu-index map and the action-to-category grouping that the lookup methods
 * read. Creating an action runs on the main thread: the backend factory builds and initialises it,
 * then a parameter view, the stored parameters from user defaults and the frontend observer are
 * attached in that order. Parameters are saved back into one user-defaults dictionary keyed by
 * action name.
 */
#include "actions/classic/ActionList.h"

#include "actions/ActionStrings.h"
#include "actions/classic/ActionListTables.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// User-defaults key whose dictionary maps each action name to that action's parameter map.
const QString kActionsDefaultsKey = u"actions"_s;
// Category-menu entry that marks a separator line; it stays untranslated so `prepareMappings` can
// recognise it.
const QString kSeparatorToken = u"<doNotTranslateSeparatorToken>"_s;
const QString kAdvancedOptionsMenuName = u"Advanced options"_s;
const QString kAdvancedOptionsName = u"Advanced Options"_s;

} // namespace

ActionList::ActionList()
{
    for (const actiontables::ClassEntry& entry : actiontables::classTable()) {
        const QString name = QString::fromUtf8(entry.actionName);
        // A name listed twice keeps its first place in `m_knownNames` but maps to the class of its
        // last entry, because `insert` replaces.
        if (!m_nameToClassMapping.contains(name))
            m_knownNames.append(name);
        m_nameToClassMapping.insert(name, QString::fromUtf8(entry.className));
    }
    for (const actiontables::ClassEntry& entry : actiontables::specialNames()) {
        const QString name = QString::fromUtf8(entry.actionName);
        // Special names only fill gaps; they never override a class from the main table.
        if (!m_nameToClassMapping.contains(name)) {
            m_knownNames.append(name);
            m_nameToClassMapping.insert(name, QString::fromUtf8(entry.className));
        }
    }
    for (const actiontables::MenuEntry& entry : actiontables::actionPopUpMenu()) {
        m_nameArray.append(QString::fromUtf8(entry.actionName));
        // An empty menu text gives an empty item, which keeps the items index-aligned with
        // `m_nameArray`.
        m_popUpMenuItems.append(*entry.menuText ? ActionStrings::localized(entry.menuText) : QString());
    }
    for (const char* title : actiontables::categoryPopUpMenu()) {
        const QString text = QString::fromUtf8(title);
        m_categoryPopUpMenuItems.append(text == kSeparatorToken ? text : ActionStrings::localized(title));
    }
    prepareMappings();
}

ActionList::ActionList(const QStringList& names, const QStringList& menuItems,
                       const QStringList& categoryItems)
    : m_nameArray(names)
    , m_popUpMenuItems(menuItems)
    , m_categoryPopUpMenuItems(categoryItems)
{
    // Separator names and repeats are skipped. The class mapping stays empty here, so
    // `classNameForActionName` answers empty for these names.
    for (const QString& name : names) {
        if (!isSeparatorName(name) && !m_knownNames.contains(name))
            m_knownNames.append(name);
    }
    prepareMappings();
}

ActionList::~ActionList() = default;

ActionList& ActionList::sharedActionList()
{
    // A function-local static, built on the first call with thread-safe initialisation.
    static ActionList shared;
    return shared;
}

void ActionList::registerActionFactory(const QString& name, Factory factory)
{
    if (!m_knownNames.contains(name))
        m_knownNames.append(name);
    // Replaces any earlier factory for the name. Lookups canonicalise the name, so a factory
    // registered under "Advanced options" would never be found.
    m_factories.insert(name, std::move(factory));
}

void ActionList::registerParameterViewFactory(const QString& name, ViewFactory factory)
{
    m_viewFactories.insert(name, std::move(factory));
}

void ActionList::setFrontendObserver(KeyValueObservable::Observer observer)
{
    m_frontendObserver = std::move(observer);
}

bool ActionList::isKnownActionName(const QString& name) const
{
    // Exact match, without canonicalising.
    return m_knownNames.contains(name);
}

bool ActionList::canCreateActionForName(const QString& name) const
{
    return m_factories.contains(canonicalActionName(name));
}

QStringList ActionList::knownActionNames() const
{
    return m_knownNames;
}

QString ActionList::classNameForActionName(const QString& name) const
{
    return m_nameToClassMapping.value(name);
}

QString ActionList::canonicalActionName(const QString& name)
{
    // The menu spelling "Advanced options" is the only alias; every other name passes through
    // unchanged.
    return name == kAdvancedOptionsMenuName ? kAdvancedOptionsName : name;
}

bool ActionList::isSeparatorName(const QString& name)
{
    return name.isEmpty() || name.startsWith(u'<');
}

qsizetype ActionList::popUpMenuIndexForName(const QString& name) const
{
    // `kNotFound` for separators and unknown names.
    return m_indexForName.value(name, kNotFound);
}

QString ActionList::nameForPopUpIndex(qsizetype index) const
{
    return index >= 0 && index < m_nameArray.size() ? m_nameArray.at(index) : QString();
}

QString ActionList::popUpMenuItemStringForName(const QString& name) const
{
    const qsizetype index = popUpMenuIndexForName(name);
    // "Error" for an unknown name, or when the menu item list is shorter than the name list.
    if (index == kNotFound || index >= m_popUpMenuItems.size())
        return u"Error"_s;
    return m_popUpMenuItems.at(index);
}

QString ActionList::categoryNameForActionName(const QString& name) const
{
    const qsizetype index = popUpMenuIndexForName(name);
    if (index == kNotFound)
        return QString();
    const int category = translateActionIndexToCategoryIndex(index);
    return category >= 0 && category < m_categoryPopUpMenuItems.size() ? m_categoryPopUpMenuItems.at(category)
                                                                       : QString();
}

int ActionList::translateActionIndexToCategoryIndex(qsizetype actionIndex) const
{
    if (actionIndex < 0 || actionIndex >= qsizetype(m_actionIndexToCategoryIndexMapping.size()))
        return -1;
    return m_actionIndexToCategoryIndexMapping[std::size_t(actionIndex)];
}

int ActionList::getFirstActionIndexForCategoryIndex(qsizetype categoryIndex) const
{
    if (categoryIndex < 0 || categoryIndex >= qsizetype(m_categories.size()))
        return -1;
    const ActionCategory& category = m_categories[std::size_t(categoryIndex)];
    // A separator category or an empty one gives -1.
    return category.isSeparator || category.actionIndexes.isEmpty() ? -1 : category.actionIndexes.first();
}

QStringList ActionList::getItemNamesForCategory(qsizetype categoryIndex) const
{
    if (categoryIndex < 0 || categoryIndex >= qsizetype(m_categories.size()))
        return {};
    return m_categories[std::size_t(categoryIndex)].displayNames;
}

void ActionList::prepareMappings()
{
    // A repeated name keeps its first index. This map must be built before the category loop,
    // which reads display strings through `popUpMenuIndexForName`.
    m_indexForName.clear();
    for (qsizetype i = 0; i < m_nameArray.size(); ++i) {
        if (!isSeparatorName(m_nameArray.at(i)) && !m_indexForName.contains(m_nameArray.at(i)))
            m_indexForName.insert(m_nameArray.at(i), i);
    }

    // The k-th separator line of the action menu ends category k; a separator line of the category
    // menu is a category of its own that holds no actions.
    m_actionIndexToCategoryIndexMapping.clear();
    m_categories.clear();
    int c = 0;
    ActionCategory current;
    auto close = [&] {
        m_categories.push_back(std::move(current));
        current = ActionCategory();
    };
    for (qsizetype i = 0; i < m_nameArray.size(); ++i) {
        const QString& name = m_nameArray.at(i);
        // A separator line is recorded too, under the category it closes.
        m_actionIndexToCategoryIndexMapping.push_back(c);
        if (!isSeparatorName(name)) {
            current.actionIndexes.append(int(i));
            current.displayNames.append(popUpMenuItemStringForName(name));
            // The last action closes the final category. A list that ends in a separator has
            // already closed it there.
            if (i == m_nameArray.size() - 1)
                close();
            continue;
        }
        close();
        // For names [A, B, sep, C] with categories [Cat1, sepToken, Cat2], A and B form category
        // 0, a separator category 1 follows, and C maps to category 2.
        if (c + 1 < m_categoryPopUpMenuItems.size() &&
            m_categoryPopUpMenuItems.at(c + 1) == kSeparatorToken) {
            ActionCategory separator;
            separator.isSeparator = true;
            m_categories.push_back(separator);
            c += 2;
        } else {
            c += 1;
        }
    }
}

std::unique_ptr<Action> ActionList::newActionForName(const QString& name)
{
    // No lock: creations are serialised by running on the main thread, and a caller that waits for the
    // main thread holds nothing the main thread could be waiting for.
    return performOnMainThreadAndWait([this, &name] { return createFrontend(name); });
}

std::unique_ptr<Action> ActionList::createFrontend(const QString& name)
{
    std::unique_ptr<Action> action = newActionBackendForName(name);
    if (!action)
        return nullptr;
    // The view is looked up by the created action's own name, not by the name that was asked for.
    if (const auto view = m_viewFactories.constFind(action->actionName()); view != m_viewFactories.cend())
        action->setParameterView((*view)(*action));
    // Stored parameters are applied before the observer is registered.
    loadActionParametersFromPreferences(*action);
    if (m_frontendObserver)
        action->registerObserverForAllValues(m_frontendObserver);
    // A mismatch is logged and asserted in debug builds; in release builds the action is still
    // returned.
    if (action->actionName() != canonicalActionName(name)) {
        logLine("action in nib file different from promised action name. Found %@. Were promised: %@",
                action->actionName(), name);
        Q_ASSERT_X(false, "ActionList::newActionForName", "the factory made another action");
    }
    return action;
}

std::unique_ptr<Action> ActionList::newActionBackendForName(const QString& name) const
{
    const auto factory = m_factories.constFind(canonicalActionName(name));
    // Null for an unknown name or an empty factory, and also when the factory itself returns null.
    if (factory == m_factories.cend() || !*factory)
        return nullptr;
    std::unique_ptr<Action> action = (*factory)();
    if (action)
        action->initialize();
    return action;
}

void ActionList::saveActionParametersToPreferences(Action& action)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Read-modify-write of the whole dictionary: entries of other actions are kept, and this
    // action's entry is replaced.
    QVariantMap stored = defaults.dictionary(kActionsDefaultsKey).value_or(QVariantMap());
    stored.insert(action.actionName(), action.parameterList());
    defaults.setObject(kActionsDefaultsKey, stored);
    // A failed write is only logged; the caller is not told.
    if (const Result<void> written = defaults.synchronize(); !written)
        logLine("could not save the action parameters: %@", written.error().describe());
}

void ActionList::loadActionParametersFromPreferences(Action& action)
{
    const std::optional<QVariantMap> stored = UserDefaults::standard().dictionary(kActionsDefaultsKey);
    if (!stored)
        return;
    const auto entry = stored->constFind(action.actionName());
    // An entry that is not a map is ignored, leaving the action's defaults in place.
    if (entry == stored->cend() || entry->typeId() != QMetaType::QVariantMap)
        return;
    action.setParameterList(entry->toMap());
    // Called only after the stored parameters have been applied.
    action.didLoadParametersFromPreferences();
}

} // namespace corvantis
