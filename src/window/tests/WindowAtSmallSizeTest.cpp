// The window on a 1,280 x 720 screen with the side bar open, as a user with a small laptop sees it: the
// panels' main switches in sight, the capture columns of a regular expression beside a readable new
// name, names in one order wherever they show, and the spaces a field holds.
#include "actions/classic/CompositeRenameAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "presets/PresetsManager.h"
#include "presets/ui/PresetTableCellView.h"
#include "presets/ui/PresetsSideBar.h"
#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "window/ui/PreviewTableView.h"
#include "toolkit/SegmentedControl.h"
#include "window/tests/WindowWithSteps.h"
#include "support/Contrast.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <climits>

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

// The window's size at its first start.
const QSize kFirstStartSize(1520, 760);
const QSize kSmallSize(1280, 720);

// The window at the size (1,280 x 720 unless told) with its side bar open.
void showSmall(WindowWithSteps& window, const QSize& size = kSmallSize)
{
    MainWindow& w = window.window();
    w.resize(size);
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
// click on each end of it picks that segment: at 1,280 x 720 and at the window's first size alike.
TEST(WindowAtSmallSize, MainSwitchesStayInView)
{
    WindowWithSteps window;
    QVariantList steps;
    for (const QString& name : registeredActionPanelNames())
        steps.append(stepEntry(name));
    CompositeRenameAction& list = window.controller().compositeAction();
    window.controller().setFlatParameterList(stepList(steps));
    ASSERT_TRUE(window.settle());
    QStringList found;
    int switches = 0;
    for (const QSize& size : {kSmallSize, kFirstStartSize}) {
        showSmall(window, size);
        ASSERT_TRUE(window.controller().isSidebarShown());
        for (int index = 0; index < list.count(); ++index) {
            const QString name = u"%1 at %2 x %3"_s.arg(list.actionAtIndex(index)->actionName())
                                     .arg(size.width())
                                     .arg(size.height());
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
                        found +=
                            u"%1: a click on \"%2\" did not pick it"_s.arg(name, control->label(segment));
                    check(u"after a click on \"%1\""_s.arg(control->label(segment)));
                }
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

// The pixels of an area that stand out from its ground, cropped to where they are.
QImage inkOf(const QImage& image, const QRect& area)
{
    const QColor ground = groundColor(image, area);
    QRect box;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (contrastRatio(image.pixelColor(x, y), ground) > 1.8)
                box |= QRect(x, y, 1, 1);
    QImage ink(box.size().expandedTo(QSize(1, 1)), QImage::Format_Grayscale8);
    ink.fill(0);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (contrastRatio(image.pixelColor(x, y), ground) > 1.8)
                ink.setPixel(x - box.left(), y - box.top(), qRgb(255, 255, 255));
    return ink;
}

// How many pixels two inks, laid over each other at their top left, do not share.
int difference(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < std::max(a.height(), b.height()); ++y)
        for (int x = 0; x < std::max(a.width(), b.width()); ++x) {
            const bool inA = a.valid(x, y) && qGray(a.pixel(x, y)) > 0;
            const bool inB = b.valid(x, y) && qGray(b.pixel(x, y)) > 0;
            differing += inA != inB ? 1 : 0;
        }
    return differing;
}

// Lays the text out on one line of the width, in the paragraph direction given.
void layOutLine(QTextLayout& layout, Qt::LayoutDirection direction, qreal width)
{
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    layout.endLayout();
}

// The ink of the text on one line, in the font and with the paragraph direction given.
QImage inkOfText(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    QImage image(900, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QTextLayout layout(text, font, &image);
    layOutLine(layout, direction, 880);
    layout.draw(&painter, QPointF(10, 5));
    painter.end();
    return inkOf(image, image.rect());
}

// Left to right, the characters of `name` in the order in which they are drawn where `shown` holds it,
// laid out as labels and cells lay text out (in the direction of its first strong letter unless told).
QList<qsizetype> drawnOrder(const QString& shown, const QString& name,
                            Qt::LayoutDirection direction = Qt::LayoutDirectionAuto)
{
    const qsizetype at = shown.indexOf(name);
    if (at < 0)
        return {};
    QTextLayout layout(shown, QFont(u"DejaVu Sans"_s));
    layOutLine(layout, direction, 100000);
    const QTextLine line = layout.lineAt(0);
    QList<std::pair<qreal, qsizetype>> places;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QList<QGlyphRun> runs = line.glyphRuns(int(at + i), 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty())
            return {};
        places.append({runs.first().positions().first().x(), i});
    }
    std::sort(places.begin(), places.end());
    QList<qsizetype> order;
    for (const auto& place : places)
        order.append(place.second);
    return order;
}

// A right-to-left name reads in one order wherever the window shows it, the order a terminal prints it
// in: the table's current and new names (as drawn), the question before a rename, and a preset of that
// name in the side bar and the Presets menu.
TEST(WindowAtSmallSize, RightToLeftNamesReadInOneOrderEverywhere)
{
    const QString name = u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd.txt"_s;
    WindowWithSteps window;
    ASSERT_NE(window.open(u"hebrew"_s, {name}, stepList({stepEntry(u"Make lowercase"_s)})), nullptr);
    layOut();
    const QList<qsizetype> terminal = drawnOrder(name, name, Qt::LeftToRight);
    ASSERT_NE(terminal, drawnOrder(name, name, Qt::RightToLeft));

    // The table's two name columns, as drawn.
    PreviewTableView& table = *window.window().previewTableView;
    const QImage drawn = table.viewport()->grab().toImage();
    for (const int column :
         {int(PreviewTableArrayController::NameColumn), int(PreviewTableArrayController::FinalNameColumn)}) {
        SCOPED_TRACE(column);
        // Inside the lines between the columns.
        const QImage cell =
            inkOf(drawn, table.visualRect(table.model()->index(0, column)).adjusted(1, 1, -3, -1));
        int leftToRight = INT_MAX;
        int rightToLeft = INT_MAX;
        for (const bool bold : {false, true}) {
            QFont font = table.font();
            font.setBold(bold);
            leftToRight = std::min(leftToRight, difference(cell, inkOfText(name, font, Qt::LeftToRight)));
            rightToLeft = std::min(rightToLeft, difference(cell, inkOfText(name, font, Qt::RightToLeft)));
        }
        EXPECT_LT(leftToRight * 3, rightToLeft) << leftToRight << " against " << rightToLeft;
    }

    // The question before the rename.
    window.prompter.alerts.clear();
    (void)window.controller().confirmRename(
        QVariantMap{{u"oldName"_s, name},
                    {u"newName"_s, QString(u"x_"_s + name)},
                    {u"path"_s, window.folder()},
                    {u"fullPath"_s, QString(window.folder() + u'/' + name)}});
    ASSERT_FALSE(window.prompter.alerts.isEmpty());
    EXPECT_EQ(drawnOrder(window.prompter.alerts.last().messageText, name), terminal)
        << window.prompter.alerts.last().messageText.toStdString();

    // A preset of that name, in the side bar and the Presets menu, before and after a restart.
    PresetsManager& presets = window.controller().presetsManager();
    const QString preset = u"\u05ea\u05de\u05d5\u05e0\u05d5\u05ea Paris"_s;
    ASSERT_TRUE(PresetsManager::writePresetFile(presets.pathForPresetNamed(preset),
                                                stepList({stepEntry(u"Make lowercase"_s)})));
    presets.loadPresets();
    window.controller().reloadPresetsTable();
    const QList<qsizetype> presetOrder = drawnOrder(preset, preset, Qt::LeftToRight);
    PresetsTableViewController& sideBar = *window.controller().presetsTableController();
    sideBar.reload();
    ASSERT_EQ(sideBar.tableView()->model()->rowCount(), 1);
    EXPECT_EQ(drawnOrder(sideBar.tableView()->model()->index(0, 0).data().toString(), preset), presetOrder);
    ASSERT_NE(sideBar.cellView(0), nullptr);
    EXPECT_EQ(drawnOrder(sideBar.cellView(0)->nameLabel()->stringValue(), preset), presetOrder);
    MainWindow& w = window.window();
    Q_EMIT w.presetsMenu->aboutToShow();
    bool inMenu = false;
    for (QAction* item : w.presetsMenu->actions()) {
        if (item->text().contains(preset)) {
            inMenu = true;
            EXPECT_EQ(drawnOrder(item->text(), preset), presetOrder);
        }
    }
    EXPECT_TRUE(inMenu);
}

// A field whose text goes into names shows each space it holds: a separator of one space does not look
// empty, and two spaces look like two.
TEST(WindowAtSmallSize, FieldsShowTheSpacesTheyHold)
{
    WindowWithSteps window;
    QWidget* panel = window.open(u"dated"_s, {u"a.txt"_s}, stepList({stepEntry(u"Rename to date"_s)}));
    ASSERT_NE(panel, nullptr);
    showSmall(window);
    // The Custom pane's separators.
    auto* panes = panel->findChild<SegmentedControlBrick*>();
    ASSERT_NE(panes, nullptr);
    QTest::mouseClick(panes, Qt::LeftButton, {}, panes->segmentRect(1).center());
    layOut();
    SmartTextField* separator = nullptr;
    for (auto* field : panel->findChildren<SmartTextField*>())
        if (field->isVisible() && !separator)
            separator = field;
    ASSERT_NE(separator, nullptr);
    separator->clearFocus();
    const auto drawn = [&](const QString& text) {
        separator->setText(text);
        return separator->grab().toImage();
    };
    const QImage empty = drawn(QString());
    const QImage oneSpace = drawn(u" "_s);
    const QImage twoSpaces = drawn(u"  "_s);
    EXPECT_TRUE(oneSpace != empty) << "one space looks like none";
    EXPECT_TRUE(twoSpaces != oneSpace) << "two spaces look like one";
    // The marks read against the field's ground.
    const QRect inside = separator->rect().adjusted(2, 2, -2, -2);
    EXPECT_GE(strongestContrast(oneSpace, inside, groundColor(oneSpace, inside)), 1.8);
}

} // namespace
} // namespace corvantis::test
