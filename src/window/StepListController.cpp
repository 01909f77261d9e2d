#include "window/StepListController.h"

#include "actions/ActionRoles.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CategoryManager.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "app/HelpManager.h"
#include "commandwindow/ui/CommandWindowHelper.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/CategoryArrowView.h"
#include "processing/ui/FragmentSelectionView.h"
#include "processing/ui/StackedView.h"
#include "tags/TagLibraryHelper.h"
#include "tags/ui/TagArrayController.h"
#include "toolkit/NarrowPanel.h"
#include "toolkit/commons/StringHelpers.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ui/PreviewTableArrayController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
// The least width a wide panel is given, as the Filter and date panels are.
constexpr int kNarrowestWidePanelWidth = 360;

// Whether the text control that takes the keys at `widget` has typing of its own to undo (or redo);
// none when no text control takes them there.
std::optional<bool> ownTextHistory(QWidget* widget, bool redo)
{
    // A spin box and an editable combo box hand the keys to their line edit.
    if (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget)) {
        if (auto* inner = widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            widget = inner;
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return !text->isReadOnly() &&
               (redo ? text->document()->isRedoAvailable() : text->document()->isUndoAvailable());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return !plain->isReadOnly() &&
               (redo ? plain->document()->isRedoAvailable() : plain->document()->isUndoAvailable());
    return std::nullopt;
}

// The undo and redo keys belong to a text field of the window only while it holds typing of its own to
// take back. After an undo or a loaded preset the panel's first field has the focus, and would
// otherwise swallow the next key with nothing to undo: the list's edits go on being undone instead.
class UndoKeysOfEmptyFieldHistories : public QObject {
public:
    UndoKeysOfEmptyFieldHistories(QWidget& window, QObject* parent)
        : QObject(parent)
        , m_window(&window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        if (!undo && !key->matches(QKeySequence::Redo))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        if (ownTextHistory(widget, !undo).value_or(true))
            return false;
        // Not taken by the field, the key reaches the window's Undo or Redo command.
        key->ignore();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

StepListController::StepListController(MainController& main, MainWindow& window, UserDefaults& defaults,
                                       Prompter& prompter)
    : m_main(main)
    , m_window(window)
    , m_defaults(defaults)
    , m_prompter(prompter)
{
    m_defaults.registerDefaults({{u"tagLibraryTabIndex"_s, 0}, {u"mp3TagLibraryTabIndex2"_s, 4}});
    TagLibraryHelper::setMissingTagNotifier([this] { showTagNotPresentDialog(); });
    // Made once the tabs' defaults are registered: each library opens on its remembered tab.
    m_tagLibraryView = TagLibraryPanel::makeTagLibraryView();
    m_mp3TagLibraryView = TagLibraryPanel::makeMP3TagLibraryView();
    StackedViewSources sources = m_window.panelHost->sources();
    sources.tagLibraryView = m_tagLibraryView.get();
    sources.mp3TagLibraryView = m_mp3TagLibraryView.get();
    m_window.panelHost->setSources(sources);

    MainWindow& w = m_window;
    // The step table's rows may have to make room for a group's frame.
    connect(&w.nodeController(), &QAbstractItemModel::modelReset, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_window.actionTable)
                m_window.actionTable->noteThatHeightsOfActionTableRowsMayHaveChanged();
        });
    });
    connect(w.searchButton, &QToolButton::clicked, this, [this] { showCommandWindow(); });
    connect(w.showCommandWindowAction, &QAction::triggered, this, [this] { showCommandWindow(); });
    if (auto* inner = qobject_cast<QSplitter*>(w.parameterAndPreviewView)) {
        // A width the user drags the step's column to is kept for the panels that need less.
        connect(inner, &QSplitter::splitterMoved, this,
                [this, inner] { m_chosenPanelWidth = inner->sizes().value(0) + m_panelWidthLentToSideBar; });
        inner->installEventFilter(this);
    }
    for (FragmentSelectionView* fragment :
         {w.fragmentSelectionView, w.condensedFragmentSelectionView, w.condensedMiniFragmentSelectionView}) {
        connect(fragment, &FragmentSelectionView::selectionChosen, this, [this](int mode) {
            if (m_actionListEditor)
                m_actionListEditor->setFragmentSelection(mode);
            showFragmentSelection();
        });
    }
}

