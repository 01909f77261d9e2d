#include "toolkit/DataList.h"

#include "toolkit/ConstraintLayout.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>

namespace corvantis {

QByteArray DataListAdapterBase::sourceMarker() const
{
    return QByteArray::number(reinterpret_cast<quintptr>(this), 16);
}

TableViewThatCantBecomeKey::TableViewThatCantBecomeKey(QWidget* parent)
    : QTableView(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

namespace {

// Moves its own rows with the mouse: a press on a row and a move past the drag distance pick the row
// up (with the other selected rows when it is selected), a line shows where it would land, and the
// release there puts it between the rows. The move runs inside the table, so it needs neither a
// selection (the list may disallow one) nor the desktop's drag and drop, which could carry the rows
// into another list; drops from outside still arrive through the model.
class DataListTable : public QTableView {
public:
    DataListTable(DataListAdapterBase* adapter, bool canBecomeKey, bool movesRows)
        : m_adapter(adapter)
        , m_movesRows(movesRows)
    {
        if (!canBecomeKey)
            setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressedRow = -1;
        if (m_movesRows && event->button() == Qt::LeftButton) {
            m_pressedAt = event->position().toPoint();
            m_pressedRow = rowAt(m_pressedAt.y());
        }
        QTableView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        if (!m_moving && m_pressedRow >= 0 && event->buttons().testFlag(Qt::LeftButton) &&
            (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
            beginMove();
        if (!m_moving) {
            QTableView::mouseMoveEvent(event);
            return;
        }
        showDropLine(at);
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_moving || event->button() != Qt::LeftButton) {
            m_pressedRow = -1;
            QTableView::mouseReleaseEvent(event);
            return;
        }
        const QPoint at = event->position().toPoint();
        const std::set<int> rows = std::exchange(m_movedRows, {});
        endMove();
        event->accept();
        // Let go outside the list, the rows stay where they were.
        if (viewport()->rect().contains(at))
            moveRows(rows, dropRow(at));
    }

private:
    void beginMove()
    {
        m_moving = true;
        m_movedRows.clear();
        if (selectionModel() && selectionModel()->isRowSelected(m_pressedRow, QModelIndex())) {
            for (const QModelIndex& index : selectionModel()->selectedRows())
                m_movedRows.insert(index.row());
        }
        if (m_movedRows.empty())
            m_movedRows.insert(m_pressedRow);
        setState(NoState);
        viewport()->setCursor(Qt::ClosedHandCursor);
        if (!m_dropLine) {
            m_dropLine = new QFrame(viewport());
            m_dropLine->setObjectName(QStringLiteral("dataListDropLine"));
            m_dropLine->setAutoFillBackground(true);
            m_dropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        QPalette line = m_dropLine->palette();
        line.setColor(QPalette::Window, palette().color(QPalette::Highlight));
        m_dropLine->setPalette(line);
    }

    void endMove()
    {
        m_moving = false;
        m_pressedRow = -1;
        viewport()->unsetCursor();
        if (m_dropLine)
            m_dropLine->hide();
    }

    // The row above which a release at the point lands: the nearer edge of the row under it.
    [[nodiscard]] int dropRow(const QPoint& at) const
    {
        const int rows = model() ? model()->rowCount() : 0;
        const int row = rowAt(at.y());
        if (row < 0)
            return rows > 0 && at.y() < rowViewportPosition(0) ? 0 : rows;
        return at.y() < rowViewportPosition(row) + rowHeight(row) / 2 ? row : row + 1;
    }

    void showDropLine(const QPoint& at)
    {
        const int row = dropRow(at);
        const int rows = model()->rowCount();
        const int y = row < rows ? rowViewportPosition(row)
                                 : (rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0);
        m_dropLine->setGeometry(0, std::max(0, y - 1), viewport()->width(), 2);
        m_dropLine->setVisible(viewport()->rect().contains(at));
        m_dropLine->raise();
    }

    // The same road as a drop of the list's own drag: the adapter's marker names the rows.
    void moveRows(const std::set<int>& rows, int above)
    {
        if (!model() || rows.empty())
            return;
        QModelIndexList indexes;
        for (int row : rows)
            indexes.append(model()->index(row, 0));
        const std::unique_ptr<QMimeData> dragged(model()->mimeData(indexes));
        if (dragged)
            model()->dropMimeData(dragged.get(), Qt::MoveAction, above, 0, QModelIndex());
        if (m_adapter)
            m_adapter->draggedIndices.reset();
    }

    QPointer<DataListAdapterBase> m_adapter;
    const bool m_movesRows;
    int m_pressedRow = -1;
    QPoint m_pressedAt;
    bool m_moving = false;
    std::set<int> m_movedRows;
    QPointer<QFrame> m_dropLine;
};

} // namespace

DataListControllerBase::DataListControllerBase(DataListAdapterBase* adapter, DataListTableControllerConfiguration config)
    : NiblessViewController(true)
    , m_adapterBase(adapter)
    , m_config(config)
{
}

DataListControllerBase::~DataListControllerBase()
{
    if (m_adapterBase)
        m_adapterBase->rowsChanged = nullptr;
}

void DataListControllerBase::build()
{
    const bool draggable = !m_adapterBase->mimeTypes().isEmpty();
    auto* table = new DataListTable(m_adapterBase, !m_config.disallowsSelection, draggable);
    m_tableView = table;
    setTranslatesAutoresizingMaskIntoConstraints(table, false);
    table->setAlternatingRowColors(true);
    table->setModel(m_adapterBase);
    table->setSelectionMode(m_config.disallowsSelection           ? QAbstractItemView::NoSelection
                            : m_config.supportsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                                 : QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A list that takes the focus lets Tab go on to the next control.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalScrollBar()->setProperty("corvantisControlSize", static_cast<int>(ControlSize::mini));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table moves its own rows itself; what the desktop drops in comes through the model.
    if (draggable) {
        table->setDragDropMode(QAbstractItemView::DropOnly);
        table->setDropIndicatorShown(true);
        table->setDefaultDropAction(Qt::CopyAction);
        table->setDragDropOverwriteMode(false);
    }
    m_adapterBase->table = table;
    m_adapterBase->rowsChanged = [this] { refreshCells(); };

    auto* wall = new Wall();
    wall->drawTopBorder = wall->drawBottomBorder = wall->drawLeftBorder = wall->drawRightBorder = true;
    wall->setBorderColor(Qt::darkGray);
    addSubview(wall, table, [](LayoutConstraintMaker& m) {
        m.superview().smartAlign(SmartLayoutDirectionsType::left, 1);
        m.superview().smartAlign(SmartLayoutDirectionsType::top, 1);
        m.superview().smartAlign(SmartLayoutDirectionsType::right, -1);
        m.superview().smartAlign(SmartLayoutDirectionsType::bottom, -1);
    });
    setView(wall);
    refreshCells();
}

void DataListControllerBase::refreshCells()
{
    QTableView* table = m_tableView;
    if (!table)
        return;
    const int rows = m_adapterBase->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_adapterBase->index(row, 0);
        if (QWidget* old = table->indexWidget(index))
            old->deleteLater();
        QWidget* cell = makeCell(table, row);
        if (!cell)
            continue;
        table->setIndexWidget(index, cell);
        table->setRowHeight(row, std::max(cell->sizeHint().height(), table->verticalHeader()->minimumSectionSize()));
    }
}

} // namespace corvantis
