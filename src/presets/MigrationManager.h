#pragma once

#include <QString>

namespace corvantis {

class PresetsManager;

// Brings the presets of earlier editions into the presets folder, and rewrites an older droplet for
// this application.
class MigrationManager {
public:
    // Migrates every earlier edition's presets folder that exists and says how it went. Always true.
    static bool migratePresets(PresetsManager& store);
    // Copies the presets of one edition's folder (its subfolder "Presets"); false when a copy failed.
    static bool migratePresetsFolderAt(PresetsManager& store, const QString& folder,
                                       bool& atLeastOnePresetFound);
    // Rebuilds a droplet of this family around its settings; the old bundle stays as "old <name>"
    // only when the new one was written.
    static bool migrateDroplet(PresetsManager& store, const QString& dropletPath);
};

// Turns a droplet the user chooses into a preset holding its action list. The droplet is not changed.
class TavinMigrationManager {
public:
    explicit TavinMigrationManager(PresetsManager& store)
        : m_store(store)
    {
    }
    void migrateDropletToPreset();
    // The conversion itself; the path of the new preset file, or empty on failure.
    [[nodiscard]] QString convertDroplet(const QString& dropletPath);

private:
    PresetsManager& m_store;
};

} // namespace corvantis
