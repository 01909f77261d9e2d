#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QUuid>

#include <array>
#include <vector>

namespace corvantis {

class Action;
class ActionListEditor;
class CompositeRenameAction;

// The action table's model: one row per step of the list, in list order, with the group colours and
// the row heights of each step, and step reordering by dragging. Steps are moved through the editor,
// so a drag is one undo step and keeps the Advanced Options step first. Main thread only.
class ActionListController : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ColorIndexRole = Qt::UserRole + 1,
        IsFilterRole,
        IsAdvancedOptionsRole,
        FragmentSelectionRole,  // the fragment mode, or none when the step does not select a fragment
        SecondaryTextStartRole, // where the secondary part of the description starts, or none
    };

    // The drag type of steps dragged inside the table.
    static const QString kDragType; // "net.quorvel.cvts10.action.dragType"

    // The editor and its list must outlive the controller.
    ActionListController(ActionListEditor& editor, QObject* parent = nullptr);
    ~ActionListController() override;

    [[nodiscard]] CompositeRenameAction& compositeAction() const;
    [[nodiscard]] Action* stepAtRow(int row) const;

    // Group colours: every Filter step after the first row starts a new group; groups cycle through
    // the four colours of the drawing kit.
    [[nodiscard]] int colorIndexForRow(qsizetype row) const;
    [[nodiscard]] QColor highlightBackgroundColorForRow(qsizetype row) const;
    [[nodiscard]] QColor highlightFrameColorForRow(qsizetype row) const;

    // The row height for a table `width` points wide.
    [[nodiscard]] int heightOfRow(qsizetype row, int width) const;

    [[nodiscard]] bool draggingEnabled() const { return m_draggingEnabled; }
    void setDraggingEnabled(bool enabled) { m_draggingEnabled = enabled; }

    // Re-reads every row: after the list or a step's description changed.
    void reload();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDropActions() const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override;
    [[nodiscard]] bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // The selected step changed (in the list, not through the table's own selection).
    void currentActionIndexChanged(int row);

private:
    // The step a drag carries, or -1 for a drag from elsewhere, from an earlier state of the list, or
    // with a damaged payload.
    [[nodiscard]] int draggedRow(const QMimeData* data) const;
    // The drop position above which the step goes: a drop on a row is a drop above it.
    [[nodiscard]] int dropRow(int row, const QModelIndex& parent) const;
    void observeSteps();
    void forgetSteps();

    ActionListEditor& m_editor;
    bool m_draggingEnabled = true;
    // Tells this table's drags from those of another window or process.
    QUuid m_identity = QUuid::createUuid();
    // Counts the changes of the list, so a drag started before a change is not applied after it.
    quint64 m_generation = 0;
    std::vector<int> m_listTokens;
    struct StepObservation {
        Action* step;
        int token;
    };
    std::vector<StepObservation> m_stepTokens;
};

} // namespace corvantis
