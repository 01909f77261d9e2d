/*
 * A list variable is shown as a table: GenericListDataAdapter wraps the variable as a one-column
 * list model, and the controller builds a QTableView over it, framed by a wall, with one cell
 * widget per row made by a cell function. When the adapter changes rows itself, it writes the
 * variable while muting its own listener and then calls rowsChanged, which the controller points
 * at its cell refresh. Changes made to the variable elsewhere reset the model through reload. For
 * drags, mimeData records the dragged rows and stores a marker naming this adapter. dropMimeData
 * turns a drop that carries that marker into a move, and hands any other data to the plugins.
 */
#pragma once

#include "toolkit/CommonUIElements.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/VariableType.h"

#include <QAbstractListModel>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>

#include <memory>
#include <optional>
#include <set>

namespace corvantis {

// Outside data is accepted only in the types listed in externalPasteboardTypes. They are added to
// mimeTypes after the internal type, which carries the marker.
struct DataListDragAndDropConfig {
    QString internalPasteboardType;
    std::optional<QStringList> externalPasteboardTypes;
};

// By default no selection is allowed. build picks NoSelection before it looks at
// supportsMultipleSelection. allowsEmptyList is copied onto the adapter when the controller is
// constructed.
struct DataListTableControllerConfiguration {
    bool disallowsSelection = true;
    bool allowsEmptySelection = true;
    bool supportsMultipleSelection = true;
    bool allowsEmptyList = false;
};

// Turns items dragged in from outside into list elements.
template <typename T> class BaseDataListExternalDragFlavorPlugin {
public:
    // With the defaults, a plugin yields no element, so it never inserts anything. shouldAccept
    // only vetoes elements that some plugin did yield.
    virtual ~BaseDataListExternalDragFlavorPlugin() = default;
    [[nodiscard]] virtual std::optional<T> item(const QMimeData&, int) { return std::nullopt; }
    [[nodiscard]] virtual bool shouldAccept(const T&, int, ReadWriteVariableType<QList<T>>&) { return true; }
};

// The order after moving the rows in `indices` above `dropRow`, keeping their relative order.
// Indices outside the list are ignored.
template <typename T> [[nodiscard]] QList<T> movedItems(const QList<T>& list, const std::set<int>& indices, int dropRow)
{
    QList<T> moved;
    QList<T> remaining;
    // Counts the moved rows that sat above the drop point, because taking them out shifts the drop
    // point up. Example: [a,b,c,d,e] with indices {1,3} and dropRow 4 gives moved [b,d], remaining
    // [a,c,e] and before 2. The rows are inserted at 2, giving [a,c,b,d,e].
    int before = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (indices.contains(i)) {
            moved.append(list[i]);
            if (i < dropRow)
                ++before;
        } else {
            remaining.append(list[i]);
        }
    }
    // The clamp keeps a negative dropRow, or one past the end, inside the remaining list.
    const int at = std::clamp(dropRow - before, 0, static_cast<int>(remaining.size()));
    for (int k = 0; k < moved.size(); ++k)
        remaining.insert(at + k, moved[k]);
    return remaining;
}

class DataListTableView;

// Non-template part of the adapter: the drag marker and the table it serves.
class DataListAdapterBase : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The rows of the current drag out of this list; cleared when the drag ends or its drop lands.
    std::optional<std::set<int>> draggedIndices;
    // Raised while the adapter writes the variable between begin and end row calls, so that the
    // hot listener does not reset the model in the middle.
    bool doNotNotifyListeners = false;
    // The controller's build sets this.
    QPointer<QTableView> table;
    // Tells the drag's own marker apart from another list's with the same type.
    [[nodiscard]] QByteArray sourceMarker() const;
    // Refreshes the cell views after a change of rows.
    std::function<void()> rowsChanged;
};

