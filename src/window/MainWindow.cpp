/*
 * Builds the main window's widget tree in the constructor and hands out its parts through public
 * members. The left panel holds the selected step: its list buttons, its category and action type
 * row, and a stacked panel host. The side bar has Steps and Presets tabs, and the preview pane has
 * its table, info pane, a stats or progress strip and the file buttons. Splitters join these, and
 * a stacked central widget switches between them and a progress page. The menu actions are only
 * created and given shortcuts here, not connected. The two button symbols are drawn from the
 * palette's text colour and drawn again when the palette or style changes, and a close handler, if
 * one is set, may refuse a close.
 */
#include "window/MainWindow.h"

#include "window/ui/InfoPane.h"
#include "window/ui/PreviewSplitView.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableView.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/CategoryArrowView.h"
#include "processing/ui/FragmentSelectionView.h"
#include "processing/ui/StackedView.h"
#include "toolkit/TextField.h"

#include <QAction>
#include <QCloseEvent>
#include <QCheckBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace corvantis {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Corvantis"));
    // Every text field of the program, in this window and its dialogs, takes only the first line of
    // a paste or a drop.
    SingleLineFieldEditor::installOnApplication();

    // The selected step: the buttons that edit the list, the step's kind with the search for another
    // one, and its panel with the part of the name it works on.
    auto* panelPane = new QWidget;
    auto* panelLayout = new QVBoxLayout(panelPane);
    // The right margin of 4 matches the preview pane's left margin of 4, so the two panes sit 8
    // apart at the splitter, like the 8 at the outer edges.
    panelLayout->setContentsMargins(8, 8, 4, 8);
    auto* stepsTitle = new QLabel(tr("Steps"));
    // This bold copy of the label's font is reused for the preview title and for the progress
    // stage label further down.
    QFont bold = stepsTitle->font();
    bold.setBold(true);
    stepsTitle->setFont(bold);
    // The stack must exist before the Edit menu is built, because the undo and redo actions are
    // created from it.
    undoStack = new QUndoStack(this);
    // Its icon is set by updateSymbols at the end of the constructor, so the button has to exist
    // by then.
    sidebarButton = new QToolButton;
    sidebarButton->setObjectName(QStringLiteral("sidebarButton"));
    sidebarButton->setCheckable(true);
    sidebarButton->setAutoRaise(true);
    sidebarButton->setToolTip(tr("Shows or hides the side bar with the list of steps and the presets"));
    addStepButton = new QPushButton(tr("Add Step"));
    addStepButton->setObjectName(QStringLiteral("addStepButton"));
    removeStepButton = new QPushButton(tr("Remove Step"));
    removeStepButton->setObjectName(QStringLiteral("removeStepButton"));
    addFilterButton = new QPushButton(tr("Add Filter"));
    addFilterButton->setObjectName(QStringLiteral("addFilterButton"));
    auto* stepButtons = new QHBoxLayout;
    stepButtons->addWidget(sidebarButton);
    stepButtons->addWidget(stepsTitle);
    stepButtons->addSpacing(8);
    stepButtons->addWidget(addStepButton);
    stepButtons->addWidget(removeStepButton);
    stepButtons->addWidget(addFilterButton);
    stepButtons->addStretch();
    panelLayout->addLayout(stepButtons);

    actionTypeMenu = new QMenu(this);
    actionTypeButton = new QPushButton;
    actionTypeButton->setObjectName(QStringLiteral("actionTypeButton"));
    actionTypeButton->setMenu(actionTypeMenu);
    actionTypeButton->setToolTip(tr("What the selected step does"));
    searchButton = new QToolButton;
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setToolTip(tr("Finds an action by typing and puts it into the selected step"));
    // This gives the search button at least the action button's height, so both sit evenly in the
    // same grid row.
    searchButton->setMinimumHeight(actionTypeButton->sizeHint().height());
    panelHost = new StackedView;
    panelHost->setObjectName(QStringLiteral("panelHost"));
    panelHost->setMinimumHeight(160);
    fragmentSelectionView = new FragmentSelectionView(FragmentSelectionView::Form::Normal);
    condensedFragmentSelectionView = new FragmentSelectionView(FragmentSelectionView::Form::Condensed);
    condensedMiniFragmentSelectionView = new FragmentSelectionView(FragmentSelectionView::Form::CondensedMini);
    // The first two sources are left empty and the three fragment views fill the next three
    // places. The views get no parent here: the panel host lends them out and the destructor
    // deletes them.
    panelHost->setSources({{}, {}, fragmentSelectionView, condensedFragmentSelectionView,
                           condensedMiniFragmentSelectionView});
    categoryMenu = new QMenu(this);
    categoryButton = new QPushButton;
    categoryButton->setObjectName(QStringLiteral("categoryButton"));
    categoryButton->setMenu(categoryMenu);
    categoryButton->setToolTip(tr("The kind of step: choosing another takes its first action"));
    categoryArrowView = new CategoryArrowView;
    // The filter and the options step have no category: the rows keep their place without them.
    for (QWidget* categoryWidget :
         {static_cast<QWidget*>(categoryButton), static_cast<QWidget*>(categoryArrowView)}) {
        QSizePolicy policy = categoryWidget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        categoryWidget->setSizePolicy(policy);
    }
    // From under the category down to the middle of the action's button.
    categoryArrowView->setFixedSize(10, actionTypeButton->sizeHint().height() / 2 + 1);
    // Row 0 holds the category button across all three columns. Row 1 holds the arrow in column 0
    // (at least 18 wide), the action button in column 1 and the search button in column 2. A
    // vertical spacing of 0 lets the arrow run straight down from the category.
    auto* typeRows = new QGridLayout;
    typeRows->setHorizontalSpacing(4);
    typeRows->setVerticalSpacing(0);
    typeRows->setColumnMinimumWidth(0, 18);
    typeRows->addWidget(categoryButton, 0, 0, 1, 3, Qt::AlignLeft);
    typeRows->addWidget(categoryArrowView, 1, 0, Qt::AlignRight | Qt::AlignTop);
    typeRows->addWidget(actionTypeButton, 1, 1);
    typeRows->addWidget(searchButton, 1, 2);
    // Only column 1 stretches, so any extra width goes to the action button and the search button
    // stays at its own size.
    typeRows->setColumnStretch(1, 1);
    panelLayout->addLayout(typeRows);
    // A stretch of 1 gives the panel host all the height left below the button rows.
    panelLayout->addWidget(panelHost, 1);

    // The side bar: the list of steps and the presets, each on a tab of its own.
    mainSideBarView = new QWidget;
    mainSideBarView->setObjectName(QStringLiteral("mainSideBarView"));
    auto* sideBarLayout = new QVBoxLayout(mainSideBarView);
    sideBarLayout->setContentsMargins(8, 8, 4, 8);
    sideBarTabs = new QTabBar;
    sideBarTabs->setObjectName(QStringLiteral("sideBarTabs"));
    sideBarTabs->setDocumentMode(true);
    sideBarTabs->setExpanding(true);
    sideBarTabs->addTab(tr("Steps"));
    sideBarTabs->addTab(tr("Presets"));
    sideBarPages = new QStackedWidget;
    auto* stepsPage = new QWidget;
    // Kept as a member so that setActionTable can place the step table into the Steps page later.
    m_stepsLayout = new QVBoxLayout(stepsPage);
    m_stepsLayout->setContentsMargins(0, 4, 0, 0);
    presetsTabContentView = new QWidget;
    presetsTabContentView->setObjectName(QStringLiteral("presetsTabContentView"));
    // Pages are added in tab order, Steps at 0 and Presets at 1, so the connection below can pass
    // a tab index straight on as a page index.
    sideBarPages->addWidget(stepsPage);
    sideBarPages->addWidget(presetsTabContentView);
    connect(sideBarTabs, &QTabBar::currentChanged, sideBarPages, &QStackedWidget::setCurrentIndex);
    sideBarLayout->addWidget(sideBarTabs);
    sideBarLayout->addWidget(sideBarPages, 1);
    mainSideBarView->setMinimumWidth(kSideBarMinimumWidth);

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
    // The split view takes the table and the info pane. Sizes of 480 and 150 give the table most
    // of the height at the start.
    previewTableAndPreviewPaneSplitView = new PreviewSplitView(previewTableView, previewPaneView);
    previewTableAndPreviewPaneSplitView->setObjectName(QStringLiteral("previewSplit"));
    previewTableAndPreviewPaneSplitView->setSizes({480, 150});

    // Index 0 holds the progress bar and index 1 the stats label. It starts on 1, so the stats
    // show until something switches to the bar.
    previewAndProgressBarTabView = new QStackedWidget;
    previewProgressBar = new QProgressBar;
    previewProgressBar->setTextVisible(false);
    statsLabel = new QLabel;
    statsLabel->setObjectName(QStringLiteral("statsLabel"));
    statsLabel->setTextFormat(Qt::PlainText);
    statsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewAndProgressBarTabView->addWidget(previewProgressBar);
    previewAndProgressBarTabView->addWidget(statsLabel);
    previewAndProgressBarTabView->setCurrentIndex(1);
    previewAndProgressBarTabView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is fixed from the label's height plus 4, so switching between the bar and the
    // label never moves the rows below.
    previewAndProgressBarTabView->setFixedHeight(statsLabel->sizeHint().height() + 4);
    automaticSortingButton = new QToolButton;
    automaticSortingButton->setObjectName(QStringLiteral("automaticSortingButton"));
    automaticSortingButton->setText(tr("Auto"));
    automaticSortingButton->setCheckable(true);
    automaticSortingButton->setAutoRaise(true); // pressed in while on, flat while the order is manual
    // Automatic sorting starts on.
    automaticSortingButton->setChecked(true);
    automaticSortingButton->setToolTip(tr("Sort the preview automatically; off keeps the order you drag the rows into"));
    auto* statsRow = new QHBoxLayout;
    statsRow->addWidget(previewAndProgressBarTabView, 1);
    statsRow->addWidget(automaticSortingButton);

    // The file dialog of the desktop opens a folder rather than choosing it: folders have a command of
    // their own. Whether their contents are read is set beside it, where the folder is added.
    addButton = new QPushButton(tr("Add Files…"));
    addFolderButton = new QPushButton(tr("Add Folder…"));
    removeButton = new QPushButton(tr("Remove"));
    subfoldersCheckbox = new QCheckBox(tr("Subfolders and their contents"));
    subfoldersCheckbox->setObjectName(QStringLiteral("subfoldersCheckbox"));
    subfoldersCheckbox->setToolTip(tr("Process subfolders and their contents"));
    okButton = new QPushButton(tr("Rename"));
    okButton->setObjectName(QStringLiteral("renameButton"));
    // As the default button, Rename is what Return presses in the window.
    okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(addFolderButton);
    buttons->addWidget(removeButton);
    buttons->addSpacing(8);
    buttons->addWidget(subfoldersCheckbox);
    buttons->addStretch();
    buttons->addWidget(okButton);

    previewLayout->addWidget(previewTitle);
    previewLayout->addWidget(previewTableAndPreviewPaneSplitView, 1);
    previewLayout->addLayout(statsRow);
    previewLayout->addLayout(buttons);

    // Stretch 0 for the step panel and 1 for the preview means a wider window gives all its extra
    // width to the preview. The starting sizes of 520 and 760 add up to 1280, the base window
    // width chosen at the end.
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("parameterAndPreviewView"));
    splitter->addWidget(panelPane);
    splitter->addWidget(previewPane);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({520, 760});
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    parameterAndPreviewView = splitter;

    // The side bar beside everything else; it starts closed.
    splitView = new QSplitter(Qt::Horizontal);
    splitView->setObjectName(QStringLiteral("splitView"));
    splitView->addWidget(mainSideBarView);
    splitView->addWidget(parameterAndPreviewView);
    splitView->setStretchFactor(0, 0);
    splitView->setStretchFactor(1, 1);
    // Only the right side is kept from collapsing, so the side bar at index 0 can still be dragged
    // shut below its minimum width.
    splitView->setCollapsible(1, false);

    // The progress view, shown while a rename runs.
    auto* progressPane = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPane);
    progressLayout->setContentsMargins(48, 48, 48, 48);
    progressStageLabel = new QLabel(tr("Renaming…"));
    progressStageLabel->setFont(bold);
    progressItemLabel = new QLabel;
    progressItemLabel->setTextFormat(Qt::PlainText);
    progressActionLabel = new QLabel;
    progressActionLabel->setTextFormat(Qt::PlainText);
    progressActionLabel->setWordWrap(true);
    renameProgressBar = new QProgressBar;
    // Stretches above and below the labels and the bar keep the group centred vertically on the
    // page.
    progressLayout->addStretch();
    progressLayout->addWidget(progressStageLabel);
    progressLayout->addWidget(progressActionLabel);
    progressLayout->addWidget(renameProgressBar);
    progressLayout->addWidget(progressItemLabel);
    progressLayout->addStretch();

    // Index 0 is the normal working view and index 1 the progress page, so showing progress means
    // switching to index 1.
    mainTabView = new QStackedWidget;
    mainTabView->addWidget(splitView);
    mainTabView->addWidget(progressPane);
    setCentralWidget(mainTabView);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    addFilesAction = fileMenu->addAction(tr("&Add Files…"));
    addFilesAction->setShortcut(QKeySequence::Open);
    addFolderAction = fileMenu->addAction(tr("Add &Folder…"));
    addFolderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    removeAction = fileMenu->addAction(tr("&Remove From List"));
    // The standard Delete key sequence removes the selected files from the list.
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
    // An action made by the stack follows it: it is enabled only while there is something to undo,
    // and its text names the command.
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
    clearStepsAction = editMenu->addAction(tr("C&lear Steps"));
    clearStepsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace));
    resetStepAction = editMenu->addAction(tr("R&eset Step to Defaults"));
    resetStepAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    moveStepUpAction = editMenu->addAction(tr("Move S&tep Up"));
    moveStepUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    moveStepDownAction = editMenu->addAction(tr("Move Step &Down"));
    moveStepDownAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    selectPreviousStepAction = editMenu->addAction(tr("Select Pre&vious Step"));
    selectPreviousStepAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    selectNextStepAction = editMenu->addAction(tr("Select &Next Step"));
    selectNextStepAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    showCommandWindowAction = editMenu->addAction(tr("&Find Action…"));
    showCommandWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    editMenu->addSeparator();
    preferencesAction = editMenu->addAction(tr("&Preferences…"));
    preferencesAction->setShortcut(QKeySequence::Preferences);
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    togglePreviewPaneAction = viewMenu->addAction(tr("&Details Pane"));
    togglePreviewPaneAction->setCheckable(true);
    // Starts checked, matching the details pane, which is shown at the start with its height of
    // 150.
    togglePreviewPaneAction->setChecked(true);
    showSidebarAction = viewMenu->addAction(tr("Show &Side Bar"));
    showSidebarAction->setCheckable(true);
    showSidebarAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    toggleActionsSidebarAction = viewMenu->addAction(tr("Show S&teps"));
    togglePresetsSidebarAction = viewMenu->addAction(tr("Show &Presets"));
    // Kept as a member and left empty here, so that its entries can be filled in elsewhere.
    presetsMenu = menuBar()->addMenu(tr("&Presets"));
    presetsMenu->setObjectName(QStringLiteral("presetsMenu"));
    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    helpAction = helpMenu->addAction(tr("Corvantis &Help"));
    helpAction->setShortcut(QKeySequence::HelpContents);
    showMultistepRenameHelpAction = helpMenu->addAction(tr("&Multi-Step Renaming"));
    showRenameModeHelpAction = helpMenu->addAction(tr("How Files Are &Renamed"));
    showFilterHelpAction = helpMenu->addAction(tr("&Filters"));
    showPresetsHelpAction = helpMenu->addAction(tr("&Presets"));
    showAutomationHelpAction = helpMenu->addAction(tr("Renaming with a Preset at &Once"));
    showSilentDropletHelpAction = helpMenu->addAction(tr("&Silent Droplets"));
    showFilePairingHelpAction = helpMenu->addAction(tr("P&aired Files"));
    showShootingDateOrderHelpAction = helpMenu->addAction(tr("Which Shooting &Date Is Used"));
    showServiceMenuHelpAction = helpMenu->addAction(tr("Opening Files from Other &Programs"));
    helpMenu->addSeparator();
    showWhatsNewAction = helpMenu->addAction(tr("&What’s New in Corvantis 12"));
    showVideoTutorialsAction = helpMenu->addAction(tr("&Video Tutorials"));
    showJoinMailingListDialogAction = helpMenu->addAction(tr("Join the Mailing &List"));
    helpMenu->addSeparator();
    createProfileAction = helpMenu->addAction(tr("Create &Error Report"));
    helpMenu->addSeparator();
    checkForUpdatesAction = helpMenu->addAction(tr("Check for &Updates…"));

    // Called only after the search and side bar buttons exist, because it sets icons on both.
    updateSymbols();
    // Wider where the screen has room: the preview's names are the first to be cut short.
    int width = 1280;
    // Worked examples: with 1920 available, min(1560, 1840) is 1560 and the width becomes 1560.
    // With 1366, min(1560, 1286) is 1286, which beats 1280. With 1280, 1200 loses to 1280. With no
    // primary screen, the width stays 1280.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::max(width, std::min(1560, screen->availableGeometry().width() - 80));
    resize(width, 760);
}

