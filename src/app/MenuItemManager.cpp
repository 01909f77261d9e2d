/*
 * Reads a menu bar's menus into runs of items between separators, keys each run by the title of
 * its first item, and places new items in a menu next to existing ones. The constructor fills the
 * key-to-group table once. group looks a key up, insertGroup stores a group and places its items
 * after an anchor group's last item, and MenuItemGroup::appendItem grows a run in place. The
 * placeholder helper is a separate process-wide registry that swaps items titled with a key for
 * new items made by that key's factory.
 */
#include "app/MenuItemManager.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <initializer_list>

namespace corvantis {
namespace {

// Returns the first menu among the objects the item has been added to. Returns null when the item
// sits in no menu; a menu bar alone does not count.
QWidget* menuHolding(const QAction* item)
{
    const QList<QObject*> holders = item->associatedObjects();
    for (QObject* holder : holders) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            return menu;
        }
    }
    return nullptr;
}

// Exact comparison: true only if the whole title equals one of the candidates.
bool equalsAny(const QString& title, std::initializer_list<const char16_t*> candidates)
{
    for (const char16_t* candidate : candidates) {
        if (title == QStringView(candidate)) {
            return true;
        }
    }
    return false;
}

// Substring test: true if any candidate occurs anywhere in the title.
bool containsAny(const QString& title, std::initializer_list<const char16_t*> candidates)
{
    for (const char16_t* candidate : candidates) {
        if (title.contains(QStringView(candidate))) {
            return true;
        }
    }
    return false;
}

} // namespace

// Places the item right after the group's current last item in that item's menu. If that last item
// is the menu's final entry, the next-item lookup yields null and insertAction appends. When no
// menu holds the last item, the new item only joins the list.
void MenuItemGroup::appendItem(QAction* item)
{
    if (m_items.isEmpty()) {
        return;
    }
    if (QWidget* menu = menuHolding(m_items.last())) {
        const QList<QAction*> actions = menu->actions();
        const qsizetype index = actions.indexOf(m_items.last());
        menu->insertAction(index + 1 < actions.size() ? actions[index + 1] : nullptr, item);
    }
    m_items.append(item);
}

// Drops each single ampersand and turns a doubled one into a literal ampersand. For example,
// "&Save && Quit" gives "Save & Quit", and a trailing lone ampersand is dropped.
QString MenuItemManager::plainTitle(const QAction* item)
{
    QString title;
    const QString text = item->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                title += u'&';
                ++i;
            }
            continue;
        }
        title += text[i];
    }
    return title;
}

// Exact titles are tried before the substring tests. So "Hide Toolbar" becomes View before the
// "Hide " test could claim it, while "Quit Preview" falls through to Quit. A title that matches
// nothing is used as its own key.
QString MenuItemManager::keyForTitle(const QString& title)
{
    if (equalsAny(title, {u"New", u"Nouveau", u"Neu"}))
        return QStringLiteral("FileNew");
    if (equalsAny(title, {u"Close", u"Fermer", u"Schließen"}))
        return QStringLiteral("FileClose");
    if (equalsAny(title, {u"Cut", u"Couper", u"Ausschneiden"}))
        return QStringLiteral("EditCut");
    if (equalsAny(title, {u"Find", u"Suchen", u"Rechercher"}))
        return QStringLiteral("EditFind");
    if (equalsAny(title, {u"Undo", u"Annuler", u"Widerrufen"}))
        return QStringLiteral("EditUndo");
    if (equalsAny(title,
                  {u"Bring All to Front", u"Ramener tout au premier plan", u"Alle nach vorne bringen"}))
        return QStringLiteral("WindowBringAllToFront");
    if (equalsAny(title, {u"Minimize", u"Placer dans le Dock", u"Im Dock ablegen"}))
        return QStringLiteral("WindowMinimize");
    if (title == u"Start Dictation")
        return QStringLiteral("EditStartDictation");
    if (equalsAny(title, {u"Font", u"Police", u"Schrift"}))
        return QStringLiteral("FormatFont");
    if (equalsAny(title, {u"Text", u"Texte"}))
        return QStringLiteral("FormatText");
    if (equalsAny(title, {u"Hide Toolbar", u"Afficher la barre d'outil", u"Symbolleiste ausblenden",
                          u"Symbolleiste einblenden", u"Show Toolbar"}))
        return QStringLiteral("View");
    if (title.contains(u"About ") || title.startsWith(u"À propos de ") || title.startsWith(u"Über "))
        return QStringLiteral("About");
    if (containsAny(title, {u"Preferences", u"Préférences", u"Einstellungen"}))
        return QStringLiteral("Preferences");
    if (containsAny(title, {u"Hide ", u"Masquer", u" ausblenden"}))
        return QStringLiteral("Hide");
    if (containsAny(title, {u"Quit ", u"Quitter", u"Beenden"}))
        return QStringLiteral("Quit");
    if (title.contains(u" Help") || title.startsWith(u"Aide ") || title.contains(u" Hilfe"))
        return QStringLiteral("Help");
    if (title.contains(u"Start Dictation"))
        return QStringLiteral("EditStartDictation");
    if (title.contains(u"Print"))
        return QStringLiteral("FilePrint");
    return title;
}