// The table's data source over a list variable: inserts, removals, moves and drops.
template <typename T> class GenericListDataAdapter : public DataListAdapterBase {
public:
    using ListVariable = ReadWriteVariableType<QList<T>>;

    GenericListDataAdapter(std::shared_ptr<ListVariable> variable,
                           std::optional<DataListDragAndDropConfig> dragAndDrop = std::nullopt,
                           std::vector<std::shared_ptr<BaseDataListExternalDragFlavorPlugin<T>>> plugins = {})
        : dragAndDropConfiguration(std::move(dragAndDrop))
        , externalDragFlavorPlugins(std::move(plugins))
        , m_variable(std::move(variable))
    {
        // Any write to the variable that is not muted reaches reload, which resets the whole
        // model.
        m_variable->addHotListener(
            [this](const QList<T>&) {
                if (!doNotNotifyListeners)
                    reload();
            },
            this);
    }

    const std::optional<DataListDragAndDropConfig> dragAndDropConfiguration;
    std::vector<std::shared_ptr<BaseDataListExternalDragFlavorPlugin<T>>> externalDragFlavorPlugins;
    // Whether removing may leave the list empty; the controller sets it from its configuration.
    bool allowsEmptyList = false;
    int reloadCount = 0;

    [[nodiscard]] ListVariable& variable() { return *m_variable; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Rows exist only under the invalid root index, as in a flat list.
        return parent.isValid() ? 0 : static_cast<int>(m_variable->value().size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only Qt::UserRole gives a value; what the user sees comes from the cell widgets.
        if (role != Qt::UserRole || !index.isValid() || index.row() >= rowCount())
            return {};
        if constexpr (std::is_constructible_v<QVariant, T>)
            return QVariant(m_variable->value()[index.row()]);
        else
            return {};
    }

    // The row is not checked, so it must be within 0 to rowCount() - 1.
    [[nodiscard]] T item(int row) const { return m_variable->value()[row]; }

    void insert(const T& element, int index)
    {
        // An index equal to rowCount() appends.
        if (index < 0 || index > rowCount())
            return;
        beginInsertRows(QModelIndex(), index, index);
        doNotNotifyListeners = true;
        m_variable->modify([&](QList<T>& list) { list.insert(index, element); });
        doNotNotifyListeners = false;
        endInsertRows();
        if (rowsChanged)
            rowsChanged();
    }

    void removeItem(int index)
    {
        if (index < 0 || index >= rowCount())
            return;
        // Unless allowsEmptyList is set, removal needs at least two rows, so the last row cannot
        // be removed.
        if (!allowsEmptyList && rowCount() < 2)
            return;
        beginRemoveRows(QModelIndex(), index, index);
        doNotNotifyListeners = true;
        m_variable->modify([&](QList<T>& list) { list.removeAt(index); });
        doNotNotifyListeners = false;
        endRemoveRows();
        if (rowsChanged)
            rowsChanged();
    }

    void moveItems(const std::set<int>& indices, int dropRow)
    {
        // setValue is not muted, so the listener's reload resets the model and calls rowsChanged.
        m_variable->setValue(movedItems(m_variable->value(), indices, dropRow));
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractListModel::flags(index);
        if (dragAndDropConfiguration) {
            // Valid indexes can be dragged, and only the invalid root takes drops, which places
            // drops between rows.
            f |= index.isValid() ? Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
        }
        return f;
    }

    QStringList mimeTypes() const override
    {
        if (!dragAndDropConfiguration)
            return {};
        QStringList types{dragAndDropConfiguration->internalPasteboardType};
        if (dragAndDropConfiguration->externalPasteboardTypes)
            types += *dragAndDropConfiguration->externalPasteboardTypes;
        return types;
    }

    Qt::DropActions supportedDragActions() const override
    {
        // Drags out of the list are offered only as copies. Moves within the list arrive through
        // dropMimeData with MoveAction.
        return dragAndDropConfiguration ? Qt::CopyAction : Qt::IgnoreAction;
    }
    Qt::DropActions supportedDropActions() const override
    {
        return dragAndDropConfiguration ? Qt::CopyAction | Qt::MoveAction : Qt::IgnoreAction;
    }

    // Starting a drag: the marker names this list; the rows are remembered here.
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // Gives null when drag and drop is not configured or no rows are given. The table's own
        // row move then does nothing.
        if (!dragAndDropConfiguration || indexes.isEmpty())
            return nullptr;
        auto* data = new QMimeData();
        data->setData(dragAndDropConfiguration->internalPasteboardType, sourceMarker());
        std::set<int> rows;
        for (const QModelIndex& index : indexes)
            rows.insert(index.row());
        // The const_cast lets the const override record the rows that dropMimeData will move.
        const_cast<GenericListDataAdapter*>(this)->draggedIndices = rows;
        return data;
    }

    // Only drops between rows are taken.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const override
    {
        // A valid parent means a drop onto a row, which is refused.
        return dragAndDropConfiguration && data && !parent.isValid();
    }

    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        // A row of -1 means a drop on empty space, which becomes an append; larger rows are cut
        // down to rowCount().
        const int dropRow = row < 0 ? rowCount() : std::min(row, rowCount());
        // A move only when the marker is this list's own and its rows are still in the list.
        const bool own = data->data(dragAndDropConfiguration->internalPasteboardType) == sourceMarker();
        if (own && draggedIndices) {
            std::set<int> rows = *draggedIndices;
            draggedIndices.reset();
            // Rows that no longer exist are left out, and if none remain the drop fails.
            std::erase_if(rows, [this](int r) { return r < 0 || r >= rowCount(); });
            if (rows.empty())
                return false;
            moveItems(rows, dropRow);
            return true;
        }
        // Data of the internal type that is not a move of this list is refused and never reaches
        // the plugins. This covers another adapter's marker, or this adapter's marker once
        // draggedIndices has been cleared.
        if (data->hasFormat(dragAndDropConfiguration->internalPasteboardType))
            return false;
        int inserted = 0;
        // The first plugin that yields an accepted element inserts it. That write is not muted, so
        // the listener reloads the model.
        for (const auto& plugin : externalDragFlavorPlugins) {
            const std::optional<T> element = plugin->item(*data, dropRow);
            if (element && plugin->shouldAccept(*element, dropRow, *m_variable)) {
                // Several items keep their order.
                m_variable->modify([&](QList<T>& list) { list.insert(dropRow + inserted, *element); });
                ++inserted;
                break;
            }
        }
        return inserted > 0;
    }

    void reload()
    {
        ++reloadCount;
        // The variable already holds the new list; the reset makes the views read every row again.
        beginResetModel();
        endResetModel();
        if (rowsChanged)
            rowsChanged();
    }

