/*
 * Fills a menu with preset commands each time it opens, from the shared store and table. `shared`
 * builds the one manager lazily and gives it the side bar's new-preset command.
 * `installAsPresetMenuDelegate` hooks a menu's aboutToShow to `rebuildMenu`, which clears the
 * menu, adds the fixed commands and one item per preset, and then runs `validateItems` to enable
 * each item for the current selection.
 */
#include "presets/ui/PresetsMenuManager.h"

#include "presets/PresetsManager.h"
#include "presets/ui/PresetsSideBar.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/commons/StringHelpers.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

namespace corvantis {

PresetsMenuManager::PresetsMenuManager(PresetsManager& store, PresetsTableViewController& table, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_table(table)
{
    // The default can be replaced, so that opening the folder can run without the desktop.
    revealFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
}

PresetsMenuManager* PresetsMenuManager::shared()
{
    // Null until the store exists; each call tries again, so the first call after the store is
    // created builds the manager. The table's shared instance is non-null whenever the store's is.
    static PresetsMenuManager* instance = nullptr;
    if (instance == nullptr && PresetsManager::sharedInstance() != nullptr) {
        instance = new PresetsMenuManager(*PresetsManager::sharedInstance(), *PresetsTableViewController::sharedInstance());
        instance->newPresetFromMenu = [] { PresetsSideBarViewController::sharedInstance()->newPreset(); };
    }
    return instance;
}

void PresetsMenuManager::installAsPresetMenuDelegate(QMenu* menu)
{
    if (menu == nullptr) {
        return;
    }
    // Rebuilt on every opening, so the preset items and enabled states match the list and
    // selection of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { rebuildMenu(menu); });
}

void PresetsMenuManager::validateItems(QMenu* menu) const
{
    for (QAction* action : menu->actions()) {
        if (auto* item = qobject_cast<SmartMenuItem*>(action)) {
            item->setEnabled(item->validate());
        }
    }
}

void PresetsMenuManager::rebuildMenu(QMenu* menu)
{
    // The items are parented to the menu, so clearing it also frees the previous opening's items.
    menu->clear();
    // Every item reads the selection when it runs, so a stale row never acts on another preset.
    const auto add = [menu](const QString& title, std::function<void()> action,
                            std::function<bool(SmartMenuItem*)> validation = {}) {
        // The enabling check goes into the item's traditionalValidateFunc, not into the
        // constructor's check.
        auto* item = new SmartMenuItem(title, std::move(action), {}, menu);
        item->traditionalValidateFunc = std::move(validation);
        menu->addAction(item);
    };
    PresetsTableViewController* table = &m_table;
    PresetsManager* store = &m_store;
    const auto single = [table](SmartMenuItem*) { return table->selectionIndexes().size() == 1; };
    const auto some = [table](SmartMenuItem*) { return !table->selectionIndexes().isEmpty(); };

    add(tr("New Preset With Current Action(s)...", "menu item"), [this] {
        if (newPresetFromMenu) {
            newPresetFromMenu();
        }
    });
    menu->addSeparator();
    add(tr("Save Current Action(s) to Selected Preset", "menu item"), [table, store] {
        const QList<int> rows = table->selectionIndexes();
        // Checked again at run time, as the selection may have changed since the menu was
        // validated.
        if (rows.size() == 1) {
            if (auto preset = store->presetAtIndex(rows.first())) {
                store->savePresetToPath(preset->path());
            }
        }
    }, single);
    add(tr("Delete Current Preset(s)...", "menu item"), [table] { table->deleteSelectedPresets(); }, some);
    menu->addSeparator();
    add(tr("Import Preset(s)...", "menu item"), [store] { store->importPresets(); });
    add(tr("Export Current Preset(s)...", "menu item"), [store] { store->exportSelectedPresets(); }, some);
    add(tr("Reveal Presets Folder in the File Manager", "menu item"), [this, store] {
        store->createFolderIfNeeded();
        if (revealFolder) {
            revealFolder(store->localFolder());
        }
    });
    menu->addSeparator();
    for (const auto& preset : m_store.presetArray()) {
        const QString path = preset->path();
        // Each item keeps the preset's path rather than its row, so a list reordered after the
        // menu opened still applies the same preset.
        add(menuTitleFromData(displayedText(preset->name())), [store, path] { store->applyPresetAtPath(path); });
    }
    // Runs after every item is added, so each item's enabled state reflects the selection at
    // opening.
    validateItems(menu);
}

} // namespace corvantis