MenuItemManager::MenuItemManager(QMenuBar* mainMenu)
{
    if (mainMenu == nullptr) {
        return;
    }
    const QList<QAction*> topLevel = mainMenu->actions();
    for (const QAction* top : topLevel) {
        const QMenu* submenu = top->menu();
        if (submenu == nullptr) {
            continue;
        }
        // Starts with one empty run so items before the first separator have a run to join; each
        // separator opens a new run. For example, [A, B, separator, C] gives runs [A, B] and [C],
        // keyed by the titles of A and C. Runs left empty by adjacent or trailing separators are
        // skipped below.
        QList<QList<QAction*>> runs(1);
        const QList<QAction*> items = submenu->actions();
        for (QAction* item : items) {
            if (item->isSeparator()) {
                runs.append(QList<QAction*>());
            } else {
                runs.last().append(item);
            }
        }
        for (const QList<QAction*>& run : runs) {
            if (!run.isEmpty()) {
                // A later run with the same key replaces an earlier one.
                m_menuItemGroups.insert(keyForTitle(plainTitle(run.first())), MenuItemGroup(run));
            }
        }
    }
}

std::optional<MenuItemGroup> MenuItemManager::group(const QString& key) const
{
    const auto found = m_menuItemGroups.constFind(key);
    if (found == m_menuItemGroups.constEnd()) {
        return std::nullopt;
    }
    return found.value();
}

// The group is stored under the key even when the anchor is empty or held by no menu; in those
// cases only the table changes.
void MenuItemManager::insertGroup(const MenuItemGroup& anchor, const MenuItemGroup& group, const QString& key)
{
    m_menuItemGroups.insert(key, group);
    if (anchor.items().isEmpty()) {
        return;
    }
    QWidget* menu = menuHolding(anchor.items().first());
    if (menu == nullptr) {
        return;
    }
    const QList<QAction*> actions = menu->actions();
    const qsizetype index = actions.indexOf(anchor.items().last());
    // Null when the anchor's last item ends the menu, so every item is then appended.
    QAction* before = index + 1 < actions.size() ? actions[index + 1] : nullptr;
    // Inserting each item before the item that followed the anchor keeps the group's own order.
    for (QAction* item : group.items()) {
        menu->insertAction(before, item);
    }
}

MenuPlaceHolderHelper& MenuPlaceHolderHelper::shared()
{
    // One instance per process, made on the first call. C++ runs this initialization only once,
    // even with concurrent callers.
    static MenuPlaceHolderHelper helper;
    return helper;
}

// Registering a key again replaces its factory but keeps the key's place in the order in which
// placeholders are replaced.
void MenuPlaceHolderHelper::registerFactory(const QString& key, Factory factory)
{
    for (auto& entry : m_registry) {
        if (entry.first == key) {
            entry.second = std::move(factory);
            return;
        }
    }
    m_registry.emplace_back(key, std::move(factory));
}

void MenuPlaceHolderHelper::replacePlaceHolders(QMenu* menu) const
{
    if (menu == nullptr) {
        return;
    }
    for (const auto& [key, factory] : m_registry) {
        // The menu's items are read again for each key, so a replacement made for an earlier key
        // is visible to later ones.
        const QList<QAction*> actions = menu->actions();
        for (qsizetype index = 0; index < actions.size(); ++index) {
            if (MenuItemManager::plainTitle(actions[index]) != key) {
                continue;
            }
            QAction* replacement = factory();
            // Inserting before removing keeps the new item at the placeholder's position.
            menu->insertAction(actions[index], replacement);
            menu->removeAction(actions[index]);
            // Deletes the placeholder only when the menu is its parent; an item owned by something
            // else is only taken out of the menu.
            if (actions[index]->parent() == menu) {
                actions[index]->deleteLater();
            }
            // Only the first matching item is replaced for each key.
            break;
        }
    }
}

} // namespace corvantis
