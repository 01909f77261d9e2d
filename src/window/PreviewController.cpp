/*
 * Keeps the preview table in step with the steps, the global settings and a few user defaults.
 * Changes from settings observers, step edits and defaults observers all go through
 * initiateDelayedPreviewUpdate, whose single-shot timer merges bursts into one updatePreview; that
 * runs the main controller's update, then the engine's preview pipeline, and fixes the columns.
 * The rows come from refreshPreview, or from previewRowsRequest and showPreviewRows in two halves;
 * previewRowsFetchRequest picks their sort order, using m_lastActionThatWasPreviewed and
 * m_lastActionWasSorting, which several handlers reset. The details pane follows the selection,
 * and showStats counts on a worker thread for long lists, with m_statsGeneration dropping stale
 * results.
 */
#include "window/PreviewController.h"

#include "actions/classic/CompositeRenameAction.h"
#include "core/DebugLog.h"
#include "core/VolumeChecker.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/FilterManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/SourceItemManager.h"
#include "metadata/MetadataStorage.h"
#include "platform/UserDefaults.h"
#include "processing/FilterAction.h"
#include "shootingdate/TavinShootingDateHelper.h"
#include "store/FileMO.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "tags/TagLibraryHelper.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ui/InfoPane.h"
#include "window/ui/PathPopUpButton.h"
#include "window/ui/PreviewSplitView.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableColumnLayout.h"
#include "window/ui/PreviewTableView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// A change to any of these keys resets m_lastActionThatWasPreviewed, so the next fetch chooses its
// sort order afresh.
bool isSortingKey(const QString& key)
{
    return key == u"sortingMode" || key == u"sortingMode2" || key == u"sortEachFolderSeparately";
}

// The settings that decide which records the reading makes.
bool isReadingKey(const QString& key)
{
    return key == u"processSubfolders" || key == u"processFiles" || key == u"processFolders";
}

// Both ranges are passed to std::equal, so lists of different lengths never compare equal; the
// key, direction and case handling must all match.
bool sameOrder(const QList<SortDescriptor>& a, const QList<SortDescriptor>& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const SortDescriptor& x, const SortDescriptor& y) {
            return x.key == y.key && x.ascending == y.ascending && x.caseInsensitive == y.caseInsensitive;
        });
}

} // namespace

// The four defaults registered here are the ones read later with a fallback; observePreviewTable
// needs the window's widgets to exist already.
PreviewController::PreviewController(MainController& main, MainWindow& window, UserDefaults& defaults)
    : m_main(main)
    , m_window(window)
    , m_defaults(defaults)
{
    m_defaults.registerDefaults({{u"showManualSortingSortBasedActionAlert"_s, true},
                                 {u"showManualSortingAlert"_s, true},
                                 {u"dynamicDiffSwitch"_s, true},
                                 {u"previewPaneCollapsed"_s, false}});
    // Single shot plus restart on each request: three changes 100 ms apart, each under
    // kPreviewDelayMs, give one preview after the last.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        // A preview now would read half a list; the end of the adding asks for one.
        if (!m_main.isAddingFiles())
            updatePreview();
    });
    observePreviewTable();
}

// Stopping the timer keeps a pending timeout from reaching a controller being torn down; the
// pop-over is closed with it.
PreviewController::~PreviewController()
{
    m_previewTimer.stop();
    dismissPreviewPopOver();
}

// Every key except the two skipped ends in a delayed preview. The reading keys are compared as
// integers, so a value stored as true and one stored as 1 count as the same, and the list is not
// read again for that.
void PreviewController::observeSettings()
{
    m_main.globalSettings().registerObserverForAllValues(
        [this](const QString& key, const QVariant& oldValue, const QVariant& newValue) {
            // Where files were last added from and whether the side bar is open change no name.
            if (key == u"lastAddDirectory" || key == u"sidebar")
                return;
            // Runs before the reset below, so the alert and the step's sorting switch see the
            // change first.
            if (key == u"automaticSorting")
                automaticSortingChanged(oldValue.toBool(), newValue.toBool());
            if (isSortingKey(key) || key == u"automaticSorting")
                m_lastActionThatWasPreviewed = nullptr;
            // Items read under the old setting would keep what it read (or left out): the list is
            // read again; the preview waits for that.
            if (isReadingKey(key) && oldValue.toLongLong() != newValue.toLongLong())
                m_main.readListAgain();
            initiateDelayedPreviewUpdate();
        });
}

