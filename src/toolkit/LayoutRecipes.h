/*
 * Declares the panel metrics and the row recipes that use them. The recipes answer directive
 * lists, which callers merge with layoutDirectives and apply with applyLayoutDirectives. By
 * default a field placed at the top sits 6 from the top, and the last field of a panel sits 2
 * inside the bottom.
 */
#pragma once

#include "toolkit/LayoutDirectives.h"

#include <optional>

namespace corvantis {

// The standard metrics of the newer actions' parameter panels.
struct LayoutHelper {
    // A plain aggregate; the recipes read a default instance, so only these initializers decide
    // its values.
    double standardWidth = 560;
    double firstTextFieldVerticalOffset = 20;
    // The left edge of every column-based text field recipe; changing it moves all of them.
    double firstTextFieldHorizontalOffset = 120;
    // The width of every recipe that sets the standard field width.
    double firstTextFieldWidth = 373;
    double horizontalOffset = 5;
};

namespace LayoutRecipeNamespace {

// Ready-made layouts of recurring panel rows. They name their subjects and resolve nothing until applied.
[[nodiscard]] LayoutDirectiveList labelAndControlRowRecipe(const Tag& label, const Tag& control);
[[nodiscard]] LayoutDirectiveList centeredFieldBelowRecipe(const Tag& leading, const Tag& field,
                                                           const Tag& trailing,
                                                           std::optional<double> trailingWidth,
                                                           const Tag& below, double width);
[[nodiscard]] LayoutDirectiveList centeredFieldAtTopRecipe(const Tag& leading, const Tag& field,
                                                           const Tag& trailing,
                                                           std::optional<double> trailingWidth, double width);
[[nodiscard]] LayoutDirectiveList widthRecipe(const Tag& tag, double value);
// The default top of 6 differs from the 8 used by the centered recipes.
[[nodiscard]] LayoutDirectiveList textFieldColumnAtTopRecipe(const Tag& field, double top = 6);
[[nodiscard]] LayoutDirectiveList fixedWidthTextFieldAtTopRecipe(const Tag& field, double top = 6);
[[nodiscard]] LayoutDirectiveList labelledTextFieldAtTopRecipe(const LayoutDirective& label,
                                                               const LayoutDirective& field, double top = 6);
[[nodiscard]] LayoutDirectiveList labelledFieldBelowRecipe(const LayoutDirective& label,
                                                           const LayoutDirective& field,
                                                           const LayoutDirective& below);
[[nodiscard]] LayoutDirectiveList textFieldBelowRecipe(const LayoutDirective& field,
                                                       const LayoutDirective& below);
// The default bottom of -2 keeps the field 2 inside the container's bottom edge.
[[nodiscard]] LayoutDirectiveList lastTextFieldBelowRecipe(const LayoutDirective& field,
                                                           const LayoutDirective& below, double bottom = -2);
[[nodiscard]] LayoutDirectiveList lastLabelledFieldBelowRecipe(const Tag& label, const Tag& field,
                                                               const Tag& below, double bottom = -2);

} // namespace LayoutRecipeNamespace

} // namespace corvantis
