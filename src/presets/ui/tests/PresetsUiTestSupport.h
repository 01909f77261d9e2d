#pragma once

#include "platform/UserDefaults.h"
#include "presets/PresetsHost.h"
#include "presets/PresetsManager.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace corvantis::test {

// Key presses and clicks as the window system delivers them.
inline void pressKey(QWidget* widget, int key)
{
    // Press and release are both sent synchronously, so the widget sees a whole keystroke without
    // the event loop running in between.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
    // Item views commit an edit through a queued call.
    QCoreApplication::processEvents();
}

inline void click(QWidget* widget)
{
    // The click lands at the widget's centre, for example (10, 10) on a 20×20 button.
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The release reports NoButton because no button is still held once it is released.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Stands in for the main window: its action list and what it was asked to show.
class WindowStandIn : public PresetsHost {
public:
    // The store reads and writes this map, so tests check its "marker" entry to see which preset
    // was loaded; "current" means none was loaded yet.
    QVariantMap actionList{{QStringLiteral("marker"), QStringLiteral("current")}};
    int presetPanelShows = 0;
    // Reports no selected rows until a fixture points it at a table, as SideBarTest's SetUp does.
    std::function<QList<int>()> selection = [] { return QList<int>(); };

    QVariantMap getFlatParameterList() const override { return actionList; }
    void setFlatParameterList(const QVariantMap& list) override { actionList = list; }
    QString whyStepsCannotRun(const QVariantMap&) const override { return {}; }
    void switchToActionPanelButDontForceSidebarToOpen() override {}
    void showPresetPanel() override { ++presetPanelShows; }
    QList<int> presetsSelectionIndexes() const override { return selection(); }
    void reloadPresetsTable() override {}
    bool writeDropletWithDictionary(const QVariantMap&, const QString&) override { return false; }
    Result<QVariantMap> readDroplet(const QString& path) const override
    {
        // Every droplet read fails here, so droplet paths never yield actions.
        return fail(ErrorCode::Unsupported, QStringLiteral("No droplets here"), path);
    }
};

// A presets folder in a temporary tree, its store, and fresh user defaults.
class PresetsUiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the store is made, so the store sees only defaults kept in this test's tree.
        UserDefaults::installStandard(new UserDefaults(tree.path(QStringLiteral("defaults.plist"))));
        QDir().mkpath(folder());
        store = std::make_unique<PresetsManager>(window, prompter, folder());
    }

    void TearDown() override { UserDefaults::installStandard(new UserDefaults(tree.path(QStringLiteral("end.plist")))); }

    [[nodiscard]] QString folder() const { return tree.path(QStringLiteral("Presets")); }

    // Writes presets holding their own name as marker, in this order, then loads the list.
    void putPresets(const QStringList& names)
    {
        // The order file holds full preset paths, one per line, in the given order: {"Work",
        // "Home"} gives Work's path, a newline, then Home's path and a newline.
        QString order;
        for (const QString& name : names) {
            // ASSERT_TRUE in this void helper only returns from putPresets on failure; the calling
            // test keeps running.
            ASSERT_TRUE(PresetsManager::writePresetFile(store->pathForPresetNamed(name),
                                                        {{QStringLiteral("marker"), name}}));
            order += store->pathForPresetNamed(name) + u'\n';
        }
        QFile file(store->orderFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(order.toUtf8());
        file.close();
        store->loadPresets();
    }

    [[nodiscard]] QStringList names() const
    {
        QStringList list;
        for (const auto& preset : store->presetArray()) {
            list.append(preset->name());
        }
        return list;
    }

    [[nodiscard]] QStringList files() const
    {
        // Sorted, so comparisons don't depend on the order the directory lists its files.
        QStringList list = QDir(folder()).entryList({QStringLiteral("*.cvts_preset")}, QDir::Files);
        list.sort();
        return list;
    }

    [[nodiscard]] QString orderText() const
    {
        QFile file(store->orderFilePath());
        // A missing or unreadable order file reads as empty text.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempTree tree;
    WindowStandIn window;
    ScriptedPrompter prompter;
    std::unique_ptr<PresetsManager> store;
};

} // namespace corvantis::test