// The remembered step belongs to the old list; clearing it makes the next fetch take its order
// from the new current step.
void PreviewController::stepsReplaced()
{
    m_lastActionThatWasPreviewed = nullptr;
    initiateDelayedPreviewUpdate();
}

// Only sorting keys reset the remembered step, so editing any other parameter keeps the order the
// table shows, including one picked by clicking a header.
void PreviewController::stepParameterChanged(const QString& key)
{
    if (isSortingKey(key))
        m_lastActionThatWasPreviewed = nullptr;
    initiateDelayedPreviewUpdate();
}

void PreviewController::initiateDelayedPreviewUpdate()
{
    m_previewTimer.start();
}

// A pending timeout would repeat this work, so it is cancelled first.
void PreviewController::updatePreview()
{
    m_previewTimer.stop();
    m_main.updateAll();
    showPreview();
}

// Without a store stack there is nothing to run. The pipeline runs at once, reporting to the
// shared progress info; after it the path and current-name columns follow the settings, and the
// regex columns follow the current step.
void PreviewController::showPreview()
{
    if (!m_main.storeStack())
        return;
    ++m_previewRequests;
    m_main.engine().processPreviewPipeline(&m_main.progressInfo());
    const GlobalSettings settings = m_main.globalSettings().settings();
    PreviewTableView& table = *m_window.previewTableView;
    table.setShowsPathColumn(settings.shouldShowPath());
    table.setColumnHidden(PreviewTableArrayController::NameColumn, !settings.shouldShowCurrentName());
    updatePreviewStepState();
    if (const CompositeRenameAction* list = m_main.compositeActionIfAny())
        m_window.previewColumnLayout().updateWithRegExColumnCount(
            list->getCurrentAction().numberOfRegExColumns());
}

// For example, three steps with one of them Advanced Options count as two, so the column shows if
// the setting is on and Advanced Options is not selected; two steps with Advanced Options count as
// one and hide it.
bool PreviewController::showsIntermediateColumn() const
{
    const CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!list)
        return false;
    // The Advanced Options step changes no name: it does not count as a step here.
    const int steps = list->count() - (list->advancedOptionsAction() ? 1 : 0);
    return steps >= 2 && m_main.globalSettings().settings().showIntermediateResultsColumn() &&
           !list->getCurrentAction().isAdvancedOptions();
}

// Gathers the list's state into one PreviewStepState for the table; the filter condition count is
// only non-zero when the current step is a FilterAction.
void PreviewController::updatePreviewStepState()
{
    const CompositeRenameAction* found = m_main.compositeActionIfAny();
    if (!found)
        return;
    const CompositeRenameAction& list = *found;
    Action& current = list.getCurrentAction();
    PreviewStepState state;
    state.stepCount = list.count();
    state.currentActionIndex = list.getCurrentActionIndexAsInt();
    state.currentActionActive = list.isCurrentActionActive();
    state.currentActionIsFilter = list.isCurrentActionFilterAction();
    state.filterOperationLabel = list.currentFilterOperationLabel();
    state.dynamicDiffSwitch = m_defaults.boolValue(u"dynamicDiffSwitch"_s, true);
    state.showInvisibles = m_defaults.boolValue(u"showInvisibles"_s, false);
    const auto* filter = dynamic_cast<const FilterAction*>(&current);
    m_window.previewTableView->setStepState(state, showsIntermediateColumn(),
                                            filter ? int(filter->conditionsCount()) : 0);
    // The intermediate column may have come or gone: the columns fill the width again.
    PreviewTableColumnLayout& layout = m_window.previewColumnLayout();
    // Passing the count already shown changes no regex column but makes the layout fit the widths
    // again.
    layout.updateWithRegExColumnCount(layout.shownRegExColumnCount());
    m_window.infoPaneController().setAdvancedOptionsSelected(current.isAdvancedOptions());
}

