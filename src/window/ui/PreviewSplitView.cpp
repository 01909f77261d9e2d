/*
 * Holds the preview table above the details pane in a vertical splitter whose divider is one
 * pixel, filled with a flat border colour. The constructor fixes the pane's height bounds and
 * stretch so that only the pane collapses and a taller window goes to the table. A zero pane size
 * is read as collapsed, and collapsing or reopening moves height between the two parts,
 * remembering the pane's last height.
 */
#include "window/ui/PreviewSplitView.h"

#include "toolkit/stylekit/GradientDrawingHelper.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvantis {

namespace {

class ThinHandle : public QSplitterHandle {
public:
    ThinHandle(PreviewSplitView* parent)
        : QSplitterHandle(Qt::Vertical, parent)
        , m_split(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), GradientDrawingHelper::lightBorderColor());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Goes through the split view rather than the splitter's own collapse, so the pane's
        // height is remembered for reopening.
        m_split->setDetailsPaneCollapsed(!m_split->isDetailsPaneCollapsed());
        event->accept();
    }

private:
    PreviewSplitView* m_split;
};

} // namespace

PreviewSplitView::PreviewSplitView(QWidget* table, QWidget* detailsPane, QWidget* parent)
    : QSplitter(Qt::Vertical, parent)
    , m_detailsPane(detailsPane)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
    addWidget(table);
    addWidget(detailsPane);
    detailsPane->setMinimumHeight(kPaneMinimum);
    detailsPane->setMaximumHeight(kPaneMaximum);
    setCollapsible(0, false);
    setCollapsible(1, true);
    // A taller window gives its height to the table; the pane keeps its own.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
}

bool PreviewSplitView::isDetailsPaneCollapsed() const
{
    return sizes().value(1) == 0;
}

void PreviewSplitView::setDetailsPaneCollapsed(bool collapsed)
{
    QList<int> heights = sizes();
    if (heights.size() != 2 || collapsed == isDetailsPaneCollapsed())
        return;
    const int total = heights[0] + heights[1];
    if (collapsed) {
        m_lastPaneHeight = heights[1];
        heights = {total, 0};
    } else {
        // The remembered height is clamped to the pane's bounds, e.g. 300 reopens at 280, and the
        // table takes the rest of the total.
        const int pane = qBound(kPaneMinimum, m_lastPaneHeight, kPaneMaximum);
        heights = {total - pane, pane};
    }
    setSizes(heights);
}

QSplitterHandle* PreviewSplitView::createHandle()
{
    return new ThinHandle(this);
}

} // namespace corvantis
