#pragma once

#include "actions/classic/CompositeRenameAction.h"
#include "commandwindow/CommandWindowHost.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace corvantis {

class Action;
class ActionListController;
class ActionListEditor;
class ActionPopUpMenuSeparatorAwareMenuDelegate;
class MainController;
class MainWindow;
class Prompter;
class TagLibraryPanel;
class UserDefaults;

// The list of steps in the window: the commands that add, remove and change steps with their undo, the
// menu of kinds, the fragment selection, the selected step's panel and the width of its column, and
// the command window that puts a chosen action into the selected step.
// It touches the step table, the step buttons and menu commands, the panel host and the step column's
// divider; what the preview, the side bar or the run must know it tells by its signals.
class StepListController : public QObject, public CommandWindowHost, public CompositeRenameActionOwner {
    Q_OBJECT

public:
    StepListController(MainController& main, MainWindow& window, UserDefaults& defaults, Prompter& prompter);
    ~StepListController() override;

    // Builds the editor over the list of steps, once the list exists.
    void setUpActionListEditing();
    // Replaces the steps, as one edit that undo takes back once the editor exists.
    void replaceList(const QVariantMap& list);
    // Shows the selected step's kind and panel, and the state of the commands that edit the list.
    void refreshActionList();
    void showFragmentSelection();
    [[nodiscard]] ActionListEditor* actionListEditor() const { return m_actionListEditor.get(); }
    // The width the side bar took from the step's column (positive) or gave back (negative): the
    // column lends what its panel can spare and takes back only what it lent.
    void sideBarWidthChanged(int opened);

    void showCommandWindow();
    // Tells the user, in the normal window only and while "showTagNotPresentDialog" is on, that files
    // whose tags have no value keep their names; its box turns the notice off. A tag step that finds no
    // value asks for it once per run.
    void showTagNotPresentDialog();
    void setCurrentAction(const QString& actionName) override;
    // The step list's editor records its own undo points once it exists.
    void registerActionSelectionUndo() override {}

Q_SIGNALS:
    // A value of the list other than its selection changed.
    void listEdited();
    // The steps were replaced (new objects may stand where old ones did).
    void stepsReplaced();
    // A parameter of a step of the list changed.
    void stepParameterChanged(const QString& key);
    // The list grew beyond one step: it wants the side bar open.
    void listGrewBeyondOneStep();
    // The selected step was shown: the preview's cells follow its marks.
    void selectedStepShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelectedStep();
    void fitPanelColumn();
    // The kind menu lists the actions of one category (-1: none).
    void rebuildActionTypeMenu(int category);
    void rebuildCategoryMenu();
    // Puts the action at the action-menu index into the selected step, from either menu.
    void chooseAction(qsizetype actionIndex);
    // The category pop-up and the kind menu follow the selected step's kind.
    void showCategory(Action& current);
    void observeSteps();

    MainController& m_main;
    MainWindow& m_window;
    UserDefaults& m_defaults;
    Prompter& m_prompter;
    // The tag libraries the panel host shows below the panels of the tag and music-tag steps.
    std::unique_ptr<TagLibraryPanel> m_tagLibraryView;
    std::unique_ptr<TagLibraryPanel> m_mp3TagLibraryView;
    std::unique_ptr<ActionListEditor> m_actionListEditor;
    ActionListController* m_actionListController = nullptr;
    ActionPopUpMenuSeparatorAwareMenuDelegate* m_actionMenuDelegate = nullptr;
    // The category whose actions the kind menu lists; none has been listed yet.
    int m_actionTypeMenuCategory = -2;
    // The step whose panel is shown, to show a step's panel once rather than at every list change.
    Action* m_shownStep = nullptr;
    QPointer<QWidget> m_shownPanel;
    bool m_stepRefreshQueued = false;
    int m_shownStepCount = 0;
    int m_panelWidthLentToSideBar = 0;
    int m_chosenPanelWidth = 0;
    // How much wider than its narrowest width the shown panel would like to be; 0 for the others.
    int m_panelWidthBeyondNarrowest = 0;
    std::vector<std::pair<Action*, int>> m_stepObservations;
};

} // namespace corvantis
