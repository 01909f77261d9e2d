/*
 * Tests for laying out Qt widgets by constraints. Each test builds a widget tree and attaches
 * constraints to a root with addConstraints or addSubview. It then sizes the root and runs
 * layoutSubtreeIfNeeded or the posted LayoutRequest events before comparing geometry. The helpers
 * pin and fixed build equality constraints at a chosen priority, tied either to another view's
 * attribute or to a constant. The cases cover insets and yielding priorities, baseline alignment,
 * nested roots and fitting size, hidden views, logged conflicts and foreign views, a root inside a
 * Qt layout, and a table whose rows are roots of their own.
 */
#include "toolkit/ConstraintLayout.h"

#include "support/LogCapture.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using A = LayoutAttribute;
using R = LayoutRelation;

// Builds "a.attribute == 1 × b.other + constant" at the given priority; 1000 is the highest
// priority these tests use, and a lower one such as 250 lets the constraint yield when it clashes
// with another.
LayoutConstraintPtr pin(QWidget* a, A attribute, QWidget* b, A other, double constant, float priority = 1000)
{
    auto constraint = LayoutConstraint::make(a, attribute, R::Equal, b, other, 1, constant);
    constraint->setPriority(priority);
    return constraint;
}

// With no second view and NotAnAttribute, only the constant is left, so fixed(box, Height, 40)
// asks for a height of exactly 40.
LayoutConstraintPtr fixed(QWidget* a, A attribute, double value, float priority = 1000)
{
    auto constraint = LayoutConstraint::make(a, attribute, R::Equal, nullptr, A::NotAnAttribute, 1, value);
    constraint->setPriority(priority);
    return constraint;
}

} // namespace

TEST(ConstraintLayout, InsetsSpacingAndPriorities)
{
    QWidget root;
    auto* box = new QWidget(&root);
    auto* below = new QLineEdit(&root);
    auto* field = new QLineEdit(&root);
    // The box is inset 8 from the top, left and right and is 40 high; below sits 8 under it,
    // shares its sides and ends 8 above the root's bottom; field starts at (120, 6) and would like
    // to be 373 wide at priority 250, but its right edge may come no closer than 8 to the root's
    // right.
    addConstraints(&root,
                   {pin(box, A::Top, &root, A::Top, 8), pin(box, A::Left, &root, A::Left, 8),
                    pin(box, A::Right, &root, A::Right, -8), fixed(box, A::Height, 40),
                    pin(below, A::Top, box, A::Bottom, 8), pin(below, A::Left, box, A::Left, 0),
                    pin(below, A::Right, box, A::Right, 0), pin(below, A::Bottom, &root, A::Bottom, -8),
                    pin(field, A::Top, &root, A::Top, 6), pin(field, A::Left, &root, A::Left, 120),
                    fixed(field, A::Width, 373, 250),
                    LayoutConstraint::make(field, A::Right, R::LessThanOrEqual, &root, A::Right, 1, -8)});
    root.resize(300, 100);
    layoutSubtreeIfNeeded(&root);
    // At width 300: box width 300 − 8 − 8 = 284; below starts at 8 + 40 + 8 = 56 and is 100 − 56 −
    // 8 = 36 high.
    EXPECT_EQ(box->geometry(), QRect(8, 8, 284, 40));
    EXPECT_EQ(below->geometry(), QRect(8, 56, 284, 36));
    // The preferred 373 loses to the container.
    EXPECT_EQ(field->geometry().width(), 300 - 8 - 120);

    // At width 700 the cap is 700 − 8 − 120 = 572, above 373, so the preferred width holds and the
    // box widens to 700 − 16 = 684.
    root.resize(700, 100);
    layoutSubtreeIfNeeded(&root);
    EXPECT_EQ(field->geometry().width(), 373);
    EXPECT_EQ(box->geometry(), QRect(8, 8, 684, 40));
}

