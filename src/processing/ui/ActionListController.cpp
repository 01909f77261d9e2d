/*
 * Serves the step list as a flat Qt list model: one row per step, with display text, check state,
 * group colour and row height taken live from the list the editor owns. Two observers on the list
 * bump a generation counter and reset the model when the list changes, and they forward selection
 * changes as a signal. Per-step observers emit `dataChanged` for just the row whose step changed.
 * Drags carry a CBOR payload stamped with this model's identity and generation, and drops are
 * handed to the editor's `moveStep`, so the list reloads itself through those observers.
 */
#include "processing/ui/ActionListController.h"

#include "actions/classic/BaseAction.h"
#include "actions/classic/CompositeRenameAction.h"
#include "processing/FilterAction.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableStyle.h"
#include "processing/ui/FilterActionCellView.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace corvantis {

// Also used as the MIME format name, so `mimeTypes`, `mimeData` and `draggedRow` agree on it.
const QString ActionListController::kDragType = u"net.quorvel.cvts10.action.dragType"_s;

namespace {

const QString kActionListKey = u"actionList"_s;
const QString kCurrentActionIndexKey = u"currentActionIndex"_s;

// Keys of the drag payload.
const QString kRowsKey = u"rows"_s;
const QString kSourceKey = u"source"_s;
const QString kGenerationKey = u"generation"_s;

} // namespace

ActionListController::ActionListController(ActionListEditor& editor, QObject* parent)
    : QAbstractListModel(parent)
    , m_editor(editor)
{
    CompositeRenameAction& list = compositeAction();
    // Tokens are kept so the destructor can detach these callbacks, which capture `this`.
    m_listTokens.push_back(
        list.addObserver(kActionListKey, [this](const QString&, const QVariant&, const QVariant&) {
            // Bumped before the reset so a drag payload minted against the old order fails the
            // generation check in `draggedRow`.
            ++m_generation;
            reload();
        }));
    m_listTokens.push_back(list.addObserver(kCurrentActionIndexKey,
                                            [this](const QString&, const QVariant&, const QVariant& value) {
                                                Q_EMIT currentActionIndexChanged(value.toInt());
                                            }));
    observeSteps();
}

ActionListController::~ActionListController()
{
    forgetSteps();
    for (int token : m_listTokens)
        compositeAction().removeObserver(token);
}

CompositeRenameAction& ActionListController::compositeAction() const
{
    return m_editor.compositeAction();
}

Action* ActionListController::stepAtRow(int row) const
{
    return compositeAction().actionAtIndex(row);
}

void ActionListController::observeSteps()
{
    CompositeRenameAction& list = compositeAction();
    for (int row = 0; row < list.count(); ++row) {
        Action* step = list.actionAtIndex(row);
        // The row is looked up when the change arrives, not captured, because the step may have
        // moved since it was observed.
        const auto changed = [this, step](const QString&, const QVariant&, const QVariant&) {
            const qsizetype at = compositeAction().rowIndexForAction(step);
            if (at == kNotFound)
                return;
            const QModelIndex changedIndex = index(int(at));
            Q_EMIT dataChanged(changedIndex, changedIndex);
        };
        // A filter's row shows every parameter of the step; the step announces no description change.
        const QStringList keys = step->isFilter() ? step->parameterList().keys()
                                                  : QStringList{u"userDescription2"_s, u"active"_s};
        for (const QString& key : keys)
            m_stepTokens.push_back({step, step->addObserver(key, changed)});
    }
}

void ActionListController::forgetSteps()
{
    // Steps that left the list were destroyed with their observers.
    const CompositeRenameAction& list = compositeAction();
    for (const StepObservation& observation : m_stepTokens) {
        if (list.rowIndexForAction(observation.step) != kNotFound)
            observation.step->removeObserver(observation.token);
    }
    m_stepTokens.clear();
}

void ActionListController::reload()
{
    // Observers are swapped between begin and end so the view sees the reset and the new set of
    // steps together.
    beginResetModel();
    forgetSteps();
    observeSteps();
    endResetModel();
}

int ActionListController::colorIndexForRow(qsizetype row) const
{
    const CompositeRenameAction& list = compositeAction();
    // Clamps past-the-end rows to the last step; a negative row leaves the loop empty and gives
    // colour 0.
    const qsizetype last = std::min<qsizetype>(row, list.count() - 1);
    int filters = 0;
    // The first row never starts a group of its own, even when it is a filter.
    for (qsizetype i = 1; i <= last; ++i) {
        if (list.actionAtIndex(i)->isFilter())
            ++filters;
    }
    // Example: steps [A, Filter, B, Filter, C] give row 2 → 1 and row 4 → 2. A fourth filter wraps
    // back to 0, the same colour as before any filter.
    return filters < 1 ? 0 : filters % 4;
}

QColor ActionListController::highlightBackgroundColorForRow(qsizetype row) const
{
    return ActionTableStyle::groupBackgroundColor(colorIndexForRow(row));
}

QColor ActionListController::highlightFrameColorForRow(qsizetype row) const
{
    return ActionTableStyle::groupFrameColor(colorIndexForRow(row));
}

