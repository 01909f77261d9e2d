/*
 * Sets up the preview table and keeps its look in step with the action list. The constructor
 * installs the row model, one name delegate for each of the three name columns and a text delegate
 * for the rest, then hands every column its limits and starting width to the column layout.
 * Clicking a header sorts through the model. Rows leave by drag and drop. setStepState passes the
 * step state to the delegates and derives the row height and whether the intermediate column
 * shows. paintEvent draws either the empty hint or the rows followed by vertical lines between the
 * visible columns.
 */
#include "window/ui/PreviewTableView.h"

#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableColumnLayout.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/GradientDrawingHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Pixel widths for regular columns, which are the names and the path: the least and greatest width
// the layout may give, and the width a column starts with.
constexpr int kRegularMinimum = 100;
constexpr int kRegularMaximum = 1000;
constexpr int kRegularInitial = 200;
// The same three widths for capture columns, which are much narrower than regular ones.
constexpr int kCaptureMinimum = 20;
constexpr int kCaptureMaximum = 200;
constexpr int kCaptureInitial = 40;
// The new names keep about 25 characters beside the capture columns.
constexpr int kFinalNameReadable = 180;

} // namespace

PreviewTableView::PreviewTableView(QWidget* parent)
    : QTableView(parent)
    , m_rows(new PreviewTableArrayController(this))
    , m_currentName(new PreviewNameDelegate(PreviewNameDelegate::Kind::CurrentName, this))
    , m_intermediate(new PreviewNameDelegate(PreviewNameDelegate::Kind::Intermediate, this))
    , m_finalName(new PreviewNameDelegate(PreviewNameDelegate::Kind::FinalName, this))
{
    // The model goes in first because the header's sections, which the width and hidden calls
    // below work on, come from its columns.
    setModel(m_rows);
    setItemDelegateForColumn(PreviewTableArrayController::NameColumn, m_currentName);
    setItemDelegateForColumn(PreviewTableArrayController::IntermediateColumn, m_intermediate);
    setItemDelegateForColumn(PreviewTableArrayController::FinalNameColumn, m_finalName);
    // Columns without a delegate of their own, the path and the captures, fall back to the plain
    // text delegate.
    setItemDelegate(new PreviewTextDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    // Tab and Shift-Tab go on to the window's next and previous controls; the arrows move inside.
    setTabKeyNavigation(false);
    setShowGrid(false); // vertical lines only, drawn in paintEvent
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    // One height for every row, set only when the rule's answer changes: no row is measured.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Only a starting value; setStepState replaces it with the height derived from the step state.
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A click on a header sorts by that column; a second click reverses the order.
    horizontalHeader()->setSectionsClickable(true);
    // The indicator stays hidden until the first sort, and clearSortIndicator hides it again, so
    // the next click on any column starts ascending.
    horizontalHeader()->setSortIndicatorShown(false);
    // Columns without a sort key ignore clicks. The order is descending only when the indicator is
    // shown on this same column in ascending order; otherwise it is ascending. For example, the
    // first click on a column sorts ascending, the second descending, the third ascending again,
    // and a click on another column starts ascending.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!PreviewTableArrayController::sortKeyForColumn(column))
            return;
        QHeaderView* header = horizontalHeader();
        const Qt::SortOrder order = header->isSortIndicatorShown() && header->sortIndicatorSection() == column &&
                                            header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicator(column, order);
        header->setSortIndicatorShown(true);
        // The model does the sorting; the view's own sorting is never turned on.
        m_rows->sort(column, order);
    });
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(DragDrop);
    setDragDropOverwriteMode(false); // drops go between rows
    setDefaultDropAction(Qt::MoveAction);

    // Six capture columns, consecutive from FirstRegExColumn, are the ones the layout counts and
    // shows by number.
    std::vector<int> captures;
    for (int i = 0; i < 6; ++i)
        captures.push_back(PreviewTableArrayController::FirstRegExColumn + i);
    m_layout = new PreviewTableColumnLayout(this, captures, this);
    // Every column at or after FirstRegExColumn counts as a capture. All capture columns, the
    // intermediate column and the path column start hidden; the layout shows captures later
    // through updateWithRegExColumnCount.
    for (int column = 0; column < PreviewTableArrayController::ColumnCount; ++column) {
        const bool capture = column >= PreviewTableArrayController::FirstRegExColumn;
        m_layout->setColumnLimits(column, capture ? kCaptureMinimum : kRegularMinimum,
                                  capture ? kCaptureMaximum : kRegularMaximum);
        setColumnWidth(column, capture ? kCaptureInitial : kRegularInitial);
        setColumnHidden(column, capture || column == PreviewTableArrayController::IntermediateColumn
                                    || column == PreviewTableArrayController::PathColumn);
    }
    // Only the new-name column keeps a readable width when the captures compete for room.
    m_layout->setReadableWidth(PreviewTableArrayController::FinalNameColumn, kFinalNameReadable);
    // The columns fill the table from the start; the viewport's resizes keep them filling it.
    m_layout->updateWithRegExColumnCount(0);
    // A model reset repaints the viewport, so the lines drawn in paintEvent follow the new rows.
    connect(m_rows, &QAbstractItemModel::modelReset, this, &PreviewTableView::updateGrid);
}

PreviewTableView::~PreviewTableView() = default;

