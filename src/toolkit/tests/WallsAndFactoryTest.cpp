/*
 * Tests walls and the bricks factory. Covers the sizes the factory passes to bricks, background
 * and border drawing with and without flipping, splitting a wall by proportion or by constant,
 * end-of-life callbacks and their debug lines, embedding a view, the insets and sizes a nested
 * wall takes from the walls around it, and placement relative to the previously placed view. Frame
 * checks first lay out the subtree, so the numbers are those of solved constraints.
 */
#include "toolkit/BricksFactory.h"
#include "toolkit/BrickType.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/Walls.h"

#include "core/DebugLog.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Renders onto white, so any pixel the widget leaves unpainted reads white.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A brick that records the sizes it was given.
class SizedBrick : public QCheckBox, public BrickType {
public:
    QStringList sizes;
    // Records each size call; a brick placed with the default size gets neither.
    BrickType& small() override
    {
        sizes << u"small"_s;
        return *this;
    }
    BrickType& mini() override
    {
        sizes << u"mini"_s;
        return *this;
    }
};

} // namespace

TEST(BricksFactory, GivesBricksTheSmallAndTheMiniSize)
{
    Wall wall;
    auto* regular = new SizedBrick();
    wall.factory()->place(regular);
    wall.factory()->brickSize = BrickSize::mini;
    auto* mini = new SizedBrick();
    wall.factory()->place(mini);
    wall.factory()->brickSize = BrickSize::small;
    auto* small = new SizedBrick();
    wall.factory()->place(small);
    EXPECT_TRUE(regular->sizes.isEmpty());
    EXPECT_EQ(mini->sizes, QStringList{u"mini"_s});
    EXPECT_EQ(small->sizes, QStringList{u"small"_s});
}

TEST(Wall, DrawsBackgroundAndBordersWithTopAtTheLargestY)
{
    Wall wall;
    wall.resize(20, 10);
    EXPECT_EQ(render(wall).pixelColor(5, 5), QColor(Qt::white)); // a new wall draws nothing

    wall.setBackgroundColor(QColor(Qt::blue));
    wall.setBorderColor(Qt::red);
    wall.drawTopBorder = true;
    QImage image = render(wall);
    // Without flipping, the top border is drawn on row 0 of the 10-pixel-high wall.
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 9), QColor(Qt::blue));
    wall.setInheritsFlipped(true);
    image = render(wall);
    // Once flipped, the top border moves to the largest row, y = 9.
    EXPECT_EQ(image.pixelColor(5, 9), QColor(Qt::red));

    wall.drawRightBorder = true;
    wall.drawBottomBorder = true;
    const std::vector<QRectF> strips = wall.borderStrips();
    ASSERT_EQ(strips.size(), 3u);
    // The first strip is the one-pixel column at x = 19, running from y 1 for 8 pixels, clear of
    // the one-pixel top and bottom rows.
    EXPECT_EQ(strips[0], QRectF(19, 1, 1, 8));

    QRectF received;
    wall.backgroundDrawingFunc = [&](QPainter&, const QRectF& bounds) { received = bounds; };
    image = render(wall);
    EXPECT_EQ(received, QRectF(0, 0, 20, 10));
    // The callback draws nothing, so the blue background no longer appears.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)); // the callback replaces the colour
}

TEST(Wall, SplitsProportionallyAndByConstant)
{
    Wall wall;
    wall.resize(300, 200);
    // A proportion of 0.25 of the height 200 gives the upper part 50 and the lower 150.
    const auto [upper, lower] = wall.split(SplittingSize::proportional, SplitDirection::top, 0.25);
    layoutSubtreeIfNeeded(&wall);
    EXPECT_EQ(upper->geometry(), QRect(0, 0, 300, 50));
    EXPECT_EQ(lower->geometry(), QRect(0, 50, 300, 150));

    // A constant of 80 taken from the right of the 300-wide lower part leaves 220 for the rest;
    // the frames are relative to lower.
    const auto [rest, piece] = lower->split(SplittingSize::constant, SplitDirection::right, 80);
    layoutSubtreeIfNeeded(&wall);
    EXPECT_EQ(piece->geometry(), QRect(220, 0, 80, 150));
    EXPECT_EQ(rest->geometry(), QRect(0, 0, 220, 150));
}

