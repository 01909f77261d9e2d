#pragma once

#include "platform/Result.h"

#include <QString>

namespace corvantis {

class PresetsManager;

// Brings the presets of earlier editions into the presets folder, and rewrites an older droplet for
// this application.
class MigrationManager {
public:
    // Migrates every earlier edition's presets folder that exists and says how it went. Always true.
    static bool migratePresets(PresetsManager& store);
    // Copies the presets of one edition's folder (its subfolder "Presets"); false when one could not
    // be taken. Only preset files that hold an action list are taken, checked as an import checks them;
    // links are not followed. `atLeastOnePresetFound` is set for a preset taken or already there.
    static bool migratePresetsFolderAt(PresetsManager& store, const QString& folder,
                                       bool& atLeastOnePresetFound);
    // Rebuilds a droplet of this family for this program: a launcher ("Name.desktop") in place, a copied
    // droplet folder ("X.app") as a launcher beside it, the folder kept as "old X.app".
    static bool migrateDroplet(PresetsManager& store, const QString& dropletPath)
    {
        return migrateDropletAt(store, dropletPath).ok();
    }
    // The same, with the reason of a refusal.
    static Result<void> migrateDropletAt(PresetsManager& store, const QString& dropletPath);
};

// Turns a droplet the user chooses into a preset holding its action list. The droplet is not changed.
class TavinMigrationManager {
public:
    explicit TavinMigrationManager(PresetsManager& store)
        : m_store(store)
    {
    }
    void migrateDropletToPreset();
    // The conversion itself, of a launcher or a copied droplet folder: the path of the new preset file.
    [[nodiscard]] Result<QString> convertDroplet(const QString& dropletPath);

private:
    PresetsManager& m_store;
};

} // namespace corvantis
