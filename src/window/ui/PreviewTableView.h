#pragma once

#include "window/ui/PreviewNameDelegate.h"

#include <QTableView>

namespace corvantis {

class PreviewTableArrayController;
class PreviewTableColumnLayout;

// The preview table: one row per file record with its current name, the selected step's result, the
// new name, the path and the capture columns; name cells marked by the selected step; rows dragged
// within the table to reorder them by hand and out of it to remove them; a context menu on the
// current name. The main window owns it, refreshes its rows and tells it about the action list.
class PreviewTableView : public QTableView {
    Q_OBJECT
public:
    // What the empty table shows.
    enum class EmptyHint { None, DragHere, FilesHidden };

    explicit PreviewTableView(QWidget* parent = nullptr);
    ~PreviewTableView() override;

    [[nodiscard]] PreviewTableArrayController& rows() const { return *m_rows; }
    [[nodiscard]] PreviewTableColumnLayout& columnLayout() const { return *m_layout; }

    // The action list as the cells and the row height need it.
    void setStepState(const PreviewStepState& state, bool showIntermediateResultsColumn,
                      int filterConditionsCount);
    void setShowsPathColumn(bool shows);
    void setEmptyHint(EmptyHint hint);
    [[nodiscard]] EmptyHint emptyHint() const { return m_emptyHint; }

    // The rows are no longer in a column's order (the steps sorted them).
    void clearSortIndicator();

    // Puts the last path component of the selected record's path on the clipboard.
    void copyCurrentName();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void updateGrid();

    PreviewTableArrayController* m_rows;
    PreviewTableColumnLayout* m_layout;
    PreviewNameDelegate* m_currentName;
    PreviewNameDelegate* m_intermediate;
    PreviewNameDelegate* m_finalName;
    EmptyHint m_emptyHint = EmptyHint::DragHere;
};

} // namespace corvantis
