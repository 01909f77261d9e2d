/*
 * Checks that the split view holding the preview table and the details pane keeps the pane's
 * height between kPaneMinimum and kPaneMaximum. It also checks that the pane keeps its height when
 * the whole view grows, and that collapsing and restoring it brings its height back.
 */
#include "window/ui/PreviewSplitView.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace corvantis {
namespace {

TEST(PreviewSplitView, TheDetailsPaneStaysInItsBoundsKeepsItsHeightAndAloneCollapses)
{
    auto* table = new QWidget;
    auto* pane = new QWidget;
    PreviewSplitView split(table, pane);
    split.resize(600, 600);
    split.show();
    split.setSizes({300, 300});
    QCoreApplication::processEvents();
    // Asking for 300 of 600 points is cut back to the maximum, and asking for 50 is raised to the
    // minimum.
    EXPECT_EQ(pane->height(), PreviewSplitView::kPaneMaximum);
    split.setSizes({550, 50});
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->height(), PreviewSplitView::kPaneMinimum);

    split.setSizes({400, 200});
    QCoreApplication::processEvents();
    const int paneHeight = split.sizes().value(1);
    split.resize(600, 900);
    QCoreApplication::processEvents();
    // When the view grows from 600 to 900, all the extra height is expected to go to the table.
    EXPECT_EQ(split.sizes().value(1), paneHeight);

    split.setDetailsPaneCollapsed(true);
    EXPECT_TRUE(split.isDetailsPaneCollapsed());
    // The table must keep some height while the pane is collapsed.
    EXPECT_GT(split.sizes().value(0), 0);
    split.setDetailsPaneCollapsed(false);
    EXPECT_EQ(split.sizes().value(1), paneHeight);
}

} // namespace
} // namespace corvantis
