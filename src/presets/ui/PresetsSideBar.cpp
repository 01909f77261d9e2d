/*
 * Shows the presets as a table in the side bar, over a strip of New, Delete, Import and Export
 * buttons. The model holds no copy of the data: it reads each row from the store held by the table
 * controller. The rows are cell views placed as index widgets, built only for the rows in sight.
 * The controller remembers the selection as preset paths, so every reload restores it by preset. A
 * drag carries only a per-controller token, while the dragged rows wait in the controller until
 * the drop or the drag's end. The side bar controller owns the strip, and its buttons work through
 * the table controller.
 */
#include "presets/ui/PresetsSideBar.h"

#include "platform/Prompter.h"
#include "presets/Preset.h"
#include "presets/PresetsHost.h"
#include "presets/PresetsManager.h"
#include "presets/ui/PresetTableCellView.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/stylekit/GradientDrawingHelper.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/BrickType.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/StringHelpers.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUuid>

#include <algorithm>

namespace corvantis {

namespace {

// The strip's height; the table stops this far above the side bar's bottom.
constexpr int kStripHeight = 23;
// Fixed row height, also used to estimate how many rows are in sight.
constexpr int kRowHeight = 28;

// The rows are cell views (index widgets) that draw themselves and edit their own name: the delegate
// draws nothing and gives each cell view its whole row.
class PresetRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws nothing, as each cell view paints its own row.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        // The editor fills the whole row, matching the cell view.
        editor->setGeometry(option.rect);
    }
};

} // namespace

PresetsTableView::PresetsTableView(QWidget* parent)
    : QTableView(parent)
{
    setTabKeyNavigation(false); // Tab goes on to the window's next control, the arrows move inside
}

// Linear scan; only rows with a cell view can be editing. Returns -1 when no row is.
int PresetsTableView::editedRow() const
{
    for (int row = 0; model() != nullptr && row < model()->rowCount(); ++row) {
        const auto* cell = qobject_cast<PresetTableCellView*>(indexWidget(model()->index(row, 0)));
        if (cell != nullptr && cell->isEditing()) {
            return row;
        }
    }
    return -1;
}

bool PresetsTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A trigger the view allows, or AllEditTriggers from a plain edit(index) call, goes to the
    // controller, which opens the cell view's own field instead of a delegate editor. The hook's
    // answer is returned as it is.
    if (index.isValid() && editRequested && (trigger == AllEditTriggers || (trigger & editTriggers()) != 0)) {
        return editRequested(index.row());
    }
    return QTableView::edit(index, trigger, event);
}

void PresetsTableView::startDrag(Qt::DropActions supportedActions)
{
    // The base call runs the whole drag, so by the next line the drop, if any, has already been
    // handled.
    QTableView::startDrag(supportedActions);
    // The drag has ended, dropped or not: its rows must not reorder anything later.
    if (dragEnded) {
        dragEnded();
    }
}

PresetsTableModel::PresetsTableModel(PresetsTableViewController& controller)
    : QAbstractTableModel(&controller)
    , m_controller(controller)
{
}

int PresetsTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: child indices have no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_controller.presetManager().count());
}

int PresetsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PresetsTableModel::data(const QModelIndex& index, int role) const
{
    // Other roles, such as decoration, are left empty.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) {
        return {};
    }
    // A row without a preset yields an empty value.
    const auto preset = m_controller.presetManager().presetAtIndex(index.row());
    if (!preset)
        return {};
    // Edited as it is, shown as outside text is.
    if (role == Qt::EditRole)
        return preset->name();
    // The tooltip is the shown name passed through plainToolTip.
    return role == Qt::ToolTipRole ? plainToolTip(displayedText(preset->name())) : displayedText(preset->name());
}

bool PresetsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole) {
        return false;
    }
    // The rename reloads the table, successful or not.
    return m_controller.renamePreset(index.row(), value.toString());
}

Qt::ItemFlags PresetsTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        // Only the root takes drops, so a row never receives another as a child.
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList PresetsTableModel::mimeTypes() const
{
    return {PresetsTableViewController::presetPasteboardType()};
}

