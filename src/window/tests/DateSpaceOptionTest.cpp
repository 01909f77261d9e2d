// The space check box of "Add date to front" and "Add date to end" shows on the Simple pane alone, the
// only pane whose names it changes, also in a panel built while another pane is chosen: at start-up
// and for a step added after one on that pane.
#include "dates/DateOptions.h"
#include "toolkit/SegmentedControl.h"
#include "window/tests/WindowWithSteps.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

QCheckBox* spaceBox(QWidget* panel, const QString& title)
{
    for (auto* box : panel->findChildren<QCheckBox*>())
        if (box->text() == title)
            return box;
    return nullptr;
}

void choosePane(QWidget* panel, DatePanelMainSelectionEnum pane)
{
    auto* panes = panel->findChild<SegmentedControlBrick*>(u"panes"_s);
    ASSERT_NE(panes, nullptr);
    for (int segment = 0; segment < panes->segmentCount(); ++segment)
        if (panes->tag(segment) == qint64(int(pane)))
            QTest::mouseClick(panes, Qt::LeftButton, {}, panes->segmentRect(segment).center());
    ASSERT_EQ(panes->tag(panes->indexOfSelectedItem()), qint64(int(pane)));
}

TEST(DateSpaceOption, ShowsOnTheSimplePaneAloneHoweverThePanelWasBuilt)
{
    using P = DatePanelMainSelectionEnum;
    struct Case {
        QString step;
        QString title;
        QString key;
        P pane;
    };
    const std::vector<Case> cases{
        {u"Add date to front"_s, u"Add trailing space after the date"_s, u"trailingSpace"_s, P::advanced},
        {u"Add date to end"_s, u"Add a leading space in front of the date"_s, u"leadingSpace"_s,
         P::nightMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.toStdString());
        WindowWithSteps window;
        const QVariantMap parameters{{u"panelOption"_s, qint64(int(c.pane))}, {c.key, qint64(1)}};
        QWidget* panel = window.open(u"space"_s, {u"name.txt"_s}, stepList({stepEntry(c.step, parameters)}));
        ASSERT_NE(panel, nullptr);
        QCheckBox* box = spaceBox(panel, c.title);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isVisible()) << "built on the other pane";

        // The step added after it is built on the same pane.
        QTest::mouseClick(window.window().addStepButton, Qt::LeftButton);
        ASSERT_EQ(window.controller().compositeAction().count(), 2);
        QWidget* added = nullptr;
        ASSERT_TRUE(serveUntil([&] {
            added = parameterWidgetOf(window.selectedStep());
            return added && added != panel && added->isVisible();
        }));
        ASSERT_EQ(window.selectedStep().parameterList().value(u"panelOption"_s).toLongLong(),
                  qint64(int(c.pane)));
        QCheckBox* addedBox = spaceBox(added, c.title);
        ASSERT_NE(addedBox, nullptr);
        EXPECT_FALSE(addedBox->isVisible()) << "added on the other pane";

        // The Simple pane shows it, and only there does it change the name.
        choosePane(added, P::simple);
        EXPECT_TRUE(addedBox->isVisible());
        choosePane(added, c.pane);
        EXPECT_FALSE(addedBox->isVisible());
    }
}

} // namespace
} // namespace corvantis::test
