#pragma once

#include <QObject>

#include <functional>

class QMenu;

namespace corvantis {

class PresetsManager;
class PresetsTableViewController;

// Fills the main menu's presets menu each time it opens: the fixed commands, then one item per preset
// of the list as last loaded. Main thread only.
class PresetsMenuManager : public QObject {
    Q_OBJECT
public:
    PresetsMenuManager(PresetsManager& store, PresetsTableViewController& table, QObject* parent = nullptr);

    // The instance over the shared store and table; null while there is no shared store.
    [[nodiscard]] static PresetsMenuManager* shared();

    // Runs the side bar's new preset.
    std::function<void()> newPresetFromMenu;
    // Opens a folder in the file manager; the desktop services by default.
    std::function<void(const QString& folder)> revealFolder;

    // Makes this object fill `menu` whenever it is about to open.
    void installAsPresetMenuDelegate(QMenu* menu);
    void validateItems(QMenu* menu) const;
    void rebuildMenu(QMenu* menu);

private:
    PresetsManager& m_store;
    PresetsTableViewController& m_table;
};

} // namespace corvantis
