/*
 * Tests the layout recipes and directives in two ways: each recipe's constraint list is printed as
 * text lines and compared in order, and some recipes are applied to a panel, solved and checked by
 * the frames of its views. Panel gives every test a root wall with four tagged children; describe
 * prints the root as C and every other view by its object name, which the tags set. The remaining
 * tests cover blocks that pin inside a tagged view, width directives on a chain, repeated
 * application, and subjects that cannot be resolved, which end the program.
 */
#include "toolkit/LayoutRecipes.h"

#include "toolkit/ConstraintLayout.h"
#include "toolkit/Walls.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

using namespace LayoutRecipeNamespace;
using A = LayoutAttribute;

namespace {

// A panel with tagged views: labels l, l1, l2 and fields i, i1, i2.
struct Panel {
    // root owns the four views through their Qt parent, so they are deleted with the panel.
    Wall root;
    QLabel* label = new QLabel(u"Label:"_s, &root);
    QLabel* label1 = new QLabel(u"Trailing"_s, &root);
    QLineEdit* input = new QLineEdit(&root);
    QLineEdit* input1 = new QLineEdit(&root);
    Panel()
    {
        // Applying a tag also sets the view's object name, which gives describe names such as
        // label and input1.
        applyTags({LayoutTag::label()}, label);
        applyTags({LayoutTag::label1()}, label1);
        applyTags({LayoutTag::input()}, input);
        applyTags({LayoutTag::input1()}, input1);
    }

    // "input.top = C.bottom + 8 @750" for every constraint, in order.
    QStringList describe(const LayoutDirectiveList& list)
    {
        QStringList result;
        for (const LayoutDirective& directive : list) {
            // Constraints are resolved against root, so a constraint pinned to the container names
            // it as C.
            for (const LayoutConstraintPtr& c : directive.constraints(&root)) {
                const auto name = [&](QWidget* w) { return w == &root ? u"C"_s : w->objectName(); };
                // Indexed by the integer value of LayoutAttribute with "-" at 0, so this order has
                // to match the enum or the printed names come out wrong.
                static const char* const attributes[] = {
                    "-",     "left",   "right",   "top",     "bottom",       "leading",      "trailing",
                    "width", "height", "centerX", "centerY", "lastBaseline", "firstBaseline"};
                QString text = name(c->firstItem()) + u'.' +
                               QLatin1String(attributes[int(c->firstAttribute())]) + u" = "_s;
                // A constraint with no second item, such as a fixed width, prints without a second
                // term, as in "input.width = 200 @750".
                if (c->secondItem())
                    text += name(c->secondItem()) + u'.' +
                            QLatin1String(attributes[int(c->secondAttribute())]) + u" + "_s;
                // The constant is printed as a plain number, so a negative inset reads "+ -8".
                result << text + QString::number(c->constant()) + u" @"_s + QString::number(c->priority());
            }
        }
        return result;
    }
};

} // namespace