TEST(ConstraintLayout, FirstBaselinesOfALabelAndAFieldLineUp)
{
    QWidget root;
    auto* label = new QLabel(u"Name:"_s, &root);
    auto* field = new QLineEdit(&root);
    QFont big = field->font();
    big.setPixelSize(22);
    field->setFont(big);
    // The label's left and the field's top are pinned; the label's vertical place comes only from
    // the baseline constraint.
    addConstraints(&root, {pin(field, A::Top, &root, A::Top, 8), pin(field, A::Left, label, A::Right, 8),
                           pin(label, A::Left, &root, A::Left, 8),
                           pin(label, A::FirstBaseline, field, A::FirstBaseline, 0)});
    root.resize(400, 100);
    layoutSubtreeIfNeeded(&root);
    // firstBaselineOffsetFromTop gives the baseline inside the widget, so adding each widget's top
    // compares both baselines in the root's coordinates; the 1.0 tolerance allows for pixel
    // rounding.
    const double labelBaseline = label->geometry().top() + firstBaselineOffsetFromTop(label);
    const double fieldBaseline = field->geometry().top() + firstBaselineOffsetFromTop(field);
    EXPECT_NEAR(labelBaseline, fieldBaseline, 1.0);
    // The field's 22 px font puts its baseline lower inside the widget, so the label must sit
    // lower than the field for the baselines to meet.
    EXPECT_GT(label->geometry().top(), field->geometry().top());
    // QRect::right() is left + width − 1, so the + 1 gives the label's true right edge before the
    // 8 gap.
    EXPECT_EQ(field->geometry().left(), label->geometry().right() + 1 + 8);
}

TEST(ConstraintLayout, NestedViewsShareTheRootSolverAndFittingSize)
{
    QWidget root;
    auto* inner = new QWidget(&root);
    auto* label = new QLabel(u"Inside"_s, inner);
    // The inner view holds its own constraints; its size comes from its content.
    addConstraints(inner,
                   {pin(label, A::Left, inner, A::Left, 8), pin(label, A::Right, inner, A::Right, -8),
                    pin(label, A::Top, inner, A::Top, 8), pin(label, A::Bottom, inner, A::Bottom, -8)});
    // The inner view's right and bottom are only capped by the root, so nothing stretches it past
    // its content.
    addConstraints(&root,
                   {pin(inner, A::Left, &root, A::Left, 8), pin(inner, A::Top, &root, A::Top, 8),
                    LayoutConstraint::make(inner, A::Right, R::LessThanOrEqual, &root, A::Right, 1, -8),
                    LayoutConstraint::make(inner, A::Bottom, R::LessThanOrEqual, &root, A::Bottom, 1, -8)});
    const QSize hint = label->sizeHint();
    // Fitting size: the label's hint plus 8 + 8 inside the inner view plus 8 + 8 inside the root,
    // 32 in each direction.
    EXPECT_EQ(root.sizeHint(), QSize(hint.width() + 32, hint.height() + 32));
    // The extra 50 each way goes unused, because the "less than or equal" caps let the inner view
    // keep its fitting size, 16 larger than the label.
    root.resize(root.sizeHint() + QSize(50, 50));
    layoutSubtreeIfNeeded(&root);
    EXPECT_EQ(inner->geometry(), QRect(8, 8, hint.width() + 16, hint.height() + 16));
    EXPECT_EQ(label->geometry(), QRect(8, 8, hint.width(), hint.height()));
}

// A view that nothing ties to the root's right or bottom edge still counts: the root's least and
// fitting sizes reach past it, while a hidden view takes no room.
TEST(ConstraintLayout, TheRootIsAsLargeAsTheViewsItShowsEvenWhenNothingTiesThemToItsEdges)
{
    QWidget root;
    auto* field = new QLineEdit(&root);
    auto* help = new QWidget(&root);
    auto* hidden = new QWidget(&root);
    addConstraints(&root, {pin(field, A::Top, &root, A::Top, 6), pin(field, A::Left, &root, A::Left, 120),
                           fixed(field, A::Width, 373), pin(help, A::Left, field, A::Right, 8),
                           pin(help, A::Top, &root, A::Top, 8), fixed(help, A::Width, 20), fixed(help, A::Height, 90),
                           pin(hidden, A::Left, help, A::Right, 8), pin(hidden, A::Top, &root, A::Top, 0),
                           fixed(hidden, A::Width, 300), fixed(hidden, A::Height, 400)});
    hidden->hide();
    // With the hidden view out, width is 120 + 373 + 8 + 20 = 521 and height is the help view's
    // bottom, 8 + 90 = 98.
    EXPECT_EQ(root.minimumSizeHint(), QSize(120 + 373 + 8 + 20, 98));
    EXPECT_EQ(root.sizeHint(), QSize(120 + 373 + 8 + 20, 98));
    hidden->show();
    // Shown again, the 300 × 400 view at top 0 adds 8 + 300 to the width (829) and sets the height
    // to 400.
    EXPECT_EQ(root.minimumSizeHint(), QSize(120 + 373 + 8 + 20 + 8 + 300, 400));
}