QMimeData* PresetsTableModel::mimeData(const QModelIndexList& indexes) const
{
    // A set, so each dragged row counts once however many indices it has.
    QSet<qsizetype> rows;
    for (const QModelIndex& index : indexes) {
        rows.insert(index.row());
    }
    // The rows stay in the controller; the data carries only the controller's token, so a drag
    // from elsewhere fails the token check.
    m_controller.setDraggedIndices(rows);
    auto* data = new QMimeData();
    data->setData(PresetsTableViewController::presetPasteboardType(), m_controller.dragToken());
    return data;
}

bool PresetsTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                        const QModelIndex& parent) const
{
    // Only between rows (or after the last), only a move, and only this table's own drag.
    return action == Qt::MoveAction && !parent.isValid() && row >= -1 && data != nullptr
           && data->data(PresetsTableViewController::presetPasteboardType()) == m_controller.dragToken()
           && !m_controller.draggedIndices().isEmpty();
}

bool PresetsTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent)) {
        return false;
    }
    // A drop after the last row comes as -1 and becomes the row count: with 5 rows, acceptDrop(5).
    m_controller.acceptDrop(row < 0 ? rowCount() : row);
    // Answering false keeps the view from removing the dragged rows itself: the store has moved them.
    return false;
}

void PresetsTableModel::reload()
{
    // Nothing to refresh, since every call reads the store anew; the reset makes the view read it.
    beginResetModel();
    endResetModel();
}

PresetsTableViewController::PresetsTableViewController(PresetsManager& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_dragToken(QUuid::createUuid().toByteArray())
{
    // The outer wall, without a parent until installIn places it.
    auto* wall = new Wall();
    wall->setBackgroundColor(QColor(Qt::transparent));
    m_mainWall = wall;
    m_mainWall->setObjectName(QStringLiteral("presetsTable"));
    setTranslatesAutoresizingMaskIntoConstraints(wall, false);
    m_tableView = new PresetsTableView();
    // Clearing here means a drag that ended outside the table leaves no rows to move on a later
    // drop.
    m_tableView->dragEnded = [this] { m_draggedIndices.clear(); };
    // The cell view may not exist yet: scrolling brings the row into sight, and
    // makeVisibleCellViews builds it. Answers false when there is still no cell view.
    m_tableView->editRequested = [this](int row) {
        m_tableView->scrollTo(m_model->index(row, 0));
        makeVisibleCellViews();
        PresetTableCellView* cell = cellView(row);
        if (cell == nullptr) {
            return false;
        }
        cell->beginEditing();
        return true;
    };
    m_model = new PresetsTableModel(*this);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new PresetRowDelegate(m_tableView));
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed size, so the kRowHeight arithmetic matches the rows drawn.
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the edit key starts editing; a double-click applies the preset instead.
    m_tableView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->verticalScrollBar()->setProperty("corvantisControlSize",
                                                  static_cast<int>(ControlSize::mini));
    m_tableView->setDragEnabled(true);
    m_tableView->setAcceptDrops(true);
    m_tableView->setDropIndicatorShown(true);
    m_tableView->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops go between rows, never onto one.
    m_tableView->setDragDropOverwriteMode(false);
    m_tableView->setDefaultDropAction(Qt::MoveAction);
    m_tableView->setMouseTracking(true);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // For resizes, which can bring more rows into sight.
    m_tableView->viewport()->installEventFilter(this);
    // Clear through its palette's ground alone: a style sheet would fix every colour of the rows at the
    // appearance of the moment, and the names would keep it after a switch.
    m_tableView->viewport()->setAutoFillBackground(false);
    QPalette clear;
    clear.setColor(QPalette::Base, Qt::transparent);
    m_tableView->setPalette(clear);
    // The table scrolls itself; it fills the effect view of a wall that fills the controller's view.
    // Its size comes from the side bar, never from the rows it holds.
    setContentCompressionResistancePriority(m_tableView, Qt::Horizontal, LayoutPriority::defaultLow);
    setContentCompressionResistancePriority(m_tableView, Qt::Vertical, LayoutPriority::defaultLow);
    WallWithUnconfiguredSpecialEffectsView* effects =
        wall->factory()->unconfiguredEffectsWall(std::nullopt, [](LayoutConstraintMaker& m) { m.edges(); });
    effects->factory()->place(m_tableView, [](LayoutConstraintMaker& m) { m.edges(); });
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, [this] {
        // More than one selected row does nothing, as it is unclear which to apply.
        if (selectionIndexes().size() == 1) {
            applyCurrentPreset();
        }
    });
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_tableView->indexAt(at);
        if (index.isValid()) {
            QMenu* menu = makeRowMenu(index.row(), m_tableView);
            // A new menu each time; it deletes itself once closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_tableView->viewport()->mapToGlobal(at));
        }
    });
    // Scrolling brings rows without cell views into sight.
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PresetsTableViewController::makeVisibleCellViews);
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Cells are marked first, then the paths are saved, so that listeners of the signal
        // already see the new state.
        updateCellSelection();
        rememberSelectedPaths();
        Q_EMIT selectionIndexesChanged();
    });
    // After a reset the selection may be gone, so the side bar's buttons check again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PresetsTableViewController::selectionIndexesChanged);
}