// One row per recipe, with its constraints expected in exactly this order; in the makers row,
// withDefaultLowPriority is expected to lower only the last constraint of its chain, the bottom
// pin, to 250, while the top pin stays at 750.
TEST(LayoutRecipes, ConstraintListsInOrder)
{
    Panel p;
    struct Row {
        const char* name;
        LayoutDirectiveList list;
        QStringList expected;
    };
    const Row rows[] = {
        {"labelAndControlRow",
         labelAndControlRowRecipe(Tag::label(), Tag::input()),
         {u"label.left = C.left + 20 @750"_s, u"label.top = C.top + 8 @750"_s,
          u"label.bottom = C.bottom + -8 @750"_s, u"input.left = label.right + 8 @750"_s,
          u"input.centerY = label.centerY + 0 @750"_s, u"input.right = C.right + -8 @750"_s}},
        {"centeredFieldAtTop",
         centeredFieldAtTopRecipe(Tag::label(), Tag::input(), Tag::label1(), 60, 200),
         {u"input.top = C.top + 8 @750"_s, u"input.bottom = C.bottom + -2 @750"_s,
          u"input.centerX = C.centerX + 0 @750"_s, u"label.firstBaseline = input.firstBaseline + 0 @750"_s,
          u"label.right = input.left + -8 @750"_s, u"label1.left = input.right + 8 @750"_s,
          u"label1.firstBaseline = input.firstBaseline + 0 @750"_s, u"input.width = 200 @750"_s,
          u"label1.width = 60 @750"_s}},
        {"centeredFieldBelow",
         centeredFieldBelowRecipe(Tag::label(), Tag::input(), Tag::label1(), std::nullopt, Tag::input1(),
                                  200),
         {u"input.top = input1.bottom + 8 @750"_s, u"input.centerX = C.centerX + 0 @750"_s,
          u"input.bottom = C.bottom + -2 @750"_s, u"label.firstBaseline = input.firstBaseline + 0 @750"_s,
          u"label.right = input.left + -8 @750"_s, u"label1.left = input.right + 8 @750"_s,
          u"label1.firstBaseline = input.firstBaseline + 0 @750"_s, u"input.width = 200 @750"_s}},
        {"textFieldColumnAtTop",
         textFieldColumnAtTopRecipe(Tag::input()),
         {u"input.top = C.top + 6 @750"_s, u"input.bottom = C.bottom + -2 @750"_s,
          u"input.left = C.left + 120 @750"_s}},
        {"fixedWidthTextFieldAtTop",
         fixedWidthTextFieldAtTopRecipe(Tag::input(), 10),
         {u"input.top = C.top + 10 @750"_s, u"input.left = C.left + 120 @750"_s,
          u"input.width = 373 @250"_s}},
        {"labelledTextFieldAtTop",
         labelledTextFieldAtTopRecipe(Tag::label(), Tag::input()),
         {u"input.top = C.top + 6 @750"_s, u"input.left = C.left + 120 @750"_s, u"input.width = 373 @750"_s,
          u"label.firstBaseline = input.firstBaseline + 0 @750"_s, u"label.right = input.left + -8 @750"_s}},
        {"labelledFieldBelow",
         labelledFieldBelowRecipe(Tag::label(), Tag::input1(), Tag::input()),
         {u"input1.top = input.bottom + 8 @750"_s, u"input1.left = input.left + 0 @750"_s,
          u"input1.width = input.width + 0 @1000"_s, u"label.firstBaseline = input1.firstBaseline + 0 @750"_s,
          u"label.right = input1.left + -8 @750"_s}},
        {"textFieldBelow",
         textFieldBelowRecipe(Tag::input1(), Tag::input()),
         {u"input1.top = input.bottom + 8 @750"_s, u"input1.left = C.left + 120 @750"_s,
          u"input1.width = 373 @750"_s}},
        {"lastTextFieldBelow",
         lastTextFieldBelowRecipe(Tag::input1(), Tag::input()),
         {u"input1.top = input.bottom + 8 @750"_s, u"input1.left = C.left + 120 @750"_s,
          u"input1.width = 373 @250"_s, u"input1.bottom = C.bottom + -2 @750"_s}},
        {"lastLabelledFieldBelow",
         lastLabelledFieldBelowRecipe(Tag::label(), Tag::input1(), Tag::input()),
         {u"input1.top = input.bottom + 8 @750"_s, u"input1.bottom = C.bottom + -2 @750"_s,
          u"input1.left = input.left + 0 @750"_s, u"input1.width = input.width + 0 @1000"_s,
          u"label.firstBaseline = input1.firstBaseline + 0 @750"_s,
          u"label.right = input1.left + -8 @750"_s}},
        {"makers",
         layoutDirectives(Tag::input().pinRight(), Tag::input().pinTopRight(8),
                          Tag::input().before(Tag::label()),
                          Tag::input().pinTop().pinBottom().withDefaultLowPriority()),
         {u"input.right = C.right + -8 @750"_s, u"input.right = C.right + -8 @750"_s,
          u"input.top = C.top + 8 @750"_s, u"input.right = label.left + -8 @750"_s,
          u"input.top = C.top + 8 @750"_s, u"input.bottom = C.bottom + -8 @250"_s}},
    };
    for (const Row& row : rows) {
        // Labels any failing comparison with the recipe's name.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(p.describe(row.list), row.expected);
    }
}

TEST(LayoutRecipes, SolvedFramesOfALabelledColumn)
{
    Panel p;
    // Five constraints come from the first recipe and six from the second, giving the 11 counted
    // below.
    applyLayoutDirectives(labelledTextFieldAtTopRecipe(Tag::label(), Tag::input()), &p.root);
    applyLayoutDirectives(lastLabelledFieldBelowRecipe(Tag::label1(), Tag::input1(), Tag::input()), &p.root);
    // Constraints go to the subjects' superview, the panel.
    EXPECT_EQ(constraintsHeldBy(&p.root).size(), 11u);
    // Width 560 with the height the constraints ask for.
    p.root.resize(560, p.root.sizeHint().height());
    layoutSubtreeIfNeeded(&p.root);
    EXPECT_EQ(p.input->geometry().left(), 120);
    EXPECT_EQ(p.input->geometry().width(), 373);
    EXPECT_EQ(p.input1->geometry().width(), 373);
    // QRect::bottom() is top + height - 1, so adding 1 gives the edge below input before the 8
    // gap.
    EXPECT_EQ(p.input1->geometry().top(), p.input->geometry().bottom() + 1 + 8);
    EXPECT_EQ(p.label->geometry().right() + 1, 120 - 8);
    // The panel's height ends 2 below input1's lower edge, matching the recipe's "input1.bottom =
    // C.bottom + -2".
    EXPECT_EQ(p.root.height(), p.input1->geometry().bottom() + 1 + 2);
}

