/*
 * Implements the panel recipes as plain combinations of directive makers: each function chains or
 * lists directives about its subjects and returns them without applying anything. The left column
 * and the field width come from a default-constructed LayoutHelper, so every text field recipe
 * shares one column at 120 and one width of 373. Recipes for the last field of a panel also pin
 * the bottom. Some recipes lower the width directive to default low priority, while others keep
 * the width at its default priority.
 */
#include "toolkit/LayoutRecipes.h"

namespace corvantis::LayoutRecipeNamespace {

namespace {

// A fresh default LayoutHelper is read each time, so this always answers the member's initializer,
// 120.
double column()
{
    return LayoutHelper().firstTextFieldHorizontalOffset;
}
// Likewise always the initializer, 373.
double fieldWidth()
{
    return LayoutHelper().firstTextFieldWidth;
}

} // namespace

// The label takes a left inset of 20 and top and bottom insets of 8, so the row's height follows
// the label. The control sits 8 after the label, is centered vertically on it, and stays 8 inside
// the right edge.
LayoutDirectiveList labelAndControlRowRecipe(const Tag& label, const Tag& control)
{
    return layoutDirectives(label.pinLeft(20).pinTop(8).pinBottom(-8),
                            control.after(label, 8).alignCenterY(label).pinRight(-8));
}

// The field goes 8 below `below`, is centered horizontally, and is pinned 2 inside the bottom. The
// leading view ends 8 before the field and the trailing view starts 8 after it, and both share the
// field's baseline.
LayoutDirectiveList centeredFieldBelowRecipe(const Tag& leading, const Tag& field, const Tag& trailing,
                                             std::optional<double> trailingWidth, const Tag& below,
                                             double width)
{
    LayoutDirectiveList list = layoutDirectives(
        field.below(below, 8), field.centerHorizontally(0), field.pinBottom(-2), leading.alignBaseline(field),
        leading.before(field, 8), trailing.after(field, 8).alignBaseline(field));
    appendLayoutDirectives(list, widthRecipe(field, width));
    // An empty optional adds no width directive for the trailing view, so its width is left to
    // other constraints.
    if (trailingWidth)
        appendLayoutDirectives(list, widthRecipe(trailing, *trailingWidth));
    return list;
}

LayoutDirectiveList centeredFieldAtTopRecipe(const Tag& leading, const Tag& field, const Tag& trailing,
                                             std::optional<double> trailingWidth, double width)
{
    // The same arrangement as centeredFieldBelowRecipe, except that the field is pinned 8 from the
    // container's top instead of sitting below another view.
    LayoutDirectiveList list = layoutDirectives(field.pinTop(8).pinBottom(-2), field.centerHorizontally(0),
                                                leading.alignBaseline(field), leading.before(field, 8),
                                                trailing.after(field, 8).alignBaseline(field));
    appendLayoutDirectives(list, widthRecipe(field, width));
    if (trailingWidth)
        appendLayoutDirectives(list, widthRecipe(trailing, *trailingWidth));
    return list;
}

// Answers a one-element list so that callers can append it with the list overload.
LayoutDirectiveList widthRecipe(const Tag& tag, double value)
{
    return layoutDirectives(tag.width(value));
}

LayoutDirectiveList textFieldColumnAtTopRecipe(const Tag& field, double top)
{
    // Sets no width, unlike fixedWidthTextFieldAtTopRecipe, and pins the bottom 2 inside the
    // container.
    return layoutDirectives(field.pinTop(top), field.pinBottom(-2), field.pinLeft(column()));
}

LayoutDirectiveList fixedWidthTextFieldAtTopRecipe(const Tag& field, double top)
{
    // Only the width is lowered to default low priority, and there is no bottom pin.
    return layoutDirectives(field.pinTop(top), field.pinLeft(column()),
                            field.width(fieldWidth()).withDefaultLowPriority());
}

LayoutDirectiveList labelledTextFieldAtTopRecipe(const LayoutDirective& label, const LayoutDirective& field,
                                                 double top)
{
    // Here the width keeps its default priority, and the label sits 8 to the left of the field on
    // its baseline.
    return layoutDirectives(field.pinTop(top), field.pinLeft(column()), field.width(fieldWidth()),
                            label.alignBaseline(field), label.before(field, 8));
}

LayoutDirectiveList labelledFieldBelowRecipe(const LayoutDirective& label, const LayoutDirective& field,
                                             const LayoutDirective& below)
{
    // The field copies the left edge and width of `below` instead of using the standard column and
    // width.
    return layoutDirectives(field.below(below, 8), field.alignLeft(below), field.sameWidth(below),
                            label.alignBaseline(field), label.before(field, 8));
}

LayoutDirectiveList textFieldBelowRecipe(const LayoutDirective& field, const LayoutDirective& below)
{
    return layoutDirectives(field.below(below, 8), field.pinLeft(column()), field.width(fieldWidth()));
}

LayoutDirectiveList lastTextFieldBelowRecipe(const LayoutDirective& field, const LayoutDirective& below,
                                             double bottom)
{
    // Like textFieldBelowRecipe, but this one also pins the bottom and lowers the width to default
    // low priority.
    return layoutDirectives(field.below(below, 8), field.pinLeft(column()),
                            field.width(fieldWidth()).withDefaultLowPriority(), field.pinBottom(bottom));
}

LayoutDirectiveList lastLabelledFieldBelowRecipe(const Tag& label, const Tag& field, const Tag& below,
                                                 double bottom)
{
    // The labelled counterpart of lastTextFieldBelowRecipe, which follows `below`'s left edge and
    // width.
    return layoutDirectives(field.below(below, 8), field.pinBottom(bottom), field.alignLeft(below),
                            field.sameWidth(below), label.alignBaseline(field), label.before(field, 8));
}

} // namespace corvantis::LayoutRecipeNamespace