// The order has three cases. With Auto off it is the manual order only. With Auto on and the same
// step as last time, it is whatever the table sorts by now. For a new step, its own modes if it
// needs sorting; otherwise smartName when nothing was shown before or the previous step sorted.
// For example, moving from a sorting step to a plain one returns to smartName.
FetchRequest PreviewController::previewRowsFetchRequest()
{
    const GlobalSettings settings = m_main.globalSettings().settings();
    m_window.automaticSortingButton->setChecked(settings.automaticSorting());
    PreviewTableArrayController& nodes = m_window.nodeController();
    CompositeRenameAction* list = m_main.compositeActionIfAny();
    Action* step = list ? &list->getCurrentAction() : nullptr;
    QList<SortDescriptor> order = nodes.sortDescriptors();
    if (!settings.automaticSorting()) {
        order = {SortDescriptor::by(u"manualOrder"_s)};
    } else if (step != m_lastActionThatWasPreviewed) {
        // A new step sorts by its own modes; a step that needs no order keeps the one shown, unless the
        // step before sorted by its modes.
        if (step && step->requiresSorting()) {
            // Modes without a descriptor are skipped; if both are, the order stays empty and the
            // fallback below applies.
            order.clear();
            for (const int mode : {step->getSortingMode(), step->getSortingMode2()}) {
                if (auto descriptor = RenameEngineUtilities::sortDescriptorForMode(mode))
                    order.append(*descriptor);
            }
        } else if (!m_lastActionThatWasPreviewed || m_lastActionWasSorting) {
            order = {SortDescriptor::by(u"smartName"_s)};
        }
    }
    // This guarantees the fetch always has at least one sort key.
    if (order.isEmpty())
        order.append(SortDescriptor::by(u"smartName"_s));
    // The header would otherwise mark a column the rows are no longer sorted by.
    if (!sameOrder(order, nodes.sortDescriptors()))
        m_window.previewTableView->clearSortIndicator();
    // Remembered only after the choice, so the next call compares against this step.
    m_lastActionThatWasPreviewed = step;
    m_lastActionWasSorting = step && step->requiresSorting();
    return FetchRequest(Entity::File, FilterManager::currentFilterPredicate(settings), order);
}

// The synchronous path: the info pane is refreshed and the statistics page replaces the progress
// bar before the rows are fetched in the main context.
void PreviewController::refreshPreview()
{
    DebugLog("refreshPreview: synching on token");
    StoreContext* context = m_main.managedObjectContext();
    if (!context)
        return;
    DebugLog("refreshPreview: entered synchronized block");
    updateInfoPane();
    m_window.previewAndProgressBarTabView->setCurrentIndex(1);
    const FetchRequest rows = previewRowsFetchRequest();
    DebugLog("about to execute fetch");
    // The workers saved new names; the main context reads them afresh.
    context->refaultAll();
    m_window.nodeController().refresh(*context, rows);
    DebugLog("fetch executed.");
    previewRowsShown();
}

// The first half of refreshPreview without the fetch: it returns the request, or nothing without a
// context; showPreviewRows then shows the ids that go with it.
std::optional<FetchRequest> PreviewController::previewRowsRequest()
{
    if (!m_main.managedObjectContext())
        return std::nullopt;
    updateInfoPane();
    m_window.previewAndProgressBarTabView->setCurrentIndex(1);
    return previewRowsFetchRequest();
}

