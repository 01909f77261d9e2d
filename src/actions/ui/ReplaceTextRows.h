#pragma once

#include <QWidget>

#include <QPointer>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace corvantis {

class ModernReplaceTextAction;
class ReplaceTextListItem;
class SmartTextField;

// The pairs of the advanced replace-text panel, one row each with its "Replace:" and "With:" fields,
// a grip to drag the row to another place, and buttons to remove the row and add one below it; each
// row is built from directives. The
// rows are rebuilt from the action's list whenever it changes; each row acts on its own pair, not on
// an index remembered from before a reorder.
class ReplaceTextRows : public QWidget {
public:
    explicit ReplaceTextRows(ModernReplaceTextAction& action, QWidget* parent = nullptr);

    [[nodiscard]] int rowCount() const;
    [[nodiscard]] SmartTextField* replaceField(int row) const;
    [[nodiscard]] SmartTextField* withField(int row) const;
    // What the row's buttons do.
    void removeRow(int row);
    void insertRowAfter(int row);
    // What a drop does: the pair at `from` goes to `to` (an index of the list before the move).
    void moveRow(int from, int to);
    // The control before the list in the Tab order; the pairs follow it.
    void setPreviousKeyView(QWidget* view);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Row {
        QPointer<QWidget> wall;
        SmartTextField* replace;
        SmartTextField* with;
    };
    void rebuild();
    void chainKeyViews();
    [[nodiscard]] int rowOf(const ReplaceTextListItem* item) const;
    [[nodiscard]] int rowAt(int y) const;

    ModernReplaceTextAction& m_action;
    QVBoxLayout* m_layout;
    std::vector<Row> m_rows;
    QPointer<QWidget> m_previousKeyView;
};

} // namespace corvantis