StepListController::~StepListController()
{
    TagLibraryHelper::setMissingTagNotifier({});
}

void StepListController::showTagNotPresentDialog()
{
    if (m_main.operationMode() != MainController::NormalMode ||
        !m_defaults.boolValue(u"showTagNotPresentDialog"_s, true))
        return;
    QMessageBox box(QMessageBox::Information, QString(),
                    tr("Some files will not be renamed as they do not contain all the required information."),
                    QMessageBox::Ok | QMessageBox::Help, &m_window);
    box.setInformativeText(
        tr("%1 will only change the names of the files that contain all the information required to process "
           "all the tags in the pattern you have chosen.\n\nFiles that do not contain any or only part of "
           "the required information will be left entirely unchanged.")
            .arg(u"Corvantis 12"_s));
    box.setTextFormat(Qt::PlainText);
    box.setCheckBox(new QCheckBox(tr("Do not show this message again"), &box));
    const bool help = box.exec() == QMessageBox::Help;
    if (box.checkBox()->isChecked())
        m_defaults.setObject(u"showTagNotPresentDialog"_s, false);
    if (help)
        HelpManager::showAnchor(u"TagBasedRenaming"_s);
}

void StepListController::setUpActionListEditing()
{
    MainWindow& w = m_window;
    CompositeRenameAction& list = m_main.compositeAction();
    list.registerObserverForAllValues([this](const QString& key, const QVariant&, const QVariant&) {
        if (key == u"currentActionIndex" || key == u"transientActionIndex") {
            if (m_actionListEditor)
                m_actionListEditor->noteListChanged();
            refreshActionList();
            return;
        }
        Q_EMIT listEdited();
    });
    m_actionListEditor =
        std::make_unique<ActionListEditor>(list, ActionList::sharedActionList(), *w.undoStack);
    ActionListEditor& editor = *m_actionListEditor;
    m_actionListController = new ActionListController(editor, &editor);
    w.setActionTable(new ActionTableView(*m_actionListController));
    connect(&editor, &ActionListEditor::beep, this, [] { QApplication::beep(); });
    // The editor has already selected the existing step; the user is told why nothing was added.
    connect(&editor, &ActionListEditor::advancedOptionsAlreadyPresent, this, [this] {
        AlertRequest alert;
        alert.messageText = tr("Advanced Options Already Present");
        alert.informativeText =
            tr("The Advanced Options action has already been added to your action list.\n\nOnly one Advanced "
               "Options action can be present at a time, and it is always located at the top of the action "
               "list.\n\nThe existing Advanced Options action has been selected for you.");
        alert.buttons = {tr("OK")};
        (void)m_prompter.runAlert(alert);
    });
    connect(&editor, &ActionListEditor::rowHeightsMayHaveChanged, this, [this] {
        if (m_window.actionTable)
            m_window.actionTable->noteThatHeightsOfActionTableRowsMayHaveChanged();
        refreshActionList();
    });
    // Undo and redo restore the whole list, which the list announces; the commands' state follows.
    connect(w.undoStack, &QUndoStack::indexChanged, this, [this] { refreshActionList(); });
    qApp->installEventFilter(new UndoKeysOfEmptyFieldHistories(w, this));
    // Keys typed into one field are one edit until another control takes the focus.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (m_actionListEditor)
            m_actionListEditor->endParameterEdit();
    });
    list.addObserver(u"actionList"_s, [this](const QString&, const QVariant&, const QVariant&) {
        if (m_actionListEditor)
            m_actionListEditor->noteListChanged();
        observeSteps();
        refreshActionList();
        Q_EMIT stepsReplaced();
    });
    observeSteps();

    const auto command = [this](bool (ActionListEditor::*run)()) {
        return [this, run] { (m_actionListEditor.get()->*run)(); };
    };
    connect(w.addStepButton, &QPushButton::clicked, this, command(&ActionListEditor::addAction));
    connect(w.addStepAction, &QAction::triggered, this, command(&ActionListEditor::addAction));
    connect(w.removeStepButton, &QPushButton::clicked, this, command(&ActionListEditor::removeAction));
    connect(w.removeStepAction, &QAction::triggered, this, command(&ActionListEditor::removeAction));
    connect(w.addFilterButton, &QPushButton::clicked, this, command(&ActionListEditor::addFilterAction));
    connect(w.addFilterAction, &QAction::triggered, this, command(&ActionListEditor::addFilterAction));
    connect(w.addAdvancedOptionsAction, &QAction::triggered, this,
            command(&ActionListEditor::addAdvancedOptionsAction));
    connect(w.clearStepsAction, &QAction::triggered, this, command(&ActionListEditor::clearActions));
    connect(w.resetStepAction, &QAction::triggered, this, command(&ActionListEditor::resetToDefaults));
    connect(w.moveStepUpAction, &QAction::triggered, this, command(&ActionListEditor::nudgeActionUp));
    connect(w.moveStepDownAction, &QAction::triggered, this, command(&ActionListEditor::nudgeActionDown));
    connect(w.selectPreviousStepAction, &QAction::triggered, this,
            command(&ActionListEditor::selectPreviousAction));
    connect(w.selectNextStepAction, &QAction::triggered, this, command(&ActionListEditor::selectNextAction));

    rebuildCategoryMenu();
    m_actionMenuDelegate = new ActionPopUpMenuSeparatorAwareMenuDelegate(this);
    m_actionMenuDelegate->attachTo(w.actionTypeMenu);
}

