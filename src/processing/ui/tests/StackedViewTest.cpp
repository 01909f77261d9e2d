/*
 * Tests StackedView, which takes a step's parameter view and adds shared views from
 * StackedViewSources according to the step's layout hints. The shared views are a tag library
 * centre view and one of three fragment controls, or else a scrolling layout with no fragment
 * control. HintedStep lets each case set those hints directly. The fixture owns the source labels
 * and the host and hands the sources to the host in SetUp. A last test covers how the
 * separator-aware menu delegate turns placeholder items into separators and hides steps.
 */
#include "actions/classic/AddToBeginningAction.h"
#include "actions/ui/ParameterPanel.h"
#include "processing/ui/StackedView.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// A step whose layout hints the test sets.
struct Hints {
    bool tagLibrary = false;
    bool mp3TagLibrary = false;
    // A step supports fragment selection unless a case says otherwise; every other hint starts
    // off.
    bool fragmentSupported = true;
    bool customFragment = false;
    bool longList = false;
    bool miniButtons = false;
};

// Each hint method returns its field in `hints`, so a test case picks the layout through Hints
// alone.
class HintedStep : public AddToBeginningAction {
public:
    Hints hints;
    bool usesTagLibrary() override { return hints.tagLibrary; }
    bool usesMP3TagLibrary() override { return hints.mp3TagLibrary; }
    bool isFragmentSelectionSupported() override { return hints.fragmentSupported; }
    bool hasCustomFragmentSelectionControl() override { return hints.customFragment; }
    bool hasLongParameterList() override { return hints.longList; }
    bool usesMiniButtons() override { return hints.miniButtons; }
};

class StackedViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        // The host borrows these labels; the fixture keeps owning them.
        sources.tagLibraryView = &tagLibrary;
        sources.mp3TagLibraryView = &mp3TagLibrary;
        sources.fragmentSelectionView = &fragment;
        sources.condensedFragmentSelectionView = &condensed;
        sources.condensedMiniFragmentSelectionView = &condensedMini;
        host.setSources(sources);
    }

    std::unique_ptr<HintedStep> makeStep(const Hints& hints)
    {
        auto step = createAction<HintedStep>();
        step->hints = hints;
        // The step holds its parameter view through a ParameterPanel; the QLabel inside is named
        // so it can be found.
        auto* view = new QLabel(u"parameters"_s);
        view->setObjectName(u"parameters"_s);
        step->setParameterView(std::make_unique<ParameterPanel>(view));
        return step;
    }

    // The host's direct children that are shown, top to bottom.
    [[nodiscard]] bool shows(QWidget& view) const { return view.parentWidget() && host.isAncestorOf(&view); }

public:
    // Declared before the host: the host gives its guests back before they go.
    QLabel tagLibrary{u"tags"_s};
    QLabel mp3TagLibrary{u"music tags"_s};
    QLabel fragment{u"fragment"_s};
    QLabel condensed{u"condensed"_s};
    QLabel condensedMini{u"mini"_s};
    StackedViewSources sources;
    // Declared last, so it is destroyed first, while the labels it borrows still exist.
    StackedView host;
};

TEST_F(StackedViewTest, TheStepsHintsPickTheLayoutAndTheViews)
{
    struct Case {
        const char* name;
        Hints hints;
        // Pointers to members let the constant case table name the fixture's labels.
        QLabel StackedViewTest::*center;   // null: no centre view shown
        QLabel StackedViewTest::*fragment; // null: scrolling layout
    };
    // When fragment selection is off or the step has its own control, even a tag library step gets
    // no centre view and falls back to scrolling.
    const Case cases[] = {
        {"plain", {}, nullptr, &StackedViewTest::fragment},
        {"tag library", {.tagLibrary = true}, &StackedViewTest::tagLibrary, &StackedViewTest::fragment},
        {"music tags", {.mp3TagLibrary = true}, &StackedViewTest::mp3TagLibrary, &StackedViewTest::fragment},
        {"no fragment selection", {.tagLibrary = true, .fragmentSupported = false}, nullptr, nullptr},
        {"own fragment control", {.tagLibrary = true, .customFragment = true}, nullptr, nullptr},
        {"long list", {.longList = true}, nullptr, &StackedViewTest::condensed},
        {"long list, mini buttons",
         {.longList = true, .miniButtons = true},
         nullptr,
         &StackedViewTest::condensedMini},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = makeStep(c.hints);
        host.activateWithActionFrontEnd(*step);
        QWidget* parameters = parameterWidgetOf(*step);
        ASSERT_TRUE(shows(*parameters));
        for (QLabel* library : {&tagLibrary, &mp3TagLibrary})
            EXPECT_EQ(shows(*library), c.center && library == &(this->*c.center));
        for (QLabel* control : {&fragment, &condensed, &condensedMini})
            EXPECT_EQ(shows(*control), c.fragment && control == &(this->*c.fragment));
        // In the scrolling layout, the parameters sit in a scroll area whose content is a flipped
        // FlippedWall and which never scrolls sideways.
        if (!c.fragment) {
            QScrollArea* scroll = host.scrollView();
            ASSERT_TRUE(scroll);
            EXPECT_TRUE(scroll->isAncestorOf(parameters));
            EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            EXPECT_TRUE(qobject_cast<FlippedWall*>(scroll->widget()));
            EXPECT_TRUE(static_cast<FlippedWall*>(scroll->widget())->isFlipped());
        } else {
            EXPECT_FALSE(host.scrollView());
            EXPECT_TRUE(host.parameterView()->isAncestorOf(parameters));
            EXPECT_TRUE(host.fragmentView()->isAncestorOf(&(this->*c.fragment)));
        }
        // The next activation takes the views out again; the step keeps its own view.
        host.removeAllViews();
        // The parameter widget is detached but not deleted, since the step still owns it.
        EXPECT_FALSE(parameters->parentWidget());
    }
}

