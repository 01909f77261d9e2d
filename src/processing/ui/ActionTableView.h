#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace corvantis {

class ActionListController;

// Draws one step of the action list: its group colour, its "active" check box, its description (the
// secondary part in the secondary colour) and, for steps that work on part of a name, a sample name
// with that part boxed. Rows end in a faded separator line.
class ActionTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ActionTableDelegate(ActionListController& controller, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the check box of a row drawn in `rowRect` sits.
    [[nodiscard]] static QRect checkBoxRect(const QRect& rowRect);
    // The part of the sample name "file name.txt" that a fragment mode selects: start and length.
    [[nodiscard]] static std::pair<int, int> fragmentRange(const QString& sample, int mode);

private:
    ActionListController& m_controller;
};

// The action table: one row per step, the selected row following the list's selected step, and steps
// reordered by dragging. The main window places it in its side bar.
class ActionTableView : public QListView {
    Q_OBJECT
public:
    explicit ActionTableView(ActionListController& controller, QWidget* parent = nullptr);

    [[nodiscard]] ActionListController& controller() const { return m_controller; }

    // Row heights follow the steps' descriptions; the window calls these after changes the list does
    // not announce (a parameter panel that resized a row, a step's parameters set anew).
    void noteThatHeightsOfActionTableRowsMayHaveChanged();

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectCurrentStep();
    // The Advanced Options step's row is a view of its own, with its switch; it is put in place
    // whenever the rows change.
    void installOptionsRow();
    // Before the rows change: the row lets go of its step, which may be gone already.
    void releaseOptionsRow();
    void showOptionsRowSelection();

    ActionListController& m_controller;
    bool m_syncing = false;
};

} // namespace corvantis