PresetsTableViewController::~PresetsTableViewController()
{
    // The wall holds the effects view and, within it, the table view, so this frees them as well.
    delete m_mainWall;
}

PresetsTableViewController* PresetsTableViewController::sharedInstance()
{
    static PresetsTableViewController* instance = nullptr;
    // Null until the store exists; parented to the application.
    if (instance == nullptr && PresetsManager::sharedInstance() != nullptr) {
        instance = new PresetsTableViewController(*PresetsManager::sharedInstance(), qApp);
    }
    return instance;
}

QList<int> PresetsTableViewController::selectionIndexes() const
{
    QList<int> rows;
    const int count = m_model->rowCount();
    for (const QModelIndex& index : m_tableView->selectionModel()->selectedRows()) {
        // Rows beyond the model's count are skipped.
        if (index.row() >= 0 && index.row() < count) {
            rows.append(index.row());
        }
    }
    // Ascending, as the selection model lists rows in the order they were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PresetsTableViewController::setSelectionIndexes(const QList<int>& rows)
{
    QItemSelection selection;
    for (int row : rows) {
        // Out-of-range rows are skipped; an empty list clears the selection.
        if (row >= 0 && row < m_model->rowCount()) {
            selection.select(m_model->index(row, 0), m_model->index(row, 0));
        }
    }
    // Replaces the whole selection, whole rows at a time.
    m_tableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PresetsTableViewController::applyCurrentPreset()
{
    const QList<int> rows = selectionIndexes();
    if (rows.size() != 1) {
        return;
    }
    if (const auto preset = m_store.presetAtIndex(rows.first())) {
        m_store.applyPresetAtPath(preset->path());
    }
}

bool PresetsTableViewController::confirmDelete() const
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Are you sure you want to delete the selected preset(s)?");
    alert.buttons = {tr("Delete"), tr("Cancel")};
    // True only for the first button, Delete; any other answer keeps the presets.
    return m_store.prompter().runAlert(alert) == 0;
}

void PresetsTableViewController::deleteSelectedPresets()
{
    const QList<int> rows = selectionIndexes();
    if (rows.isEmpty() || !confirmDelete()) {
        return;
    }
    // The paths first: deleting changes nothing in the list before the reload, but rows are only read once.
    QStringList paths;
    for (int row : rows) {
        if (const auto preset = m_store.presetAtIndex(row)) {
            paths.append(preset->path());
        }
    }
    for (const QString& path : paths) {
        m_store.deletePresetAtPath(path);
    }
    // The store's list is reloaded before the table, so the remembered paths of deleted presets no
    // longer match any row.
    m_store.loadPresets();
    reload();
}

void PresetsTableViewController::confirmAndDeletePreset(const QString& path)
{
    if (!confirmDelete()) {
        return;
    }
    // Takes a path, so a menu opened before the list changed still deletes the preset it was
    // opened for.
    m_store.deletePresetAtPath(path);
    m_store.loadPresets();
    reload();
}

void PresetsTableViewController::installIn(QWidget* container)
{
    if (container == nullptr) {
        return;
    }
    using A = LayoutAttribute;
    setTranslatesAutoresizingMaskIntoConstraints(container, false);
    // Over the side bar's view, leaving its button strip in sight below the table.
    addSubview(container, m_mainWall, [](LayoutConstraintMaker& m) {
        m.superview().align(A::Top, A::Top, 0).align(A::Left, A::Left, 0).align(A::Right, A::Right, 0);
        m.superview().align(A::Bottom, A::Bottom, -kStripHeight);
    });
    // Above the side bar's wall in the container, which also covers the strip's area.
    m_mainWall->raise();
}

void PresetsTableViewController::reload()
{
    // The selection follows the presets, not the row numbers: after a delete or an import no row is
    // selected that the user did not choose.
    const QSet<QString> kept = m_selectedPaths;
    // For example, paths {a, c} selected and b deleted: the loop finds a at row 0 and c at row 1
    // and selects [0, 1].
    m_model->reload();
    makeVisibleCellViews();
    QList<int> rows;
    for (qsizetype row = 0; row < m_store.count(); ++row) {
        // The row is within the store's count, so a preset is there.
        if (kept.contains(m_store.presetAtIndex(row)->path())) {
            rows.append(static_cast<int>(row));
        }
    }
    setSelectionIndexes(rows);
}

void PresetsTableViewController::rememberSelectedPaths()
{
    // Read while the table still shows the store's list, that is before the store changes it.
    m_selectedPaths.clear();
    for (int row : selectionIndexes()) {
        if (const auto preset = m_store.presetAtIndex(row)) {
            m_selectedPaths.insert(preset->path());
        }
    }
}

bool PresetsTableViewController::renamePreset(int row, const QString& typed)
{
    const auto preset = m_store.presetAtIndex(row);
    if (!preset) {
        return false;
    }
    // Surrounding spaces are dropped before the name is made fit for a file name.
    const QString sanitized = PresetsManager::sanitizedFileName(typed.trimmed());
    // An unchanged or empty name keeps the preset as it is, rather than renaming it to "Name 1".
    if (sanitized.isEmpty() || sanitized == preset->name()) {
        return false;
    }
    // The chosen name gets a suffix if another preset already has it.
    const QString name = m_store.uniqueName(sanitized);
    const QString path = m_store.pathForPresetNamed(name);
    // QFile::rename never replaces an existing file.
    const bool moved = QFile::rename(preset->path(), path);
    // Only a successful move updates the preset in place, writes the order, and remembers the new
    // path so that reload keeps the renamed row selected.
    if (moved) {
        preset->setName(name);
        preset->setPath(path);
        m_store.writeOrder();
        rememberSelectedPaths();
    }
    // Also on failure, so the row goes back to the name the store holds.
    reload();
    return moved;
}

void PresetsTableViewController::editName(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid()) {
        return;
    }
    // Made current first; edit then reaches PresetsTableView::edit with AllEditTriggers and opens
    // the cell's field.
    m_tableView->setCurrentIndex(index);
    m_tableView->edit(index);
}