TEST_F(StackedViewTest, ThreePartLayoutGivesTheCentreTheRoomBetweenParametersAndFragmentControl)
{
    host.show();
    auto step = makeStep({.tagLibrary = true});
    host.activateWithActionFrontEnd(*step);
    // Activating the layout places the views now, so their geometry can be read.
    host.layout()->activate();
    QWidget* parameters = host.parameterView();
    QWidget* center = host.centerView();
    QWidget* bottom = host.fragmentView();
    ASSERT_TRUE(parameters && center && bottom);
    EXPECT_EQ(parameters->geometry().top(), 0);
    EXPECT_EQ(center->geometry().top(), parameters->geometry().bottom() + 1);
    EXPECT_EQ(bottom->geometry().top(), center->geometry().bottom() + 1);
    // The three parts stack with no gaps from y = 0 down to 300 − 1 = 299.
    EXPECT_EQ(bottom->geometry().bottom(), host.height() - 1);
    // Two points stay free on the right.
    EXPECT_EQ(center->geometry().right(), host.width() - 1 - 2);
}

TEST_F(StackedViewTest, ReconfiguringMovesTheViewsIntoNewContainersAndKeepsThemAlive)
{
    QLabel parameters(u"parameters"_s);
    QLabel control(u"control"_s);
    // The arguments are the parameter view, the centre view, the fragment control and the control
    // view.
    host.configureWithViews(&parameters, nullptr, &fragment, nullptr);
    // QPointer turns null when the container is deleted.
    const QPointer<QWidget> oldContainer = host.parameterView();
    ASSERT_TRUE(oldContainer);
    EXPECT_EQ(oldContainer->objectName(), u"stackview->containerForParameterViewReturnedFromAction"_s);
    EXPECT_EQ(host.fragmentView()->objectName(), u"stackview->containerForFragmentViewSelectedByStackView"_s);

    host.configureWithViews(&parameters, nullptr, &fragment, &control);
    // Reconfiguring deletes the old container but not the labels the test owns.
    EXPECT_TRUE(oldContainer.isNull());
    ASSERT_TRUE(host.controlView());
    EXPECT_TRUE(host.controlView()->isAncestorOf(&control));
    EXPECT_TRUE(host.parameterView()->isAncestorOf(&parameters));
    EXPECT_TRUE(host.parameterView()->objectName().isEmpty());
    // Three direct containers: parameters, fragment and control.
    EXPECT_EQ(host.findChildren<Wall*>(Qt::FindDirectChildrenOnly).size(), 3);

    // The scrolling layout leaves the stored containers as they were; no view leaves the host empty.
    QWidget* stored = host.parameterView();
    // With no fragment control, the layout scrolls: the stored containers stay, and the centre and
    // control views are not shown.
    host.configureWithViews(&parameters, &tagLibrary, nullptr, &control);
    EXPECT_EQ(host.parameterView(), stored);
    EXPECT_FALSE(shows(tagLibrary));
    EXPECT_FALSE(shows(control));
    host.configureWithViews(nullptr, nullptr, &fragment, nullptr);
    // Without a parameter view nothing is placed, and the label from before is handed back with no
    // parent.
    EXPECT_TRUE(host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_FALSE(parameters.parentWidget());
}

TEST(ActionPopUpMenuTest, PlaceholdersBecomeSeparatorsAndTheStepsThatSteerARunAreHidden)
{
    QMenu menu;
    const QString token = u"<doNotTranslateSeparatorToken>"_s;
    for (const QString& title :
         {u"Add to front"_s, token, token, u"Filter"_s, u"Advanced Options"_s, u"Add to end"_s})
        menu.addAction(title);
    // The last item starts disabled; after showing, it must be enabled and visible.
    menu.actions().last()->setEnabled(false);
    ActionPopUpMenuSeparatorAwareMenuDelegate delegate;
    delegate.attachTo(&menu);

    // The second pass checks that showing the menu again gives the same six items, with nothing
    // added.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Q_EMIT menu.aboutToShow();
        const QList<QAction*> items = menu.actions();
        ASSERT_EQ(items.size(), 6);
        EXPECT_EQ(items[0]->text(), u"Add to front"_s);
        // Each placeholder becomes a separator in place, so the count stays six.
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_TRUE(items[2]->isSeparator());
        // "Filter" and "Advanced Options" are hidden.
        EXPECT_FALSE(items[3]->isVisible());
        EXPECT_FALSE(items[4]->isVisible());
        EXPECT_TRUE(items[5]->isVisible());
        EXPECT_TRUE(items[5]->isEnabled());
    }
}

} // namespace
} // namespace corvantis