void StepListController::replaceList(const QVariantMap& list)
{
    if (m_actionListEditor)
        m_actionListEditor->replaceList(list);
    else
        m_main.compositeAction().setFlatParameterList(list);
    refreshActionList();
}

void StepListController::observeSteps()
{
    CompositeRenameAction& list = m_main.compositeAction();
    // Steps that left the list were destroyed with their observers.
    for (const auto& [step, token] : m_stepObservations) {
        if (list.rowIndexForAction(step) != kNotFound)
            step->removeObserver(token);
    }
    m_stepObservations.clear();
    // Every parameter edit of a step of the list, also of steps added later, reaches the preview; the
    // steps other parts of the program make for themselves do not.
    const auto changed = [this](const QString& key, const QVariant&, const QVariant&) {
        if (m_actionListEditor)
            m_actionListEditor->noteParameterEdit();
        Q_EMIT stepParameterChanged(key);
    };
    // The newer steps announce any change of theirs as one of "parameterList".
    for (const std::unique_ptr<Action>& step : list.getActionDictionaryList()) {
        QStringList keys = step->parameterList().keys();
        keys.append(u"parameterList"_s);
        for (const QString& key : std::as_const(keys))
            m_stepObservations.emplace_back(step.get(), step->addObserver(key, changed));
    }
}

void StepListController::rebuildActionTypeMenu(int category)
{
    QMenu* menu = m_window.actionTypeMenu;
    menu->clear();
    m_actionTypeMenuCategory = category;
    // Each item is its place inside the category: the category's first action plus that place.
    const QStringList titles = ActionList::sharedActionList().getItemNamesForCategory(category);
    for (qsizetype item = 0; item < titles.size(); ++item) {
        QAction* entry = menu->addAction(menuTitleFromData(titles[item]));
        entry->setData(int(item));
        connect(entry, &QAction::triggered, this, [this, category, item] {
            const int first = ActionList::sharedActionList().getFirstActionIndexForCategoryIndex(category);
            if (first >= 0)
                chooseAction(first + item);
        });
    }
}

void StepListController::rebuildCategoryMenu()
{
    QMenu* menu = m_window.categoryMenu;
    menu->clear();
    const ActionList& actions = ActionList::sharedActionList();
    const CategoryTransformer categories(actions);
    const QStringList& titles = actions.categoryPopUpMenuItems();
    for (qsizetype category = 0; category < titles.size(); ++category) {
        if (ActionList::isSeparatorName(titles[category])) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(menuTitleFromData(titles[category]));
        item->setData(int(category));
        connect(item, &QAction::triggered, this, [this, categories, category] {
            const QVariant first = categories.reverseTransformedValue(int(category));
            if (first.isValid())
                chooseAction(first.toInt());
        });
    }
}

void StepListController::chooseAction(qsizetype actionIndex)
{
    if (!m_actionListEditor)
        return;
    m_actionListEditor->setTransientActionIndex(actionIndex);
    // The step's own action changes nothing, yet its item took its mark away on the click.
    showCategory(m_main.compositeAction().getCurrentAction());
}