QMenu* PresetsTableViewController::makeRowMenu(int row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // A row without a preset gives an empty menu.
    addRowMenuItems(menu, m_store.presetAtIndex(row));
    return menu;
}

void PresetsTableViewController::addRowMenuItems(QMenu* menu, const std::shared_ptr<Preset>& preset)
{
    if (!preset) {
        return;
    }
    // The menu keeps the preset itself, so a list changed meanwhile never makes it act on another row.
    const std::weak_ptr<Preset> weak = preset;
    PresetsManager* store = &m_store;
    const auto add = [menu](const QString& title, std::function<void()> action) {
        menu->addAction(new SmartMenuItem(title, std::move(action), {}, menu));
    };
    add(tr("Load Action(s) from Preset", "context menu item"), [store, weak] {
        if (const auto p = weak.lock()) {
            store->applyPresetAtPath(p->path());
        }
    });
    add(tr("Save Current Action(s) into Preset", "context menu item"), [store, weak] {
        if (const auto p = weak.lock()) {
            store->savePresetToPath(p->path());
        }
    });
    // The row is looked up again by the preset itself; a preset no longer in the list is not
    // edited.
    add(tr("Edit name", "context menu item"), [this, store, weak] {
        const auto p = weak.lock();
        const auto& list = store->presetArray();
        const auto at = std::find(list.begin(), list.end(), p);
        if (p && at != list.end()) {
            editName(static_cast<int>(at - list.begin()));
        }
    });
    add(tr("Delete", "context menu item"), [this, weak] {
        if (const auto p = weak.lock()) {
            confirmAndDeletePreset(p->path());
        }
    });
}

