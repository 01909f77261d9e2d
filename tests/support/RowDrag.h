#pragma once

#include <QAbstractItemView>
#include <QTest>

namespace corvantis::test {

// Drags a row of the view with the mouse as a person does: presses on the widget that shows the row
// (its cell widget's child under the point, when it has one), moves in steps past the drag distance
// and lets go at the upper quarter of `aboveRow` (below the last row for the row count). The
// press's point is given in the pressed widget's coordinates, the moves' and release's in the
// viewport's, where the mouse's grab would deliver them.
inline void dragRow(QAbstractItemView& view, int row, int aboveRow)
{
    QWidget* viewport = view.viewport();
    const QAbstractItemModel* model = view.model();
    const QRect from = view.visualRect(model->index(row, 0));
    const QPoint start(from.left() + 30, from.center().y());
    QWidget* pressed = viewport->childAt(start);
    if (!pressed)
        pressed = viewport;
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFrom(viewport, start));
    QPoint end;
    if (aboveRow < model->rowCount()) {
        const QRect to = view.visualRect(model->index(aboveRow, 0));
        end = QPoint(start.x(), to.top() + to.height() / 4);
    } else {
        end = QPoint(start.x(), view.visualRect(model->index(model->rowCount() - 1, 0)).bottom() + 2);
    }
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
}

} // namespace corvantis::test