TEST(Wall, EndOfLifeBagRunsItsCallbacksWithADebugLine)
{
    test::LogCapture log;
    // The logging flag is global, so it is turned on only around the code under test and turned
    // off before the checks.
    debuglog::g_loggingEnabled = true;
    QStringList calls;
    {
        Wall wall;
        wall.endOfLifeBag().add([&] { calls << u"first"_s; });
        wall.endOfLifeBag().add([&] { calls << u"second"_s; });
    }
    debuglog::g_loggingEnabled = false;
    // Callbacks run in the order they were added, when the wall goes out of scope.
    EXPECT_EQ(calls, QStringList({u"first"_s, u"second"_s}));
    EXPECT_TRUE(log.contains(u"disposing of end of life bag"_s));
}

TEST(Wall, EmbedsAViewAndMakesSubWalls)
{
    test::LogCapture log;
    debuglog::g_loggingEnabled = true;
    Wall wall;
    wall.resize(300, 120);
    auto* content = new QWidget();
    new QWidget(content);
    new QWidget(content);
    wall.embed(content);
    debuglog::g_loggingEnabled = false;
    // The debug line reports the two children of the embedded view.
    EXPECT_TRUE(log.contains(u"new view subview count: 2"_s));

    Wall* sub = wall.makeSubWall();
    addLayoutConstraints(sub, [](LayoutConstraintMaker& m) { m.widthEqual(100); });
    layoutSubtreeIfNeeded(&wall);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 300, 120));
    EXPECT_EQ(sub->geometry(), QRect(100, 0, 100, 120));
}

TEST(BricksFactory, ResolvesInsetsAndSizesThroughEnclosingWalls)
{
    Wall outer;
    // Defaults of a wall with no enclosing wall.
    EXPECT_EQ(outer.factory()->resolvedHorizontalInset(), 8);
    EXPECT_EQ(outer.factory()->resolvedBrickSize(), BrickSize::standard);
    outer.factory()->brickSize = BrickSize::small;
    outer.factory()->verticalInset = 4;

    // A tab wall and its page between the inner and the outer wall are passed through.
    TabWall* tabs = outer.factory()->tabWall();
    Wall* page = tabs->addContentWall();
    Wall* inner = page->factory()->subWall(QSizeF(120, 30));
    EXPECT_EQ(inner->factory()->resolvedBrickSize(), BrickSize::small);
    // The bottom inset is the vertical inset 4, negated for the bottom edge; leading keeps the
    // default 8 and centerY gets 0.
    EXPECT_EQ(inner->factory()->inset(LayoutAttribute::Bottom), -4);
    EXPECT_EQ(inner->factory()->inset(LayoutAttribute::Leading), 8);
    EXPECT_EQ(inner->factory()->inset(LayoutAttribute::CenterY), 0);

    auto* box = new QCheckBox(u"Small"_s);
    inner->factory()->place(box);
    EXPECT_EQ(controlSize(box), ControlSize::small);
    // A small brick is expected to get an 11-pixel font.
    EXPECT_EQ(box->font().pixelSize(), 11);
    EXPECT_EQ(BricksFactory::current(), inner->factory());

    const LayoutConstraintList sizes = constraintsHeldBy(page);
    ASSERT_EQ(sizes.size(), 2u); // the size of the sub-wall goes to the wall it was placed in
    EXPECT_EQ(sizes[0]->constant(), 120);
    EXPECT_EQ(sizes[1]->constant(), 30);
    EXPECT_EQ(tabs->identifier(page), 0);
    // Identifiers count from 0 in the order content walls are added.
    EXPECT_EQ(tabs->identifier(tabs->addContentWall()), 1);
}

TEST(BricksFactory, PlacesAfterThePreviousViewWithItsSpacing)
{
    using D = SmartLayoutDirectionsType;
    Wall wall;
    wall.resize(400, 100);
    auto* first = new Wall();
    auto* second = new Wall();
    wall.factory()->place(first, [](LayoutConstraintMaker& m) {
        m.superview().smartAlign(D::top).smartAlign(D::left);
        m.widthEqual(100);
        m.heightEqual(20);
    });
    // Right after the first placement there is no previous view yet.
    EXPECT_EQ(wall.factory()->previous(), nullptr);
    wall.factory()->place(second, [](LayoutConstraintMaker& m) {
        m.previous().align(LayoutAttribute::Left, LayoutAttribute::Right).smartAlign(D::centerY);
        m.superview().smartAlign(D::right);
        m.heightEqual(10);
    });
    EXPECT_EQ(wall.factory()->previous(), first);
    layoutSubtreeIfNeeded(&wall);
    EXPECT_EQ(first->geometry(), QRect(8, 8, 100, 20));
    // Left is 8 + 100 + 8 = 116, top centres the 10-high wall on the 20-high one starting at 8 (8
    // + 5 = 13), and the width runs to 8 before the right edge.
    EXPECT_EQ(second->geometry(), QRect(116, 13, 400 - 8 - 116, 10));
}

} // namespace corvantis