PresetTableCellView* PresetsTableViewController::cellView(int row) const
{
    // Null for a row whose cell view has not been built.
    return qobject_cast<PresetTableCellView*>(m_tableView->indexWidget(m_model->index(row, 0)));
}

void PresetsTableViewController::makeVisibleCellViews()
{
    // Cell views only for the rows in sight: a list of hundreds of presets stays quick to load and scroll.
    const int count = m_model->rowCount();
    if (count == 0) {
        return;
    }
    // rowAt gives -1 when no row is at the top; the last row adds one for a row partly in sight.
    // Viewport 200 high, top row 10: 10 + 200/28 + 1 = 18, limited to count - 1.
    const int first = std::max(0, m_tableView->rowAt(0));
    const int last = std::min(count - 1, first + m_tableView->viewport()->height() / kRowHeight + 1);
    QItemSelectionModel* selection = m_tableView->selectionModel();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        // Rows that already have a cell view are left as they are.
        if (m_tableView->indexWidget(index) != nullptr) {
            continue;
        }
        auto* cell = new PresetTableCellView(
            m_store.presetAtIndex(row), [this, row](QMenu* menu) { addRowMenuItems(menu, m_store.presetAtIndex(row)); });
        cell->setToolTip(index.data(Qt::ToolTipRole).toString());
        cell->nameEditingFinished = [this, row](const QString& typed) { renamePreset(row, typed); };
        // A new cell takes the current selection state, as updateCellSelection only reaches cells
        // that already exist.
        cell->setSelected(selection->isRowSelected(row));
        m_tableView->setIndexWidget(index, cell);
    }
}

void PresetsTableViewController::updateCellSelection()
{
    QItemSelectionModel* selection = m_tableView->selectionModel();
    // Covers every row; rows without a cell view are skipped.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (PresetTableCellView* cell = cellView(row)) {
            cell->setSelected(selection->isRowSelected(row));
        }
    }
}

bool PresetsTableViewController::acceptDrop(int row)
{
    if (m_draggedIndices.isEmpty()) {
        return false;
    }
    // Copied and cleared before the move, so that the reload and a second drop find no rows left
    // to move.
    const QSet<qsizetype> rows = m_draggedIndices;
    m_draggedIndices.clear();
    m_store.movePresets(rows, row);
    reload();
    return true;
}

bool PresetsTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Passed on in every case; the filter only watches.
    if (watched == m_tableView->viewport() && event->type() == QEvent::Resize) {
        makeVisibleCellViews();
    }
    return QObject::eventFilter(watched, event);
}

PresetsSideBarViewController::PresetsSideBarViewController(PresetsTableViewController& table, QObject* parent)
    : QObject(parent)
    , m_table(table)
{
    using A = LayoutAttribute;
    auto* wall = new Wall();
    m_mainWall = wall;
    m_mainWall->setObjectName(QStringLiteral("presetsSideBar"));
    setTranslatesAutoresizingMaskIntoConstraints(wall, false);
    // A full-width strip on the side bar's bottom edge, kStripHeight high.
    Wall* strip = wall->factory()->subWall(std::nullopt, [](LayoutConstraintMaker& m) {
        m.superview().align(A::Bottom, A::Bottom, 0).align(A::Left, A::Left, 0).align(A::Right, A::Right, 0);
        m.heightEqual(kStripHeight);
    });
    strip->backgroundDrawingFunc = [strip](QPainter& painter, const QRectF&) {
        // Covers the strip's whole rectangle, whatever frame it is given.
        GradientDrawingHelper::drawMultiStepControlRect(painter, QRectF(strip->rect()));
    };
    m_controlWall = strip;

    // A 20-point square symbol button of the strip, a point above its bottom.
    const auto button = [strip](const QString& tip, std::function<void()> action,
                                const std::function<void(LayoutConstraintMaker&)>& across) {
        PushButtonBrick* b = strip->factory()->borderlessButton(
            std::nullopt, std::move(action), [&across](LayoutConstraintMaker& m) {
                // The caller sets the horizontal place; the size and bottom inset are the same for
                // all four.
                across(m);
                m.superview().align(A::Bottom, A::Bottom, -1);
                m.widthEqual(20).heightEqual(20);
            });
        b->setIconSize(QSize(16, 16));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        return b;
    };
    // Built in this order because Delete is placed relative to New, and Import relative to Export,
    // when each is created.
    m_newButton = button(
        tr("Creates a new preset with the current settings."),
        [this] {
            // Ends a name edit in progress before the list changes under it.
            if (QWidget* focus = QApplication::focusWidget()) {
                focus->clearFocus();
            }
            newPreset();
        },
        [](LayoutConstraintMaker& m) { m.superview().align(A::Left, A::Left, 0); });
    m_deleteButton = button(
        tr("Delete"), [this] { m_table.deleteSelectedPresets(); },
        [this](LayoutConstraintMaker& m) { m.relation(m_newButton).align(A::Left, A::Right, 3); });
    m_exportButton = button(
        tr("Export"), [this] { m_table.presetManager().exportSelectedPresets(); },
        [](LayoutConstraintMaker& m) { m.superview().align(A::Right, A::Right, -3); });
    m_importButton = button(
        tr("Import"), [this] { m_table.presetManager().importPresets(); },
        [this](LayoutConstraintMaker& m) { m.relation(m_exportButton).align(A::Right, A::Left, -8); });

    connect(&m_table, &PresetsTableViewController::selectionIndexesChanged, this,
            &PresetsSideBarViewController::updateButtons);
    // The initial state, before any selection signal arrives.
    updateButtons();
    drawSymbols();
    // A change of appearance draws the symbols anew.
    m_mainWall->installEventFilter(this);
}