PreviewTableArrayController& MainWindow::nodeController() const
{
    // The preview table's own row model, which previewRowCount also reads.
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
    // Counts rows in the table's row model, not in the file list itself.
    return nodeController().rowCount();
}

namespace {

// A symbol drawn in the text colour of the palette, so that it reads in light and dark alike.
QIcon drawnSymbol(const QColor& colour, const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    // Both pixmaps draw in the same logical 16 by 16 space: the second is 32 pixels with a device
    // pixel ratio of 2. The icon can then choose the sharper one on high-density screens.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1.5-wide pen with round caps and joins, with no fill, so each symbol is only outlined.
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void MainWindow::updateSymbols()
{
    // The colour is read once, at draw time, and baked into the pixmaps. That is why changeEvent
    // has to draw them again.
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    // A magnifying glass.
    searchButton->setIcon(drawnSymbol(text, [](QPainter& painter) {
        // The circle spans 2.5 to 10.5, so its centre is at 6.5. The handle starts at 9.5, near
        // the lower right of the rim, and runs to 13.5.
        painter.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        painter.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    }));
    // A window with its side bar on the left.
    sidebarButton->setIcon(drawnSymbol(text, [](QPainter& painter) {
        // A frame from 1.5 to 14.5 across, with a divider at x 6 that marks off the narrow side
        // bar on the left.
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
        painter.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
    }));
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The base class handles the event first. A palette or style change, such as a switch to a
    // dark appearance, then redraws the symbols in the new text colour.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateSymbols();
}

MainWindow::~MainWindow()
{
    // The panel host lends these out and takes them back; they belong to the window.
    delete fragmentSelectionView;
    delete condensedFragmentSelectionView;
    delete condensedMiniFragmentSelectionView;
}

void MainWindow::setActionTable(ActionTableView* table)
{
    // The old table is scheduled for deletion with deleteLater rather than deleted at once, so it
    // can finish handling the current event. Deleting it also takes it out of the steps layout.
    // The new table must not be null, because it is used at once.
    if (actionTable)
        actionTable->deleteLater();
    actionTable = table;
    table->setObjectName(QStringLiteral("actionTable"));
    // Stretch 1 lets the table fill the Steps page below its top margin.
    m_stepsLayout->addWidget(table, 1);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without a handler every close is accepted. With one, a false answer ignores the event and
    // the window stays open.
    if (m_closeHandler && !m_closeHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace corvantis