private:
    std::shared_ptr<ListVariable> m_variable;
};

// A table that never takes the keyboard focus.
class TableViewThatCantBecomeKey : public QTableView {
    Q_OBJECT
public:
    explicit TableViewThatCantBecomeKey(QWidget* parent = nullptr);
};

// Non-template part of the controller: the table, its framing wall and the drag bookkeeping.
class DataListControllerBase : public NiblessViewController {
public:
    DataListControllerBase(DataListAdapterBase* adapter, DataListTableControllerConfiguration config);
    // The destructor clears the adapter's rowsChanged, so the adapter stops calling back into this
    // controller once it is gone.
    ~DataListControllerBase() override;
    [[nodiscard]] QTableView* tableView() const { return m_tableView; }
    [[nodiscard]] const DataListTableControllerConfiguration& config() const { return m_config; }
    // Every row gets the same answer, taken from the configuration.
    [[nodiscard]] bool shouldSelectRow(int) const { return !m_config.disallowsSelection; }
    void build() override;

protected:
    // Returns the widget for one row; a null result leaves that row without a cell.
    virtual QWidget* makeCell(QTableView* table, int row) = 0;
    void refreshCells();

private:
    // The raw pointer is kept alive by the derived controller's listData.
    DataListAdapterBase* m_adapterBase;
    DataListTableControllerConfiguration m_config;
    QPointer<QTableView> m_tableView;
};

template <typename T> class GenericDataListTableViewController : public DataListControllerBase {
public:
    using CellFunc = std::function<QWidget*(QTableView* table, int row)>;

    GenericDataListTableViewController(std::shared_ptr<GenericListDataAdapter<T>> adapter, CellFunc cell,
                                       std::optional<DataListTableControllerConfiguration> configuration = std::nullopt)
        : DataListControllerBase(adapter.get(), configuration.value_or(DataListTableControllerConfiguration{}))
        , listData(std::move(adapter))
        , tableCellCreationFunc(std::move(cell))
    {
        // build runs here rather than in the base constructor. Run from there, its refreshCells
        // would reach makeCell before this class's override is in effect.
        this->listData->allowsEmptyList = this->config().allowsEmptyList;
        build();
    }

    const std::shared_ptr<GenericListDataAdapter<T>> listData;
    const CellFunc tableCellCreationFunc;

protected:
    QWidget* makeCell(QTableView* table, int row) override
    {
        // Without a cell function, every row stays empty.
        return tableCellCreationFunc ? tableCellCreationFunc(table, row) : nullptr;
    }
};

} // namespace corvantis