void StepListController::showCategory(Action& current)
{
    MainWindow& w = m_window;
    const ActionList& actions = ActionList::sharedActionList();
    const qsizetype actionIndex = actions.popUpMenuIndexForName(current.actionName());
    const QVariant category = CategoryTransformer(actions).transformedValue(int(actionIndex));
    // The filter and the options step belong to no category.
    w.categoryButton->setText(category.isValid() ? actions.categoryPopUpMenuItems().value(category.toInt())
                                                 : QString());
    w.categoryButton->setVisible(category.isValid());
    w.categoryArrowView->setVisible(category.isValid());
    w.categoryButton->setEnabled(!current.shouldDisablePopUpSelection());
    // Only the current category carries a mark.
    for (QAction* item : w.categoryMenu->actions()) {
        const bool shown = !item->isSeparator() && category.isValid() && item->data() == category;
        item->setCheckable(shown);
        item->setChecked(shown);
    }
    // The kind menu offers the actions of the step's category alone, and marks the step's own.
    const int shownCategory = category.isValid() ? category.toInt() : -1;
    if (shownCategory != m_actionTypeMenuCategory)
        rebuildActionTypeMenu(shownCategory);
    const QVariant place = CategoryItemTransformer(actions).transformedValue(int(actionIndex));
    for (QAction* item : w.actionTypeMenu->actions()) {
        const bool shown = place.isValid() && item->data() == place;
        item->setCheckable(shown);
        item->setChecked(shown);
    }
}

void StepListController::refreshActionList()
{
    CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!list || !m_actionListEditor)
        return;
    MainWindow& w = m_window;
    const ActionListEditor& editor = *m_actionListEditor;
    w.addStepButton->setEnabled(editor.canAddAction());
    w.addStepAction->setEnabled(editor.canAddAction());
    w.removeStepButton->setEnabled(editor.canRemoveAction());
    w.removeStepAction->setEnabled(editor.canRemoveAction());
    w.clearStepsAction->setEnabled(editor.canClearActions());
    w.moveStepUpAction->setEnabled(editor.canNudgeUp());
    w.moveStepDownAction->setEnabled(editor.canNudgeDown());
    Action& current = list->getCurrentAction();
    // The filter and the options step are not in the menu: their button names them rather than reading
    // "Error".
    const ActionList& actions = ActionList::sharedActionList();
    const QString name = current.actionName();
    w.actionTypeButton->setText(
        (current.isFilter() || current.isAdvancedOptions()) &&
                actions.popUpMenuIndexForName(name) == kNotFound
            ? QCoreApplication::translate("action title for action list", name.toUtf8().constData())
            : actions.popUpMenuItemStringForName(name));
    w.actionTypeButton->setEnabled(!current.shouldDisablePopUpSelection());
    showCategory(current);
    w.searchButton->setEnabled(!current.shouldDisablePopUpSelection() && !current.isFilter() &&
                               !current.isAdvancedOptions());
    w.showCommandWindowAction->setEnabled(w.searchButton->isEnabled());
    showFragmentSelection();
    // A list that grows beyond one step opens its side bar, as at start-up.
    const int count = list->count();
    if (count > 1 && m_shownStepCount <= 1)
        Q_EMIT listGrewBeyondOneStep();
    m_shownStepCount = count;
    // The panel changes after the list has settled: this runs while the list is being replaced.
    if (!m_stepRefreshQueued) {
        m_stepRefreshQueued = true;
        QTimer::singleShot(0, this, [this] { showSelectedStep(); });
    }
}