TEST(ConstraintLayout, ConflictsAndForeignViewsAreLoggedAndLeftOut)
{
    test::LogCapture log;
    QWidget root;
    QWidget elsewhere;
    auto* box = new QWidget(&root);
    // The two widths of 50 and 80 at the same priority cannot both hold, so the later one is
    // dropped; the pin to `elsewhere` names a view outside the root's tree and is dropped too,
    // leaving Left 4 to place the box.
    addConstraints(&root, {fixed(box, A::Width, 50), fixed(box, A::Width, 80), fixed(box, A::Height, 10),
                           pin(box, A::Left, &elsewhere, A::Left, 0), pin(box, A::Left, &root, A::Left, 4),
                           pin(box, A::Top, &root, A::Top, 4)});
    root.resize(200, 200);
    layoutSubtreeIfNeeded(&root);
    EXPECT_EQ(box->geometry(), QRect(4, 4, 50, 10));
    EXPECT_TRUE(log.contains(u"conflicting constraint dropped: QWidget.width == 80"_s));
    EXPECT_TRUE(log.contains(u"outside its layout root"_s));
}

} // namespace corvantis

#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/Walls.h"

#include <QApplication>
#include <QVBoxLayout>

namespace corvantis {

TEST(ConstraintLayout, ARootUnderAQtLayoutFollowsItsContent)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The wall is a root placed by the column layout, while its own content is placed by
    // constraints.
    auto* wall = new Wall();
    column->addWidget(wall);
    auto* label = new QLabel(u"Short"_s);
    addSubview(wall, label, [](LayoutConstraintMaker& m) {
        using D = SmartLayoutDirectionsType;
        // Top, left and bottom go through smartAlign, and the right edge through a plain align
        // with the same 8 inset.
        m.superview().smartAlign(D::top, 8).smartAlign(D::left, 8).smartAlign(D::bottom, -8);
        m.superview().align(LayoutAttribute::Right, LayoutAttribute::Right, -8);
    });
    window.show();
    // No call to layoutSubtreeIfNeeded here: the test relies on the queued LayoutRequest events
    // alone to lay out the wall.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(label->geometry(), QRect(8, 8, wall->width() - 16, wall->height() - 16));

    // A longer text asks for a new layout; the window grows to the new fitting size.
    label->setText(u"A much longer text than before"_s);
    for (int pass = 0; pass < 3; ++pass) // the wall's layout, then the window's
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // GE rather than EQ because the window may end up wider than the label needs; the label still
    // fills the wall less 8 on each side.
    EXPECT_GE(window.width(), label->sizeHint().width() + 16);
    EXPECT_EQ(label->width(), wall->width() - 16);
}

} // namespace corvantis

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace corvantis {

// A table placed by constraints places its rows itself: a row view laid out by constraints is a root
// of its own, which the layout around the table never moves or counts.
TEST(ConstraintLayout, AScrollAreaPlacesWhatIsInsideIt)
{
    QStandardItemModel model(3, 1);
    QWidget root;
    auto* wall = new Wall();
    // edges() ties the wall to the root on every side, and the same call ties the table to the
    // wall below, so the table should fill the root.
    addSubview(&root, wall, [](LayoutConstraintMaker& m) { m.edges(); });
    auto* table = new QTableView();
    table->setModel(&model);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    addSubview(wall, table, [](LayoutConstraintMaker& m) { m.edges(); });
    auto* cell = new Wall();
    auto* label = new QLabel(u"Row"_s);
    addSubview(cell, label, [](LayoutConstraintMaker& m) {
        m.superview().align(A::Left, A::Left, 24).align(A::CenterY, A::CenterY, 0);
    });
    // setIndexWidget puts the cell inside the table's viewport, so the table, not the surrounding
    // constraints, decides where it goes.
    table->setIndexWidget(model.index(1, 0), cell);
    root.resize(200, 150);
    root.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The posted requests run first, then a direct layout pass, so both ways of laying out have
    // happened before the checks.
    layoutSubtreeIfNeeded(&root);

    EXPECT_EQ(table->geometry(), QRect(QPoint(0, 0), root.size()));
    // The cell's frame equals the rectangle the table gives row 1, yet its own label is still
    // placed by the cell's constraints, at x 24.
    EXPECT_EQ(cell->geometry(), table->visualRect(model.index(1, 0)));
    EXPECT_EQ(label->x(), 24);
    // The wall's layout does not count the table as ambiguous, because placesSubviewsItself marks
    // the table as placing its own children.
    EXPECT_FALSE(qobject_cast<ConstraintLayout*>(wall->layout())->hasAmbiguousLayout(table));
    EXPECT_TRUE(placesSubviewsItself(table));
}

} // namespace corvantis