int ActionListController::heightOfRow(qsizetype row, int width) const
{
    Action* step = compositeAction().actionAtIndex(row);
    if (!step)
        return 50;
    if (step->isFilter())
        return FilterActionCellView::heightOfRow(*step, width);
    if (step->isAdvancedOptions())
        return 30;
    // The text is wrapped to the width left after the text inset and a 6-point right margin.
    const int h = ActionTableStyle::descriptionHeight(step->primaryUserDescription(),
                                                      width - ActionTableStyle::kTextLeft - 6);
    // Example: a 30-point description with fragment selection gives 30 + 14 + 22 = 66.
    return h + 14 + (step->isFragmentSelectionSupported() ? 22 : 0);
}

int ActionListController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : compositeAction().count();
}

QVariant ActionListController::data(const QModelIndex& index, int role) const
{
    Action* step = index.isValid() ? stepAtRow(index.row()) : nullptr;
    if (!step)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return step->primaryUserDescription();
    case Qt::ToolTipRole:
        return plainToolTip(step->primaryUserDescription());
    case Qt::CheckStateRole:
        // Both steps checked and unchecked are reported as two-state values; `setData` maps
        // anything but Checked to inactive.
        return step->isActive() ? Qt::Checked : Qt::Unchecked;
    case ColorIndexRole:
        return colorIndexForRow(index.row());
    case IsFilterRole:
        return step->isFilter();
    case IsAdvancedOptionsRole:
        return step->isAdvancedOptions();
    case FragmentSelectionRole:
        // A null QVariant tells the view to draw no fragment control.
        return step->isFragmentSelectionSupported() ? QVariant(step->fragmentSelectionMode()) : QVariant();
    case SecondaryTextStartRole:
        // The start is given as the length of `userDescription2`; a null QVariant means there is
        // no secondary part.
        return step->hasSecondaryUserDescription() ? QVariant(step->userDescription2().size()) : QVariant();
    default:
        return {};
    }
}

bool ActionListController::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Action* step = index.isValid() ? stepAtRow(index.row()) : nullptr;
    if (!step || role != Qt::CheckStateRole)
        return false;
    // Compares against Qt::Checked (2), so a partially checked value turns the step off.
    const bool active = value.toInt() == Qt::Checked;
    // The change is announced, so the preview follows it.
    if (auto* filter = dynamic_cast<FilterAction*>(step))
        filter->setValueForKey(u"active"_s, active);
    else if (auto* older = dynamic_cast<BaseAction*>(step))
        older->setActive(active);
    else
        step->setIsActive(active);
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags ActionListController::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    const Action* step = stepAtRow(index.row());
    // The Advanced Options step stays first.
    if (m_draggingEnabled && step && !step->isAdvancedOptions())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ActionListController::mimeTypes() const
{
    return {kDragType};
}

QMimeData* ActionListController::mimeData(const QModelIndexList& indexes) const
{
    if (!m_draggingEnabled || indexes.isEmpty())
        return nullptr;
    QCborArray rows;
    // Every selected row is recorded, though `draggedRow` applies only the first.
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    QCborMap payload;
    payload.insert(kRowsKey, rows);
    // The identity and generation let `draggedRow` reject payloads from another model or from an
    // older list.
    payload.insert(kSourceKey, m_identity.toString(QUuid::WithoutBraces));
    payload.insert(kGenerationKey, qint64(m_generation));
    auto* data = new QMimeData;
    data->setData(kDragType, payload.toCborValue().toCbor());
    return data;
}

Qt::DropActions ActionListController::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ActionListController::supportedDragActions() const
{
    return Qt::MoveAction;
}

int ActionListController::draggedRow(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kDragType))
        return -1;
    const QCborValue payload = QCborValue::fromCbor(data->data(kDragType));
    if (!payload.isMap())
        return -1;
    const QCborMap map = payload.toMap();
    // A missing generation reads as -1, which never equals the unsigned counter cast to qint64 in
    // practice.
    if (map.value(kSourceKey).toString() != m_identity.toString(QUuid::WithoutBraces) ||
        map.value(kGenerationKey).toInteger(-1) != qint64(m_generation))
        return -1;
    const QCborArray rows = map.value(kRowsKey).toArray();
    if (rows.isEmpty() || !rows.first().isInteger())
        return -1;
    // One step moves per drop.
    const qint64 row = rows.first().toInteger();
    // Checked against the current row count, so a stale or forged index becomes -1.
    return row >= 0 && row < rowCount() ? int(row) : -1;
}

int ActionListController::dropRow(int row, const QModelIndex& parent) const
{
    if (parent.isValid())
        return parent.row();
    // A row of -1 (a drop on empty space) or beyond the end appends at the count.
    return row < 0 || row > rowCount() ? rowCount() : row;
}

bool ActionListController::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                           const QModelIndex& parent) const
{
    if (action != Qt::MoveAction || draggedRow(data) < 0)
        return false;
    const Action* first = stepAtRow(0);
    // No step may be dropped above an Advanced Options step at the top; `moveStep` refuses this
    // too.
    return !(first && first->isAdvancedOptions() && dropRow(row, parent) == 0);
}

bool ActionListController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Going through the editor makes the move one undo step and triggers the list observers that
    // reload the model.
    m_editor.moveStep(draggedRow(data), dropRow(row, parent));
    // The list reloads itself; the view must not remove the dragged rows on its side as well.
    return false;
}

} // namespace corvantis
