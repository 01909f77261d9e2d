/*
 * Builds the main window's widgets, menus and actions in the constructor and gives other code
 * access to the preview's models. The central widget is a two-page stack. Page 0 is the editing
 * view: the steps and the selected step's panel on the left, the preview on the right. Page 1 is
 * the rename progress view. No signal is connected here; the fields set up in the constructor are
 * the handles through which actions and buttons get wired. The steps table is added later through
 * setActionTable, and closing first asks an optional handler.
 */
#include "app/MainWindow.h"

#include "app/ui/InfoPane.h"
#include "app/ui/PreviewSplitView.h"
#include "app/ui/PreviewTableArrayController.h"
#include "app/ui/PreviewTableView.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/StackedView.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace corvantis {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Corvantis"));

    // The steps: their table with the buttons that edit the list, then the selected step's kind and
    // its panel.
    auto* stepsPane = new QWidget;
    // setActionTable relies on this layout's order. The title goes in at index 0 and the button
    // row at index 1, so a table inserted at index 1 lands between them.
    m_stepsLayout = new QVBoxLayout(stepsPane);
    m_stepsLayout->setContentsMargins(8, 8, 4, 4);
    auto* stepsTitle = new QLabel(tr("Steps"));
    // A copy of the title's font, made bold. The same copy is reused for the preview title and for
    // the progress stage label.
    QFont bold = stepsTitle->font();
    bold.setBold(true);
    stepsTitle->setFont(bold);
    // Parented to the window so it lives as long as the window does. The Undo and Redo actions in
    // the Edit menu are made from it.
    undoStack = new QUndoStack(this);
    addStepButton = new QPushButton(tr("Add Step"));
    addStepButton->setObjectName(QStringLiteral("addStepButton"));
    removeStepButton = new QPushButton(tr("Remove Step"));
    removeStepButton->setObjectName(QStringLiteral("removeStepButton"));
    addFilterButton = new QPushButton(tr("Add Filter"));
    addFilterButton->setObjectName(QStringLiteral("addFilterButton"));
    auto* stepButtons = new QHBoxLayout;
    stepButtons->addWidget(addStepButton);
    stepButtons->addWidget(removeStepButton);
    stepButtons->addWidget(addFilterButton);
    stepButtons->addStretch();
    m_stepsLayout->addWidget(stepsTitle);
    m_stepsLayout->addLayout(stepButtons);

    auto* panelPane = new QWidget;
    auto* panelLayout = new QVBoxLayout(panelPane);
    panelLayout->setContentsMargins(8, 4, 4, 8);
    // Parented to the window because a push button does not take ownership of a menu given to
    // setMenu.
    actionTypeMenu = new QMenu(this);
    actionTypeButton = new QPushButton;
    actionTypeButton->setObjectName(QStringLiteral("actionTypeButton"));
    actionTypeButton->setMenu(actionTypeMenu);
    actionTypeButton->setToolTip(tr("What the selected step does"));
    panelHost = new StackedView;
    panelHost->setObjectName(QStringLiteral("panelHost"));
    panelHost->setMinimumHeight(160);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(actionTypeButton, 1);
    panelLayout->addLayout(typeRow);
    panelLayout->addWidget(panelHost, 1);

    // Top pane is the steps, bottom pane is the panel. Stretch factors 2:3 share extra height in
    // that ratio, and 260/420 are the starting heights. Because the panes are non-collapsible,
    // neither can be dragged down to nothing.
    auto* leftSplitter = new QSplitter(Qt::Vertical);
    leftSplitter->addWidget(stepsPane);
    leftSplitter->addWidget(panelPane);
    leftSplitter->setStretchFactor(0, 2);
    leftSplitter->setStretchFactor(1, 3);
    leftSplitter->setChildrenCollapsible(false);
    leftSplitter->setSizes({260, 420});

    // The preview.
    auto* previewPane = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewPane);
    previewLayout->setContentsMargins(4, 8, 8, 8);
    auto* previewTitle = new QLabel(tr("Preview"));
    previewTitle->setFont(bold);
    previewTableView = new PreviewTableView;
    previewTableView->setObjectName(QStringLiteral("previewTable"));
    previewTableView->setAlternatingRowColors(true);
    previewPaneView = new InfoPane;
    previewPaneView->setObjectName(QStringLiteral("previewPane"));
    previewTableAndPreviewPaneSplitView = new PreviewSplitView(previewTableView, previewPaneView);
    previewTableAndPreviewPaneSplitView->setObjectName(QStringLiteral("previewSplit"));
    previewTableAndPreviewPaneSplitView->setSizes({480, 150});

    // Page 0 is the preview progress bar and page 1 is the statistics label. It starts on the
    // statistics page.
    previewAndProgressBarTabView = new QStackedWidget;
    previewProgressBar = new QProgressBar;
    previewProgressBar->setTextVisible(false);
    statsLabel = new QLabel;
    statsLabel->setObjectName(QStringLiteral("statsLabel"));
    statsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewAndProgressBarTabView->addWidget(previewProgressBar);
    previewAndProgressBarTabView->addWidget(statsLabel);
    previewAndProgressBarTabView->setCurrentIndex(1);
    previewAndProgressBarTabView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is pinned to the label's height plus 4, so switching to the progress bar page
    // does not change the row's height.
    previewAndProgressBarTabView->setFixedHeight(statsLabel->sizeHint().height() + 4);
    automaticSortingButton = new QToolButton;
    automaticSortingButton->setObjectName(QStringLiteral("automaticSortingButton"));
    automaticSortingButton->setText(tr("Auto"));
    automaticSortingButton->setCheckable(true);
    automaticSortingButton->setAutoRaise(true); // pressed in while on, flat while the order is manual
    automaticSortingButton->setChecked(true);
    automaticSortingButton->setToolTip(tr("Sort the preview automatically; off keeps the order you drag the rows into"));
    auto* statsRow = new QHBoxLayout;
    statsRow->addWidget(previewAndProgressBarTabView, 1);
    statsRow->addWidget(automaticSortingButton);

    addButton = new QPushButton(tr("Add…"));
    removeButton = new QPushButton(tr("Remove"));
    okButton = new QPushButton(tr("Rename"));
    okButton->setObjectName(QStringLiteral("renameButton"));
    okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    buttons->addWidget(okButton);

    previewLayout->addWidget(previewTitle);
    previewLayout->addWidget(previewTableAndPreviewPaneSplitView, 1);
    previewLayout->addLayout(statsRow);
    previewLayout->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(leftSplitter);
    splitter->addWidget(previewPane);
    // Stretch 0 for the left side and 1 for the preview, so a wider window gives all its extra
    // width to the preview. The starting widths 600 + 680 add up to the 1280 the window is resized
    // to at the end.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({600, 680});
    splitter->setChildrenCollapsible(false);

    // The progress view, shown while a rename runs.
    auto* progressPane = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPane);
    progressLayout->setContentsMargins(48, 48, 48, 48);
    progressStageLabel = new QLabel(tr("Renaming…"));
    progressStageLabel->setFont(bold);
    progressItemLabel = new QLabel;
    // Plain text, so a file name that contains markup-like characters such as angle brackets is
    // shown literally.
    progressItemLabel->setTextFormat(Qt::PlainText);
    renameProgressBar = new QProgressBar;
    progressLayout->addStretch();
    progressLayout->addWidget(progressStageLabel);
    progressLayout->addWidget(renameProgressBar);
    progressLayout->addWidget(progressItemLabel);
    progressLayout->addStretch();

    // Page 0 is the editing splitter and page 1 is the progress pane. A QStackedWidget shows its
    // first page until told otherwise.
    mainTabView = new QStackedWidget;
    mainTabView->addWidget(splitter);
    mainTabView->addWidget(progressPane);
    setCentralWidget(mainTabView);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    addFilesAction = fileMenu->addAction(tr("&Add Files…"));
    addFilesAction->setShortcut(QKeySequence::Open);
    removeAction = fileMenu->addAction(tr("&Remove From List"));
    removeAction->setShortcut(QKeySequence::Delete);
    clearAction = fileMenu->addAction(tr("&Clear List"));
    fileMenu->addSeparator();
    saveListAction = fileMenu->addAction(tr("&Save File List…"));
    saveListAction->setShortcut(QKeySequence::Save);
    fileMenu->addSeparator();
    createDropletAction = fileMenu->addAction(tr("Create &Droplet…"));
    addToOpenWithAction = fileMenu->addAction(tr("Add to &Open With"));
    fileMenu->addSeparator();
    migrateDropletsAction = fileMenu->addAction(tr("Migrate Droplets…"));
    convertDropletToPresetAction = fileMenu->addAction(tr("Convert Droplet to Preset…"));
    migratePresetsAction = fileMenu->addAction(tr("Migrate Presets…"));
    fileMenu->addSeparator();
    quitAction = fileMenu->addAction(tr("&Quit"));
    quitAction->setShortcut(QKeySequence::Quit);
    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    // The stack keeps these actions' enabled state and text in step with what can currently be
    // undone or redone.
    undoAction = undoStack->createUndoAction(this, tr("&Undo"));
    undoAction->setShortcut(QKeySequence::Undo);
    redoAction = undoStack->createRedoAction(this, tr("&Redo"));
    redoAction->setShortcut(QKeySequence::Redo);
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    editMenu->addSeparator();
    addStepAction = editMenu->addAction(tr("Add &Step"));
    removeStepAction = editMenu->addAction(tr("Re&move Step"));
    addFilterAction = editMenu->addAction(tr("Add &Filter"));
    addAdvancedOptionsAction = editMenu->addAction(tr("Add &Advanced Options"));
    editMenu->addSeparator();
    preferencesAction = editMenu->addAction(tr("&Preferences…"));
    preferencesAction->setShortcut(QKeySequence::Preferences);
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    // Checkable and on at start, matching the details pane that the split view shows from the
    // beginning.
    togglePreviewPaneAction = viewMenu->addAction(tr("&Details Pane"));
    togglePreviewPaneAction->setCheckable(true);
    togglePreviewPaneAction->setChecked(true);
    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    helpAction = helpMenu->addAction(tr("Corvantis &Help"));
    helpAction->setShortcut(QKeySequence::HelpContents);
    helpMenu->addSeparator();
    checkForUpdatesAction = helpMenu->addAction(tr("Check for &Updates…"));

    resize(1280, 760);
}

// Hands out the row model held by the preview table itself, so previewRowCount and every other
// caller read the same rows.
PreviewTableArrayController& MainWindow::nodeController() const
{
    return previewTableView->rows();
}

PreviewTableColumnLayout& MainWindow::previewColumnLayout() const
{
    return previewTableView->columnLayout();
}

InfoPaneValuesModel& MainWindow::infoPaneController() const
{
    return previewPaneView->values();
}

int MainWindow::previewRowCount() const
{
    return nodeController().rowCount();
}

// Swaps in a new steps table. The old table is deleted later, not at once, so code still running
// inside it is not cut off; it leaves the layout when it is finally destroyed. table is used
// without a null check.
void MainWindow::setActionTable(ActionTableView* table)
{
    if (actionTable)
        actionTable->deleteLater();
    actionTable = table;
    table->setObjectName(QStringLiteral("actionTable"));
    // Below the title, above the buttons.
    m_stepsLayout->insertWidget(1, table, 1);
}

// Lets an optional handler veto closing. With no handler the window closes; a handler that returns
// false makes the event ignored, and the window stays open.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeHandler && !m_closeHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace corvantis