void PreviewController::showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids)
{
    StoreContext* context = m_main.managedObjectContext();
    if (!context)
        return;
    // Refaulted for the same reason as in refreshPreview, so the rows show the newly saved names.
    context->refaultAll();
    m_window.nodeController().showRows(*context, rows, std::move(ids));
    previewRowsShown();
}

// Picks the empty-table hint. With no rows and no sources it is DragHere; with sources but both
// files and folders switched off it is FilesHidden; otherwise, for example when a filter hides
// every row, no hint.
void PreviewController::previewRowsShown()
{
    updatePreviewStepState();
    const GlobalSettings settings = m_main.globalSettings().settings();
    PreviewTableView::EmptyHint hint = PreviewTableView::EmptyHint::None;
    if (m_window.nodeController().rowCount() == 0) {
        if (SourceItemManager::isEmpty())
            hint = PreviewTableView::EmptyHint::DragHere;
        else if (!settings.shouldProcessFiles() && !settings.shouldProcessFolders())
            hint = PreviewTableView::EmptyHint::FilesHidden;
    }
    m_window.previewTableView->setEmptyHint(hint);
    DebugLog("refreshPreview: about to leave synchronized block");
    DebugLog("refreshPreview: left synchronized block [finished]");
}

bool PreviewController::isPreviewEmpty() const
{
    return m_window.previewRowCount() == 0;
}

// The metadata store and the rows are cleared together, and DragHere is set without asking for a
// hint.
void PreviewController::showEmptyList()
{
    m_window.previewAndProgressBarTabView->setCurrentIndex(1);
    MetadataStorage::shared().clear();
    m_window.nodeController().clear();
    m_window.previewTableView->setEmptyHint(PreviewTableView::EmptyHint::DragHere);
}

// For example, the ranges (5,7), (0,2), (3,3) sort to (0,2), (3,3), (5,7) and merge to (0,3),
// (5,7); ranges that touch merge as well as ones that overlap, because of the + 1.
std::vector<std::pair<int, int>> PreviewController::selectedPreviewSpans() const
{
    // The table selects whole rows, and its few ranges say what a list of every row would: asking the
    // selection model for its rows checks every cell, and listing and sorting a million rows takes long.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : m_window.previewTableView->selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> spans;
    for (const auto& [top, bottom] : ranges) {
        if (!spans.empty() && top <= spans.back().second + 1)
            spans.back().second = std::max(spans.back().second, bottom);
        else
            spans.emplace_back(top, bottom);
    }
    return spans;
}

// Counting first lets the list allocate once: the spans (0,3) and (5,7) give seven rows.
QList<int> PreviewController::selectedPreviewRows() const
{
    const auto spans = selectedPreviewSpans();
    qsizetype count = 0;
    for (const auto& [first, last] : spans)
        count += last - first + 1;
    QList<int> rows;
    rows.reserve(count);
    for (const auto& [first, last] : spans) {
        for (int row = first; row <= last; ++row)
            rows.append(row);
    }
    return rows;
}

