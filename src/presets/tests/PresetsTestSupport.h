#pragma once

#include "presets/PresetsHost.h"
#include "presets/PresetsManager.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace corvantis::test {

// Stands in for the main window: an action list, the presets table's selection and a droplet writer.
class FakePresetsHost : public PresetsHost {
public:
    QVariantMap actionList;
    QList<int> selection;
    int reloads = 0;
    int actionPanelSwitches = 0;
    int presetPanelShows = 0;
    bool dropletWriteSucceeds = true;
    QStringList dropletsWritten;

    QVariantMap getFlatParameterList() const override { return actionList; }
    void setFlatParameterList(const QVariantMap& list) override { actionList = list; }
    // Every list here can run: the window's own answer is tested with the window.
    QString whyStepsCannotRun(const QVariantMap&) const override { return {}; }
    void switchToActionPanelButDontForceSidebarToOpen() override { ++actionPanelSwitches; }
    void showPresetPanel() override { ++presetPanelShows; }
    QList<int> presetsSelectionIndexes() const override { return selection; }
    void reloadPresetsTable() override { ++reloads; }
    bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path) override;
    // Reads the settings file of a droplet folder.
    Result<QVariantMap> readDroplet(const QString& path) const override;
};

// A flat parameter list of one step.
QVariantMap actionListNamed(const QString& marker);

class PresetsFixture : public ::testing::Test {
protected:
    void SetUp() override;

    [[nodiscard]] QStringList names() const;
    [[nodiscard]] QString folder() const { return tree.path(QStringLiteral("Presets")); }
    // Writes a preset file of the given name holding `actionListNamed(marker)`.
    QString putPreset(const QString& name, const QString& marker = {});
    [[nodiscard]] QString orderText() const;

    TempTree tree;
    FakePresetsHost host;
    ScriptedPrompter prompter;
    std::unique_ptr<PresetsManager> store;
};

} // namespace corvantis::test