void PreviewTableView::setStepState(const PreviewStepState& state, bool showIntermediateResultsColumn,
                                    int filterConditionsCount)
{
    for (PreviewNameDelegate* delegate : {m_currentName, m_intermediate, m_finalName})
        delegate->setStepState(state);
    const int height = PreviewTableArrayController::rowHeight(state.stepCount, showIntermediateResultsColumn,
                                                              state.currentActionIsFilter, filterConditionsCount);
    if (verticalHeader()->defaultSectionSize() != height)
        verticalHeader()->setDefaultSectionSize(height);
    // The intermediate column shows only with at least two steps and the option turned on.
    const bool showsIntermediate = state.stepCount >= 2 && showIntermediateResultsColumn;
    const int intermediate = PreviewTableArrayController::IntermediateColumn;
    // A width is set only when the column goes from hidden to shown, so a width the user chose is
    // not overwritten on later calls.
    if (showsIntermediate && isColumnHidden(intermediate)) {
        // It arrives as wide as the names beside it, so that the widths shared out keep it readable.
        const int current = columnWidth(PreviewTableArrayController::NameColumn);
        const int newName = columnWidth(PreviewTableArrayController::FinalNameColumn);
        // The average of the two name widths, or the new name's width alone when the current name
        // is hidden; for example, 200 and 180 give 190. This is then clamped to 100–1000, so 1200
        // and 1400 give 1000.
        const int width = isColumnHidden(PreviewTableArrayController::NameColumn) ? newName : (current + newName) / 2;
        setColumnWidth(intermediate, std::clamp(width, kRegularMinimum, kRegularMaximum));
    }
    setColumnHidden(intermediate, !showsIntermediate);
    // Repaints so the delegates draw the cells with the new step state.
    viewport()->update();
}

void PreviewTableView::setShowsPathColumn(bool shows)
{
    setColumnHidden(PreviewTableArrayController::PathColumn, !shows);
}

void PreviewTableView::clearSortIndicator()
{
    // Hides the indicator only; the rows keep the order they have.
    horizontalHeader()->setSortIndicatorShown(false);
}

void PreviewTableView::setEmptyHint(EmptyHint hint)
{
    m_emptyHint = hint;
    viewport()->update();
}

void PreviewTableView::updateGrid()
{
    viewport()->update();
}

void PreviewTableView::copyCurrentName()
{
    // Without a selection model the list is empty and the method does nothing; exactly one
    // selected row is needed.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (selected.size() != 1)
        return;
    const PreviewRow* row = m_rows->rowAt(selected.front().row());
    if (!row)
        return;
    // The name on disk, not the displayed new name.
    QApplication::clipboard()->setText(row->fullPath.section(u'/', -1, -1, QString::SectionSkipEmpty));
}

void PreviewTableView::paintEvent(QPaintEvent* event)
{
    // An empty table with a hint skips the base painting entirely. It draws the background and the
    // hint centred, wrapped, in a font 1.3 times larger, 20 pixels in from each edge.
    QPainter painter(viewport());
    const bool empty = m_rows->rowCount() == 0;
    if (empty && m_emptyHint != EmptyHint::None) {
        GradientDrawingHelper::drawPreviewTableBackground(painter, viewport()->rect());
        const QString hint = m_emptyHint == EmptyHint::DragHere
                                 ? tr("Drop files and folders here")
                                 : tr("All items are hidden: neither files nor folders are processed.");
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, hint);
        return;
    }
    // The painter is ended before the base class paints, because that opens its own painter on the
    // same viewport.
    painter.end();
    QTableView::paintEvent(event);
    // An empty table without a hint gets the base painting only, with no column lines.
    if (empty)
        return;
    // Solid vertical lines between the columns, grey by appearance.
    QPainter lines(viewport());
    const QColor color = isInDarkMode() ? QColor::fromRgbF(0.3f, 0.3f, 0.3f) : QColor::fromRgbF(0.7f, 0.7f, 0.7f);
    lines.setPen(QPen(color, 1));
    const QHeaderView* header = horizontalHeader();
    // Walks the sections in visual order and skips hidden ones. Each line sits on the last pixel
    // of its section, and sectionViewportPosition already allows for horizontal scrolling.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
        lines.drawLine(x, 0, x, viewport()->height());
    }
}

void PreviewTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // A right-click on a cell replaces the selection with that whole row and makes the cell
    // current without changing the selection again. This is why copyCurrentName later finds
    // exactly one selected row.
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The menu appears only over the current-name column; elsewhere the click only selects.
    if (index.column() != PreviewTableArrayController::NameColumn)
        return;
    QMenu menu(this);
    menu.addAction(tr("Copy Current Name"), this, &PreviewTableView::copyCurrentName);
    menu.exec(event->globalPos());
}

void PreviewTableView::startDrag(Qt::DropActions supportedActions)
{
    // The drag always moves, whatever actions are offered; the payload covers every selected row,
    // and a null payload starts no drag.
    Q_UNUSED(supportedActions)
    const QModelIndexList indexes = selectionModel()->selectedRows();
    QMimeData* payload = m_rows->mimeData(indexes);
    if (!payload)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(payload);
    // exec runs until the drop ends, so the model's deletion check below sees the finished drag.
    drag->exec(Qt::MoveAction);
    // Rows dragged anywhere but between rows of this table are removed when the user added them.
    m_rows->deleteRowsIfAppropriate();
}

} // namespace corvantis