// Run from the constructor, it wires the table, the pane and the Auto button and restores the
// pane's folded state; the widgets must already exist.
void PreviewController::observePreviewTable()
{
    MainWindow& w = m_window;
    connect(w.previewTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateInfoPane(); });

    connect(&w.previewPaneView->picture(), &FilePreviewView::clicked, this,
            [this] { showPreviewPopOver(&m_window.previewPaneView->picture()); });
    connect(&w.previewPaneView->pathPopUp(), &PathPopUpButton::revealRequested, this,
            [this](const QString& path) { m_main.revealPath(path); });
    connect(w.togglePreviewPaneAction, &QAction::triggered, this, [this] { togglePreviewPane(); });
    // However the pane was folded (the menu, a double click on the divider, a drag), it stays so.
    connect(w.previewTableAndPreviewPaneSplitView, &QSplitter::splitterMoved, this, [this] {
        const bool collapsed = m_window.previewTableAndPreviewPaneSplitView->isDetailsPaneCollapsed();
        m_window.togglePreviewPaneAction->setChecked(!collapsed);
        // Written only when the stored value differs, since the splitter reports every step of a
        // drag.
        if (m_defaults.boolValue(u"previewPaneCollapsed"_s) != collapsed)
            m_defaults.setObject(u"previewPaneCollapsed"_s, collapsed);
    });
    // The stored state is applied at start so the pane and the menu check agree from the first
    // show.
    const bool collapsed = m_defaults.boolValue(u"previewPaneCollapsed"_s);
    w.previewTableAndPreviewPaneSplitView->setDetailsPaneCollapsed(collapsed);
    w.togglePreviewPaneAction->setChecked(!collapsed);
    // The switch goes through the key bridge, which announces it: switched off, the user is told how
    // manual sorting works. A reorder by drag switches sorting off without a word.
    connect(w.automaticSortingButton, &QToolButton::clicked, this,
            [this](bool on) { m_main.globalSettings().setValueForKey(u"automaticSorting"_s, on); });

    // The sources the pane reads values from: the shooting-date helper and the tag library helper.
    w.infoPaneController().setSources(
        {&TavinShootingDateHelper::shared(), &TagLibraryHelper::sharedInstance()});
    // Both are read in updatePreviewStepState, so a change to either asks for a new preview.
    for (const QString& key : {u"dynamicDiffSwitch"_s, u"showInvisibles"_s})
        m_defaults.observe(key, this, [this](const QVariant&) { initiateDelayedPreviewUpdate(); });
    // Every preview reads the counters, and the first read of a fresh installation stores an empty
    // dictionary; a rename stores all of them again. Only values that differ from those last seen make
    // new names, so only they ask for a preview (a missing dictionary reads as an empty one).
    m_countersSeen = m_defaults.object(u"autoIncrementCounters"_s).toMap();
    m_defaults.observe(u"autoIncrementCounters"_s, this, [this](const QVariant& value) {
        QVariantMap counters = value.toMap();
        if (counters == m_countersSeen)
            return;
        m_countersSeen = std::move(counters);
        initiateDelayedPreviewUpdate();
    });
}

// Anything but exactly one selected row leaves the paths empty and the record null, and the pane
// is cleared; the record is looked up by the row's id in the main context.
void PreviewController::updateInfoPane()
{
    MainWindow& w = m_window;
    // Only a single row is shown: however many there are, the spans tell without listing them.
    const auto selected = selectedPreviewSpans();
    QStringList paths;
    std::shared_ptr<FileMO> record;
    if (selected.size() == 1 && selected.front().first == selected.front().second) {
        const PreviewTableArrayController& nodes = w.nodeController();
        if (const PreviewRow* row = nodes.rowAt(selected.front().first)) {
            paths.append(row->fullPath);
            // The tag tabs read the record itself.
            if (StoreContext* context = m_main.managedObjectContext()) {
                if (auto found = context->objectsWithIds<FileMO>(Entity::File, {row->id});
                    found && !found.value().empty())
                    record = found.value().front();
            }
        }
    }
    w.previewPaneView->picture().setShowsThumbnails(
        m_main.globalSettings().settings().shouldShowQuickLookThumbnail());
    w.previewPaneView->showSelection(paths, std::move(record));
}

// The new state is stored before the split changes, and the action is checked when the pane is
// shown, not when it is folded.
void PreviewController::togglePreviewPane()
{
    PreviewSplitView& split = *m_window.previewTableAndPreviewPaneSplitView;
    const bool collapse = !split.isDetailsPaneCollapsed();
    m_defaults.setObject(u"previewPaneCollapsed"_s, collapse);
    split.setDetailsPaneCollapsed(collapse);
    m_window.togglePreviewPaneAction->setChecked(!collapse);
}

