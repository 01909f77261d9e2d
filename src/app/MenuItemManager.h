#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace corvantis {

// A run of items of one menu, between separators. The group refers to items that live in a menu; the
// menu owns them.
class MenuItemGroup {
public:
    MenuItemGroup() = default;
    explicit MenuItemGroup(QList<QAction*> items)
        : m_items(std::move(items))
    {
    }

    [[nodiscard]] const QList<QAction*>& items() const { return m_items; }
    void setItems(const QList<QAction*>& items) { m_items = items; }
    // Puts the item into the menu right after the group's last item and adds it to the group.
    void appendItem(QAction* item);

private:
    QList<QAction*> m_items;
};

// Finds the runs of the standard menus (application, File, Edit, Format, View, Window, Help) of a main
// menu by the title of their first item, in English, French or German, so that modules can put their
// items after them. The main menu is read once, when the manager is made.
class MenuItemManager {
public:
    explicit MenuItemManager(QMenuBar* mainMenu);

    [[nodiscard]] std::optional<MenuItemGroup> aboutGroup() const { return group(QStringLiteral("About")); }
    [[nodiscard]] std::optional<MenuItemGroup> servicesGroup() const
    {
        return group(QStringLiteral("Services"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> hideGroup() const { return group(QStringLiteral("Hide")); }
    [[nodiscard]] std::optional<MenuItemGroup> quitGroup() const { return group(QStringLiteral("Quit")); }
    [[nodiscard]] std::optional<MenuItemGroup> fileNewGroup() const
    {
        return group(QStringLiteral("FileNew"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> filePrintGroup() const
    {
        return group(QStringLiteral("FilePrint"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> preferencesGroup() const
    {
        return group(QStringLiteral("Preferences"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> fileCloseGroup() const
    {
        return group(QStringLiteral("FileClose"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> fileSaveGroup() const
    {
        return group(QStringLiteral("FileSave"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> editCutGroup() const
    {
        return group(QStringLiteral("EditCut"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> editUndoGroup() const
    {
        return group(QStringLiteral("EditUndo"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> editFindGroup() const
    {
        return group(QStringLiteral("EditFind"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> editStartDictationGroup() const
    {
        return group(QStringLiteral("EditStartDictation"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> formatFontGroup() const
    {
        return group(QStringLiteral("FormatFont"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> viewGroup() const { return group(QStringLiteral("View")); }
    [[nodiscard]] std::optional<MenuItemGroup> windowMinimizeGroup() const
    {
        return group(QStringLiteral("WindowMinimize"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> windowBringAllToFrontGroup() const
    {
        return group(QStringLiteral("WindowBringAllToFront"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> windowWindowGroup() const
    {
        return group(QStringLiteral("WindowWindow"));
    }
    [[nodiscard]] std::optional<MenuItemGroup> helpGroup() const { return group(QStringLiteral("Help")); }

    [[nodiscard]] const QHash<QString, MenuItemGroup>& menuItemGroups() const { return m_menuItemGroups; }
    void setMenuItemGroups(const QHash<QString, MenuItemGroup>& groups) { m_menuItemGroups = groups; }

    // Stores the group under the key and puts its items, in order, right after the anchor's last item.
    void insertGroup(const MenuItemGroup& anchor, const MenuItemGroup& group, const QString& key);

    // The key a run gets from the title of its first item.
    [[nodiscard]] static QString keyForTitle(const QString& title);
    // A menu item's title as shown, without the mnemonic markers.
    [[nodiscard]] static QString plainTitle(const QAction* item);

private:
    [[nodiscard]] std::optional<MenuItemGroup> group(const QString& key) const;

    QHash<QString, MenuItemGroup> m_menuItemGroups;
};

// Factories for menu items that a menu may carry as placeholders (an item titled with the key).
class MenuPlaceHolderHelper {
public:
    using Factory = std::function<QAction*()>;

    [[nodiscard]] static MenuPlaceHolderHelper& shared();

    [[nodiscard]] const std::vector<std::pair<QString, Factory>>& registry() const { return m_registry; }
    void registerFactory(const QString& key, Factory factory);
    // Replaces the first item of `menu` (not of its submenus) titled with each registered key by a new
    // item of that key's factory.
    void replacePlaceHolders(QMenu* menu) const;

private:
    std::vector<std::pair<QString, Factory>> m_registry; // in registration order
};

} // namespace corvantis
