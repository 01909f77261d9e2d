#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace corvantis::app {
class DropletManager;
class SoftwareUpdater;
} // namespace corvantis::app

namespace corvantis {

class MainController;
class MainWindow;
class Prompter;
class UserDefaults;

// Droplets, migrations and updates: writing a droplet and adding it to "Open With", the hand-over a
// droplet leaves for this start and the editing of a droplet's settings, the migration of older
// droplets and presets, and the update checks.
// It touches the droplet and update menu commands, and the window's title and rename button while a
// droplet is edited; the steps and settings it reads through the main controller.
class DropletController : public QObject {
    Q_OBJECT

public:
    DropletController(MainController& main, MainWindow& window, Prompter& prompter, UserDefaults& defaults);
    ~DropletController() override;

    // Takes a droplet's hand-over left for this start; the mode it asks for (1 lists its files, 2 edits
    // it), or none without a usable hand-over.
    [[nodiscard]] std::optional<int> takeDropletHandOver();
    // The droplet's steps and settings take the place of the window's.
    void applyHandOverSettings();
    // The files dropped on the droplet.
    [[nodiscard]] QStringList handedOverFiles() const;
    // Makes the window edit the droplet handed over; false when it may not be edited.
    [[nodiscard]] bool enterDropletEditMode();
    void stopEditing() { m_editedDropletPath.clear(); }

    void createDroplet();
    void addToOpenWith();
    void migrateDroplets();
    void convertDropletToPreset();
    void migratePresets();
    void checkForUpdates();
    [[nodiscard]] QString editedDropletPath() const { return m_editedDropletPath; }
    bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path);

    [[nodiscard]] app::DropletManager& dropletManager() const { return *m_dropletManager; }
    void setDropletManager(std::unique_ptr<app::DropletManager> manager);
    [[nodiscard]] app::SoftwareUpdater& softwareUpdater() const { return *m_softwareUpdater; }

private:
    MainController& m_main;
    MainWindow& m_window;
    Prompter& m_prompter;
    UserDefaults& m_defaults;
    QString m_editedDropletPath;
    QVariantMap m_dropletHandOver;
    std::unique_ptr<app::DropletManager> m_dropletManager;
    std::unique_ptr<app::SoftwareUpdater> m_softwareUpdater;
};

} // namespace corvantis