void StepListController::showSelectedStep()
{
    m_stepRefreshQueued = false;
    CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!list)
        return;
    // The cells show the selected step's marks; no new preview is needed for them.
    Q_EMIT selectedStepShown();
    Action& step = list->getCurrentAction();
    QWidget* panel = parameterWidgetOf(step);
    if (&step == m_shownStep && panel && panel == m_shownPanel)
        return;
    // The newer actions' panels are made on first show; the step owns its panel from then on.
    if (!panel) {
        if (QWidget* made = makeActionPanel(step)) {
            step.setParameterView(std::make_unique<ParameterPanel>(made));
            panel = made;
        }
    }
    // The host scrolls downwards, so it is kept as wide as the panel needs, with room for the bar; a
    // panel that may be narrower is given its narrowest width as the least, and scrolls sideways below
    // the width it needs.
    int width = 0;
    int narrowest = 0;
    if (panel) {
        const int bar = m_window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        width =
            std::max({panel->minimumWidth(), panel->minimumSizeHint().width(), panel->sizeHint().width()}) +
            bar;
        // No panel holds the window wider than a 1,280-point screen with the side bar open: a wide one
        // scrolls sideways below its width, as the Filter and date panels do.
        if (narrowestPanelWidth(panel) <= 0 && width - bar > kNarrowestWidePanelWidth)
            setNarrowestPanelWidth(panel, kNarrowestWidePanelWidth);
        if (const int least = narrowestPanelWidth(panel); least > 0 && least + bar < width)
            narrowest = least + bar;
    }
    m_window.panelHost->setMinimumWidth(narrowest > 0 ? narrowest : width);
    m_panelWidthBeyondNarrowest = narrowest > 0 ? width - narrowest : 0;
    m_window.panelHost->activateWithActionFrontEnd(step);
    m_shownStep = &step;
    m_shownPanel = panel;
    fitPanelColumn();
}

void StepListController::fitPanelColumn()
{
    // The step's column is as wide as its panel needs, or as the user made it; the preview, whose names
    // are cut short when it is narrow, has the rest.
    auto* inner = qobject_cast<QSplitter*>(m_window.parameterAndPreviewView);
    if (!inner || inner->count() != 2)
        return;
    const QList<int> sizes = inner->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        return;
    int needed = inner->widget(0)->minimumSizeHint().width();
    // A panel that may be narrower takes the width it needs only while the preview keeps half of the
    // window.
    if (m_panelWidthBeyondNarrowest > 0) {
        const int room = total - m_window.width() / 2;
        needed = std::max(needed, std::min(needed + m_panelWidthBeyondNarrowest, room));
    }
    const int width = std::min(std::max(needed, m_chosenPanelWidth - m_panelWidthLentToSideBar), total);
    if (width != sizes.value(0))
        inner->setSizes({width, total - width});
}

void StepListController::sideBarWidthChanged(int opened)
{
    // The side bar takes its room from the step's panel as far as the panel can spare it, and gives it
    // back when it closes; the preview keeps its width.
    auto* inner = qobject_cast<QSplitter*>(m_window.parameterAndPreviewView);
    QList<int> sizes = inner ? inner->sizes() : QList<int>();
    if (sizes.size() != 2)
        return;
    int moved = 0;
    if (opened > 0) {
        const int spare = sizes[0] - inner->widget(0)->minimumSizeHint().width();
        moved = std::clamp(opened, 0, std::max(0, spare));
        m_panelWidthLentToSideBar += moved;
    } else if (opened < 0) {
        moved = -std::min(-opened, m_panelWidthLentToSideBar);
        m_panelWidthLentToSideBar += moved;
    }
    if (moved != 0) {
        sizes[0] -= moved;
        sizes[1] += moved;
        inner->setSizes(sizes);
    }
}

bool StepListController::eventFilter(QObject* watched, QEvent* event)
{
    // A panel that may be narrower than it needs follows the room of its column: it gets its width
    // back when the side bar closes or the window widens. The splitter lays out its resize first.
    if (event->type() == QEvent::Resize && watched == m_window.parameterAndPreviewView &&
        m_panelWidthBeyondNarrowest > 0)
        QTimer::singleShot(0, this, [this] { fitPanelColumn(); });
    return QObject::eventFilter(watched, event);
}

void StepListController::showCommandWindow()
{
    CVTSCommandWindowHelper::shared([]() -> CommandWindowHost* {
        MainController* main = MainController::sharedInstance();
        return main ? main->commandWindowHost() : nullptr;
    }).show(m_window.searchButton);
}

void StepListController::setCurrentAction(const QString& actionName)
{
    if (m_actionListEditor)
        m_actionListEditor->setCurrentAction(actionName);
}

void StepListController::showFragmentSelection()
{
    CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!list)
        return;
    const int mode = list->getCurrentAction().fragmentSelectionMode();
    MainWindow& w = m_window;
    for (FragmentSelectionView* fragment :
         {w.fragmentSelectionView, w.condensedFragmentSelectionView, w.condensedMiniFragmentSelectionView})
        fragment->setSelection(mode);
}

} // namespace corvantis
