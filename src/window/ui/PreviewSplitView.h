#pragma once

#include <QSplitter>

namespace corvantis {

// The split between the preview table (above) and the details pane (below), with a one-point
// divider: the pane stays between 110 and 280 points high, keeps its height when the window grows,
// and is the only part that collapses (a double click on the divider folds it away or back).
class PreviewSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kPaneMinimum = 110;
    static constexpr int kPaneMaximum = 280;

    PreviewSplitView(QWidget* table, QWidget* detailsPane, QWidget* parent = nullptr);

    [[nodiscard]] bool isDetailsPaneCollapsed() const;
    void setDetailsPaneCollapsed(bool collapsed);

protected:
    QSplitterHandle* createHandle() override;

private:
    QWidget* m_detailsPane;
    int m_lastPaneHeight = kPaneMinimum;
};

} // namespace corvantis
