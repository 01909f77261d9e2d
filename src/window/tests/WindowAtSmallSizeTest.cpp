// The window on a 1,280 x 720 screen with the side bar open, as a user with a small laptop sees it: the
// panels' main switches in sight, the capture columns of a regular expression beside a readable new
// name, names in one order wherever they show, and the spaces a field holds.
#include "actions/classic/CompositeRenameAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "window/ui/PreviewTableView.h"
#include "toolkit/SegmentedControl.h"
#include "window/tests/WindowWithSteps.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Lets the splitters and scroll areas lay out after a change of size or panel.
void layOut()
{
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The window at 1,280 x 720 with its side bar open.
void showSmall(WindowWithSteps& window)
{
    MainWindow& w = window.window();
    w.resize(1280, 720);
    if (!window.controller().isSidebarShown())
        w.showSidebarAction->trigger();
    layOut();
}

// The part of the widget that its ancestors up to the window leave in sight, in window coordinates.
QRect partInSight(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect sight(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        sight &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return sight;
}

// The scroll areas between the widget and the window.
QList<QAbstractScrollArea*> scrollersAbove(QWidget* widget)
{
    QList<QAbstractScrollArea*> found;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            found.append(area);
    return found;
}

// The switch that picks a panel's mode is wholly in sight however its panel is scrolled sideways, and a
// click on each end of it picks that segment.
TEST(WindowAtSmallSize, MainSwitchesStayInView)
{
    WindowWithSteps window;
    QVariantList steps;
    for (const QString& name : registeredActionPanelNames())
        steps.append(stepEntry(name));
    CompositeRenameAction& list = window.controller().compositeAction();
    window.controller().setFlatParameterList(stepList(steps));
    ASSERT_TRUE(window.settle());
    showSmall(window);
    ASSERT_TRUE(window.controller().isSidebarShown());
    QStringList found;
    int switches = 0;
    for (int index = 0; index < list.count(); ++index) {
        const QString name = list.actionAtIndex(index)->actionName();
        QWidget* panel = window.selectStep(index);
        ASSERT_NE(panel, nullptr) << name.toStdString();
        layOut();
        for (SegmentedControlBrick* control : panel->findChildren<SegmentedControlBrick*>()) {
            if (!control->isVisible())
                continue;
            ++switches;
            const auto check = [&](const QString& when) {
                layOut();
                const QRect whole(control->mapTo(control->window(), QPoint(0, 0)), control->size());
                if (partInSight(control) != whole)
                    found += u"%1 %2: %3 of %4 in sight"_s.arg(name, when)
                                 .arg(partInSight(control).width())
                                 .arg(whole.width());
            };
            check(u"as shown"_s);
            for (QAbstractScrollArea* area : scrollersAbove(control)) {
                area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
                check(u"scrolled to the right"_s);
                area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
                check(u"scrolled to the left"_s);
            }
            // The user reaches every segment with the mouse where the switch is drawn.
            for (const int segment : {control->segmentCount() - 1, 0}) {
                QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(segment).center());
                layOut();
                if (control->indexOfSelectedItem() != segment)
                    found += u"%1: a click on \"%2\" did not pick it"_s.arg(name, control->label(segment));
                check(u"after a click on \"%1\""_s.arg(control->label(segment)));
            }
        }
    }
    // The date steps and Replace text at least have a switch.
    EXPECT_GE(switches, 3);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// The capture columns shown, by their header.
QStringList shownCaptureColumns(const PreviewTableView& table)
{
    QStringList shown;
    for (int column = PreviewTableArrayController::FirstRegExColumn;
         column < PreviewTableArrayController::ColumnCount; ++column)
        if (!table.isColumnHidden(column))
            shown.append(table.model()->headerData(column, Qt::Horizontal).toString());
    return shown;
}

// A regular-expression step shows a capture column for each group of its pattern and none without a
// pattern, and the new names keep a readable width beside six of them.
TEST(WindowAtSmallSize, CaptureColumnsFollowThePatternAndLeaveTheNewNameReadable)
{
    WindowWithSteps window;
    ASSERT_NE(window.open(u"photos"_s, {u"IMG_0001.jpg"_s, u"IMG_0002.jpg"_s},
                          stepList({stepEntry(u"Add to front"_s, {{u"string"_s, u"Holiday "_s}}),
                                    stepEntry(u"Reg Ex Substitution"_s)},
                                   1)),
              nullptr);
    showSmall(window);
    PreviewTableView& table = *window.window().previewTableView;
    auto* step = dynamic_cast<ModernRegExAction*>(&window.selectedStep());
    ASSERT_NE(step, nullptr);
    // The new names, "Holiday IMG_0001.jpg" and the like, show whole.
    const int readable = table.fontMetrics().horizontalAdvance(window.previewRows().value(0)) + 8;
    ASSERT_TRUE(window.previewRows().value(0).startsWith(u"Holiday"_s));
    EXPECT_EQ(shownCaptureColumns(table).join(u' ').toStdString(), "") << "no pattern";

    struct Case {
        QString pattern;
        QStringList columns;
    };
    const Case cases[] = {
        {uR"((IMG)_(\d+)\.jpg)"_s, {u"$1"_s, u"$2"_s}},
        {uR"((I)(M)(G)_(\d)(\d+)(\..*))"_s, {u"$1"_s, u"$2"_s, u"$3"_s, u"$4"_s, u"$5"_s, u"$6"_s}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        step->paramSearchPattern->setValue(c.pattern);
        ASSERT_TRUE(window.settle());
        layOut();
        EXPECT_EQ(shownCaptureColumns(table).join(u' ').toStdString(), c.columns.join(u' ').toStdString());
        EXPECT_GE(table.columnWidth(PreviewTableArrayController::FinalNameColumn), readable);
    }
}

} // namespace
} // namespace corvantis::test