TEST(LayoutRecipes, SolvedFramesOfACentredFieldAndARow)
{
    Panel centred;
    applyLayoutDirectives(centeredFieldAtTopRecipe(Tag::label(), Tag::input(), Tag::label1(), 60, 200), &centred.root);
    centred.root.resize(560, centred.root.sizeHint().height());
    layoutSubtreeIfNeeded(&centred.root);
    // The 200-wide field is centred in 560: (560 - 200) / 2 = 180, so its right edge is at 380.
    EXPECT_EQ(centred.input->geometry().left(), 180);
    EXPECT_EQ(centred.input->geometry().width(), 200);
    EXPECT_EQ(centred.input->geometry().top(), 8);
    // Height is the field's own height plus the 8 above and the 2 below it.
    EXPECT_EQ(centred.root.height(), centred.input->height() + 8 + 2);
    EXPECT_EQ(centred.label->geometry().right() + 1, 180 - 8);
    // label1 starts 8 after the field's right edge at 380.
    EXPECT_EQ(centred.label1->geometry().left(), 380 + 8);
    EXPECT_EQ(centred.label1->width(), 60);

    Panel row;
    applyLayoutDirectives(labelAndControlRowRecipe(Tag::label(), Tag::input()), &row.root);
    row.root.resize(400, row.root.sizeHint().height());
    layoutSubtreeIfNeeded(&row.root);
    // 20 from the left and 8 from the top, as the row recipe's first two constraints say.
    EXPECT_EQ(row.label->geometry().topLeft(), QPoint(20, 8));
    EXPECT_EQ(row.input->geometry().left(), row.label->geometry().right() + 1 + 8);
    // The field's right edge sits 8 inside the 400-wide panel.
    EXPECT_EQ(row.input->geometry().right() + 1, 400 - 8);
    EXPECT_NEAR(row.input->geometry().center().y(), row.label->geometry().center().y(), 1); // half pixels round
}

TEST(LayoutDirectives, BlocksAndChains)
{
    Panel p;
    auto* inner = new Wall(&p.root);
    applyTags({LayoutTag::inner()}, inner);
    auto* innerField = new QLineEdit(inner);
    applyTags({LayoutTag::e1()}, innerField);

    // A block's inner directives pin inside the tagged view, and their constraints go to it.
    const LayoutDirective block =
        Block(LayoutTag::inner(), [] { return layoutDirectives(Tag::e1().fillContainer(AxisEnum::x)); });
    // Filling on x gives the inner field two constraints, both held by inner, and each names inner
    // as its second item.
    applyLayoutDirectives(layoutDirectives(block, Tag::inner().fillContainer(AxisEnum::both)), &p.root);
    ASSERT_EQ(constraintsHeldBy(inner).size(), 2u);
    EXPECT_EQ(constraintsHeldBy(inner)[0]->secondItem(), inner);

    // A width directive on a chain adds only itself; a relative value stays required.
    const LayoutDirectiveList widths =
        layoutDirectives(Tag::label().pinTop().width(40), Tag::label().sameWidth(Tag::label1()));
    // width(40) adds only the width constraint although the chain also has pinTop; a width set
    // relative to another view gets priority 1000.
    EXPECT_EQ(p.describe(widths),
              QStringList({u"label.width = 40 @750"_s, u"label.width = label1.width + 0 @1000"_s}));

    // Applying twice adds everything twice.
    const auto before = constraintsHeldBy(&p.root).size();
    applyLayoutDirectives(widths, &p.root);
    applyLayoutDirectives(widths, &p.root);
    // Each application adds both width constraints again, so two applications add 4 with no
    // duplicates removed.
    EXPECT_EQ(constraintsHeldBy(&p.root).size(), before + 4);
}

TEST(LayoutDirectivesDeathTest, MissingSubjectsStopTheProgram)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Panel p;
    // No view in the panel carries the h1 tag, so building the constraints is expected to stop the
    // program with this message.
    EXPECT_DEATH((void)Tag::h1().pinTop().constraints(&p.root), "no subject view found for tag: h1");
    // Relating below with a top alignment is a combination the directive is expected to reject
    // with "not supported".
    EXPECT_DEATH(
        (void)Tag::input()
            .relationship(Tag::label(), SmartLayoutDirectionsType::below, SmartLayoutDirectionsType::top, 0)
            .constraints(&p.root),
        "not supported");
}

} // namespace corvantis