// With no row or several rows selected the path stays empty and the call below returns without
// showing anything.
void PreviewController::showPreviewPopOver(QWidget* callingView)
{
    const QModelIndexList selected = m_window.previewTableView->selectionModel()->selectedRows();
    QString path;
    if (selected.size() == 1) {
        if (const PreviewRow* row = m_window.nodeController().rowAt(selected.front().row()))
            path = row->fullPath;
    }
    showPreviewPopOverWithCallingView(callingView, path);
}

// Only one pop-over exists at a time: any earlier one is closed before a new one is built.
void PreviewController::showPreviewPopOverWithCallingView(QWidget* callingView, const QString& path)
{
    if (path.isEmpty() || !callingView)
        return;
    dismissPreviewPopOver();
    // A transient window: a click elsewhere closes it, and so does a click on the picture.
    auto* popOver = new QFrame(&m_window, Qt::Popup);
    popOver->setAttribute(Qt::WA_DeleteOnClose);
    popOver->setObjectName(u"previewPopOver"_s);
    popOver->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popOver);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* picture = new FilePreviewView(popOver);
    picture->setLivesInsideOfPopOver(true);
    picture->setMinimumSize(640, 400);
    picture->setShowsThumbnails(true);
    layout->addWidget(picture);
    auto* pathPopUp = new PathPopUpButton(popOver);
    pathPopUp->setPath(path);
    layout->addWidget(pathPopUp);
    connect(picture, &FilePreviewView::clicked, this, [this] { dismissPreviewPopOver(); });
    connect(pathPopUp, &PathPopUpButton::revealRequested, this, [this](const QString& component) {
        dismissPreviewPopOver();
        m_main.revealPath(component);
    });
    m_previewPopOver = popOver;
    popOver->adjustSize();
    // Above the calling view, centred on it, kept on its screen.
    const QPoint anchor = callingView->mapToGlobal(QPoint(callingView->width() / 2, 0));
    QPoint at(anchor.x() - popOver->width() / 2, anchor.y() - popOver->height());
    if (QScreen* screen = callingView->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popOver->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popOver->height())));
    }
    popOver->move(at);
    popOver->show();
    picture->setPath(path);
}

// Closing deletes the frame because of WA_DeleteOnClose; the pointer is reset either way.
void PreviewController::dismissPreviewPopOver()
{
    if (m_previewPopOver)
        m_previewPopOver->close();
    m_previewPopOver = nullptr;
}

// The button follows the setting in every case. Switching off shows the alert unless the user
// turned it off; the alert's key depends on whether the current step sorts, and such a step then
// uses the manual order. Switching on lets a sorting step leave the manual order.
void PreviewController::automaticSortingChanged(bool wasOn, bool isOn)
{
    m_window.automaticSortingButton->setChecked(isOn);
    CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!list || wasOn == isOn)
        return;
    Action& step = list->getCurrentAction();
    if (wasOn && !isOn) {
        const bool sortBased = step.requiresSorting();
        const QString key =
            sortBased ? u"showManualSortingSortBasedActionAlert"_s : u"showManualSortingAlert"_s;
        if (m_defaults.boolValue(key, true)) {
            QString text =
                tr("You have activated manual sorting. You can now re-arrange the order of the files and "
                   "folders in the preview list by using drag & drop.\n\nYou can switch back to "
                   "automatic sorting by clicking on the \"Auto\" button at the bottom right of the "
                   "preview list.");
            if (sortBased)
                text +=
                    tr("The sorting mode for the current action will automatically be set to use the manual "
                       "ordering.");
            QMessageBox alert(QMessageBox::Information, tr("Manual sorting activated."),
                              tr("Manual sorting activated."), QMessageBox::Ok, &m_window);
            alert.setInformativeText(text);
            alert.setCheckBox(new QCheckBox(tr("Do not show this message again"), &alert));
            m_main.runModal(alert);
            // A ticked box stores false under the same key, so that alert is not shown again.
            if (alert.checkBox()->isChecked())
                m_defaults.setObject(key, false);
        }
        if (sortBased)
            step.activateManualSorting();
    } else if (step.requiresSorting()) {
        step.deactivateManualSortingIfNecessary();
    }
}

