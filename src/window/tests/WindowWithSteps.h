#pragma once

// The real main window with a list of steps, as the walks over the registered panels use it: files in a
// fresh folder, the steps put into the window, the selected step's panel once the window shows it, the
// preview rows and the names on disk.
#include "actions/classic/CompositeRenameAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "engine/RenameEngine.h"
#include "platform/UserDefaults.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/StackedView.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ui/PreviewTableArrayController.h"
#include "support/ScriptedPrompter.h"
#include "support/ServeUntil.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace corvantis::test {

// A step as the flat parameter list holds it.
inline QVariantMap stepEntry(const QString& name, const QVariantMap& parameters = {})
{
    return {{QStringLiteral("action name"), name}, {QStringLiteral("action parameter list"), parameters}};
}

inline QVariantMap stepList(const QVariantList& steps, int selected = 0)
{
    return {{QStringLiteral("currentActionIndex"), qint64(selected)},
            {QStringLiteral("composite actions array"), steps}};
}

class WindowWithSteps {
public:
    // A store in memory makes a preview quicker; the names still go to disk.
    explicit WindowWithSteps(bool storeInMemory = false)
    {
        if (storeInMemory)
            UserDefaults::standard().setObject(QStringLiteral("store"), 1);
        m_controller = std::make_unique<MainController>(
            prompter, UserDefaults::standard(),
            MainController::Options{StoreStack::defaultOptions(), {}, tree.path(QStringLiteral("presets"))});
        m_controller->applicationDidFinishLaunching({QStringLiteral("applicationDidFinishLaunching")});
        MainWindow& w = window();
        w.resize(1280, 760);
        w.show();
        w.activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&w);
    }
    ~WindowWithSteps()
    {
        m_controller.reset();
        UserDefaults::standard().removePersistentDomain();
    }
    WindowWithSteps(const WindowWithSteps&) = delete;
    WindowWithSteps& operator=(const WindowWithSteps&) = delete;

    [[nodiscard]] MainController& controller() const { return *m_controller; }
    [[nodiscard]] MainWindow& window() const { return m_controller->window(); }
    [[nodiscard]] Action& selectedStep() const { return m_controller->compositeAction().getCurrentAction(); }

    // Lets the pending preview run at once rather than after its delay, and the engine finish.
    [[nodiscard]] bool settle() const
    {
        const bool done = serveUntil([this] {
            if (m_controller->isPreviewPending() && !m_controller->isAddingFiles())
                m_controller->updatePreview();
            return !m_controller->isPreviewPending() && !m_controller->isAddingFiles();
        });
        m_controller->engine().waitUntilIdle();
        return done;
    }

    // The folder holding the files (made when missing), the only files in the window, renamed by the
    // steps; answers the selected step's panel once the window shows it (none when it is not shown in
    // time).
    QWidget* open(const QString& folderName, const QStringList& files, const QVariantMap& steps)
    {
        QStringList paths;
        for (const QString& file : files) {
            const QString path = tree.path(folderName + u'/' + file);
            paths.append(QFileInfo::exists(path) ? path : tree.file(folderName + u'/' + file));
        }
        return openPaths(folderName, paths, steps);
    }

    QWidget* openPaths(const QString& folderName, const QStringList& paths, const QVariantMap& steps)
    {
        m_controller->clearList();
        m_folder = tree.path(folderName);
        m_controller->applicationOpenFiles(paths);
        m_controller->setFlatParameterList(steps);
        QWidget* panel = nullptr;
        serveUntil([&] {
            panel = parameterWidgetOf(selectedStep());
            return panel && window().panelHost->isAncestorOf(panel) && panel->isVisible();
        });
        if (!settle())
            return nullptr;
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // Selects the step at the index and answers its panel once the window shows it (none when it is
    // not shown in time).
    QWidget* selectStep(int index) const
    {
        CompositeRenameAction& list = m_controller->compositeAction();
        list.setCurrentActionIndex(index);
        QWidget* panel = nullptr;
        serveUntil([&] {
            panel = parameterWidgetOf(*list.actionAtIndex(index));
            return panel && window().panelHost->isAncestorOf(panel) && panel->isVisible();
        });
        return panel && panel->isVisible() ? panel : nullptr;
    }

    [[nodiscard]] QString folder() const { return m_folder; }

    // The new names the preview shows, in its order.
    [[nodiscard]] QStringList previewRows() const
    {
        QStringList names;
        for (int row = 0; row < window().previewRowCount(); ++row)
            names.append(window()
                             .nodeController()
                             .index(row, PreviewTableArrayController::FinalNameColumn)
                             .data()
                             .toString());
        return names;
    }

    // The text of the step's row in the step list.
    [[nodiscard]] QString stepRowText(int row) const
    {
        const ActionTableView& table = *window().actionTable;
        return table.model()->index(row, 0).data().toString();
    }

    // The names in the folder, sorted.
    [[nodiscard]] QStringList namesOnDisk() const
    {
        return QDir(m_folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                        QDir::Name);
    }

    // Waits for the rename that a key or a click started to reach the disk.
    [[nodiscard]] bool waitForRename(const QStringList& before) const
    {
        const bool changed = serveUntil([&] { return namesOnDisk() != before; });
        m_controller->engine().waitUntilIdle();
        serveUntil([this] { return m_controller->isRenameButtonEnabled(); });
        return changed;
    }

    ScriptedPrompter prompter;
    TempTree tree;

private:
    std::unique_ptr<MainController> m_controller;
    QString m_folder;
};

} // namespace corvantis::test
