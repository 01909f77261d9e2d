#pragma once

#include "platform/Result.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace corvantis {

// What the presets store needs of the main window: its action list, its side bar and presets table,
// and the droplet reader and writer.
class PresetsHost {
public:
    virtual ~PresetsHost() = default;

    // The flat parameter list of the main window's action list, and its replacement.
    [[nodiscard]] virtual QVariantMap getFlatParameterList() const = 0;
    virtual void setFlatParameterList(const QVariantMap& list) = 0;
    // Why the list cannot take the place of the main window's ("holds no steps."), or empty when at
    // least one of its steps is one the window can run. A list without such a step would otherwise be
    // replaced by the window's placeholder step and rename files the user never asked for.
    [[nodiscard]] virtual QString whyStepsCannotRun(const QVariantMap& list) const = 0;
    // The side bar shows its actions tab again, without opening a hidden side bar.
    virtual void switchToActionPanelButDontForceSidebarToOpen() = 0;
    // Opens the side bar on its presets tab.
    virtual void showPresetPanel() = 0;
    // The rows selected in the presets table, and its reload after the list changed.
    [[nodiscard]] virtual QList<int> presetsSelectionIndexes() const = 0;
    virtual void reloadPresetsTable() = 0;
    // Writes a new droplet at `path` with the settings; true only when its settings file was written.
    virtual bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path) = 0;
    // The checked settings dictionary of the droplet at `path`: a launcher, or a droplet folder copied
    // from an earlier edition ("X.app").
    [[nodiscard]] virtual Result<QVariantMap> readDroplet(const QString& path) const = 0;
};

} // namespace corvantis