bool PresetsSideBarViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The symbols take their colour from the palette, so they are drawn again when it changes.
    if (watched == m_mainWall && event->type() == QEvent::PaletteChange)
        drawSymbols();
    return QObject::eventFilter(watched, event);
}

void PresetsSideBarViewController::drawSymbols()
{
    // Each icon is drawn in the palette's button text colour.
    const QColor symbol = m_mainWall->palette().color(QPalette::ButtonText);
    m_newButton->setIcon(CVTSVersion10StyleKit::imageOfAddSymbolWithButtonSymbol(symbol));
    m_deleteButton->setIcon(CVTSVersion10StyleKit::imageOfRemoveSymbolWithButtonSymbol(symbol));
    m_exportButton->setIcon(CVTSVersion10StyleKit::imageOfExportSymbolWithButtonSymbol(symbol));
    m_importButton->setIcon(CVTSVersion10StyleKit::imageOfImportSymbolWithButtonSymbol(symbol));
}

PresetsSideBarViewController::~PresetsSideBarViewController()
{
    // Owns the wall, which has no parent until installIn places it.
    delete m_mainWall;
}

PresetsSideBarViewController* PresetsSideBarViewController::sharedInstance()
{
    static PresetsSideBarViewController* instance = nullptr;
    // Null until the table exists, which in turn needs the store.
    if (instance == nullptr && PresetsTableViewController::sharedInstance() != nullptr) {
        instance = new PresetsSideBarViewController(*PresetsTableViewController::sharedInstance(), qApp);
    }
    return instance;
}

void PresetsSideBarViewController::installIn(QWidget* container)
{
    if (container == nullptr) {
        return;
    }
    // The container holds the constraints of both views of the tab; its own frame comes from its parent.
    setTranslatesAutoresizingMaskIntoConstraints(container, false);
    // Fills the container on every edge.
    addSubview(container, m_mainWall, [](LayoutConstraintMaker& m) { m.edges(); });
}

void PresetsSideBarViewController::newPreset()
{
    PresetsManager& store = m_table.presetManager();
    const QString name = store.uniqueName(QStringLiteral("Untitled"));
    // If saving fails, the list and the selection stay as they are.
    if (!store.savePresetNamed(name)) {
        return;
    }
    store.loadPresets();
    store.host().showPresetPanel();
    m_table.reload();
    // Row 0 is selected, and its name field opened so it can be named at once.
    m_table.setSelectionIndexes({0});
    m_table.editName(0);
}

void PresetsSideBarViewController::updateButtons()
{
    // Delete and Export need a selection; New and Import are always enabled.
    const bool some = !m_table.selectionIndexes().isEmpty();
    m_deleteButton->setEnabled(some);
    m_exportButton->setEnabled(some);
}

void LineThroughTabsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Draws over the view's whole rectangle, whatever area needs repainting.
    CVTSVersion10StyleKit::drawLineThroughTabsWithFrame(painter, QRectF(rect()));
}

} // namespace corvantis
