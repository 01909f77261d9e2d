#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace corvantis::test {

// The view is one stop of its window's Tab chain: Down moves the current cell from the first row to the
// second, and Tab and Shift-Tab each take the focus to a control outside the view, keeping the current
// row. The view is shown in an active window with other controls and at least two rows.
inline void expectTabLeavesAndArrowsMoveInside(QAbstractItemView& view)
{
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    view.setCurrentIndex(view.model()->index(0, 0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_TRUE(view.hasFocus());
    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(modifier == Qt::ShiftModifier ? "Shift-Tab" : "Tab");
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Tab, modifier);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && focused != &view && !view.isAncestorOf(focused));
        EXPECT_EQ(view.currentIndex().row(), 1);
    }
}

} // namespace corvantis::test
