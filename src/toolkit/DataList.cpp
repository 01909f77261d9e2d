#include "toolkit/DataList.h"

#include "toolkit/ConstraintLayout.h"

#include <QDrag>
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

// Refuses every selection when the list disallows it, and forgets the dragged rows once a drag ends.
class DataListTable : public QTableView {
public:
    DataListTable(DataListAdapterBase* adapter, bool canBecomeKey)
        : m_adapter(adapter)
    {
        if (!canBecomeKey)
            setFocusPolicy(Qt::NoFocus);
    }

protected:
    void startDrag(Qt::DropActions supportedActions) override
    {
        QTableView::startDrag(supportedActions);
        if (m_adapter)
            m_adapter->draggedIndices.reset();
    }

private:
    QPointer<DataListAdapterBase> m_adapter;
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
    auto* table = new DataListTable(m_adapterBase, !m_config.disallowsSelection);
    m_tableView = table;
    setTranslatesAutoresizingMaskIntoConstraints(table, false);
    table->setAlternatingRowColors(true);
    table->setModel(m_adapterBase);
    table->setSelectionMode(m_config.disallowsSelection           ? QAbstractItemView::NoSelection
                            : m_config.supportsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                                 : QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalScrollBar()->setProperty("corvantisControlSize", static_cast<int>(ControlSize::mini));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!m_adapterBase->mimeTypes().isEmpty()) {
        table->setDragEnabled(true);
        table->setAcceptDrops(true);
        table->setDropIndicatorShown(true);
        table->setDragDropMode(QAbstractItemView::DragDrop);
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