namespace {

// Up to this many items needing renaming are judged at once; more on a worker thread, so that a long
// list never stalls the window.
constexpr quint64 kJudgedAtOnce = 2000;

} // namespace

// The refusals are capped at the needed count: total 10, needed 4, refused 1 gives "3 out of 10
// items need renaming. 1 item will not be renamed.", and refused 6 with needed 4 gives 0 rather
// than wrapping.
QString PreviewController::statsLine(quint64 total, quint64 needed, quint64 refused)
{
    if (total == 0)
        return tr("No files selected. Check your settings in the process section.");
    // The items the rename will refuse are told apart. The verb follows the items that need renaming;
    // "item" follows the total.
    const quint64 renaming = needed - std::min(refused, needed);
    QString text;
    if (total == 1)
        text = renaming == 1 ? tr("1 out of 1 item needs renaming.") : tr("%1 out of 1 item need renaming.").arg(renaming);
    else
        text = (renaming == 1 ? tr("%1 out of %2 items needs renaming.") : tr("%1 out of %2 items need renaming."))
                   .arg(renaming)
                   .arg(total);
    if (refused == 1)
        text += u' ' + tr("1 item will not be renamed.");
    else if (refused > 1)
        text += u' ' + tr("%1 items will not be renamed.").arg(refused);
    return text;
}

// Each call takes a new generation, and a worker's result is applied only if no later call
// happened and it found at least one refusal, since zero is already shown.
void PreviewController::showStats()
{
    StoreContext* context = m_main.managedObjectContext();
    if (!context)
        return;
    const quint64 generation = ++m_statsGeneration;
    if (SourceItemManager::isEmpty()) {
        setStatsText(m_main.operationMode() == MainController::DropletEditMode
                         ? tr("Drag file you want to preview into the preview table above.")
                         : tr("Please add files to be renamed to preview table above."));
        return;
    }
    const quint64 total = RenameEngine::totalNumberOfFiles(*context);
    const quint64 needed = RenameEngine::numberOfFilesThatNeedRenaming(*context);
    const Predicate selection = FilterManager::currentFilterPredicate(m_main.globalSettings().settings());
    // By the verdict the rows show.
    if (total == 0 || needed == 0 || needed <= kJudgedAtOnce) {
        const quint64 refused =
            needed == 0 ? 0 : PreviewTableArrayController::refusedCount(*context, selection);
        setStatsText(statsLine(total, needed, refused));
        return;
    }
    // The counts first; the refusals once the worker has judged the saved records.
    setStatsText(statsLine(total, needed, 0));
    StoreStack* stack = m_main.storeStack();
    if (!stack)
        return;
    // The worker reads through its own StoreContext on the coordinator, not the main context; the
    // QPointer and the generation drop results for a controller that is gone or a call that is
    // stale, and invokeMethod with qApp runs the update on qApp's thread.
    QThreadPool::globalInstance()->start([store = stack->persistentStoreCoordinator(), selection, total, needed,
                                          generation, self = QPointer<PreviewController>(this)] {
        StoreContext reader(store);
        const quint64 refused = PreviewTableArrayController::refusedCount(reader, selection);
        QMetaObject::invokeMethod(qApp, [self, generation, total, needed, refused] {
            if (self && self->m_statsGeneration == generation && refused > 0)
                self->setStatsText(statsLine(total, needed, refused));
        });
    });
}

// The same text goes to the label and to the progress stage text, and is kept in m_statsText.
void PreviewController::setStatsText(const QString& text)
{
    m_statsText = text;
    m_window.statsLabel->setText(text);
    m_main.progressInfo().updateStageText(text);
}

// Both caches are reset before the delayed preview, so it reads the sources and volumes afresh.
void PreviewController::reloadPreview()
{
    SourceItemManager::resetCache();
    VolumeChecker::sharedInstance().resetCache();
    initiateDelayedPreviewUpdate();
}

} // namespace corvantis
