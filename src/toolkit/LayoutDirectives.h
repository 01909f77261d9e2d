/*
 * Builds layout constraints from declarative directives. A LayoutDirective holds a shared,
 * immutable LayoutDirectiveNode, and its const makers such as pinTop or below answer further
 * directives while leaving the one they are called on unchanged. Directives name their subjects by
 * tag, directly, or as a block, and find the real views only when constraints, subjectView or
 * targetView receive a container. Callers gather directives with layoutDirectives and pass the
 * list to applyLayoutDirectives, which installs each directive's constraints on that directive's
 * target view. Copies of a directive share one node through the pointer.
 */
#pragma once

#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/LayoutTag.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

// Declared ahead so the list type can be named before the class body; the vector holds directives
// by value, each sharing its node.
class LayoutDirective;
using LayoutDirectiveList = std::vector<LayoutDirective>;

// One layout directive or subject. It names its views and finds them only when applied to a
// container; each kind answers its constraints, its subject view and the view that holds the
// constraints.
class LayoutDirectiveNode {
public:
    virtual ~LayoutDirectiveNode() = default;
    // The container is the root in which every named view of the directive is looked up.
    [[nodiscard]] virtual LayoutConstraintList constraints(QWidget* container) const = 0;
    [[nodiscard]] virtual QWidget* subjectView(QWidget* container) const = 0;
    // The view that receives the constraints, which need not be the subject: a block sends its
    // inner constraints to its tagged view.
    [[nodiscard]] virtual QWidget* targetView(QWidget* container) const = 0;
    // The kinds with a priority answer a copy with another one; the others answer null.
    [[nodiscard]] virtual std::shared_ptr<const LayoutDirectiveNode> withPriority(float) const
    {
        // A null answer signals that this kind has no priority to replace.
        return nullptr;
    }
};

// The axis argument of fillContainer.
enum class AxisEnum { x, y, both };

// A layout directive value and the makers that turn it into a further directive about the same subject.
class LayoutDirective {
public:
    // The node must not be null, because every accessor below dereferences it without a check.
    explicit LayoutDirective(std::shared_ptr<const LayoutDirectiveNode> node)
        : m_node(std::move(node))
    {
    }

    [[nodiscard]] LayoutConstraintList constraints(QWidget* container) const
    {
        return m_node->constraints(container);
    }
    [[nodiscard]] QWidget* subjectView(QWidget* container) const { return m_node->subjectView(container); }
    [[nodiscard]] QWidget* targetView(QWidget* container) const { return m_node->targetView(container); }
    // Lets a single directive stand where a list is expected; the one element shares this
    // directive's node.
    [[nodiscard]] LayoutDirectiveList asLayoutDirectives() const { return {*this}; }
    [[nodiscard]] const LayoutDirectiveNode& node() const { return *m_node; }

    using D = SmartLayoutDirectionsType;

    // Positive insets move the subject inward from the top and left edges, which is why pinRight
    // and pinBottom default to negative values instead.
    [[nodiscard]] LayoutDirective pinTop(double inset = 8) const
    {
        return relationshipWithContainer(D::top, D::top, inset);
    }
    [[nodiscard]] LayoutDirective pinLeft(double inset = 8) const
    {
        return relationshipWithContainer(D::left, D::left, inset);
    }
    // The inset is used as given: a positive one puts the subject outside the container's edge.
    [[nodiscard]] LayoutDirective pinRight(double inset = -8) const
    {
        return relationshipWithContainer(D::right, D::right, inset);
    }
    [[nodiscard]] LayoutDirective pinBottom(double inset = -8) const
    {
        return relationshipWithContainer(D::bottom, D::bottom, inset);
    }
    // An offset of 0 puts the subject's horizontal center on the container's.
    [[nodiscard]] LayoutDirective centerHorizontally(double offset = 0) const
    {
        return relationshipWithContainer(D::centerX, D::centerX, offset);
    }
    // The flush variants pass 0, so the subject's edge lies on the container's edge.
    [[nodiscard]] LayoutDirective pinLeftFlush() const { return pinLeft(0); }
    [[nodiscard]] LayoutDirective pinRightFlush() const { return pinRight(0); }
    [[nodiscard]] LayoutDirective pinBottomFlush() const { return pinBottom(0); }
    // Every single-edge pin funnels through here, pairing one subject edge with one container edge
    // and one inset.
    [[nodiscard]] LayoutDirective relationshipWithContainer(D subjectEdge, D containerEdge,
                                                            double inset) const;

    // One inset serves both edges, left first and then top.
    [[nodiscard]] LayoutDirective pinTopLeft(double inset = 8) const
    {
        return pinCorner(D::left, D::top, inset);
    }
    [[nodiscard]] LayoutDirective pinTopRight(double inset = 8) const;
    [[nodiscard]] LayoutDirective pinCorner(D first, D second, double inset) const;
    [[nodiscard]] LayoutDirective fillContainer(AxisEnum along) const;

    [[nodiscard]] LayoutDirective alignTop(const LayoutDirective& with) const { return align(D::top, with); }
    [[nodiscard]] LayoutDirective alignLeft(const LayoutDirective& with) const
    {
        return align(D::left, with);
    }
    [[nodiscard]] LayoutDirective alignRight(const LayoutDirective& with) const
    {
        return align(D::right, with);
    }
    [[nodiscard]] LayoutDirective alignBottom(const LayoutDirective& with) const
    {
        return align(D::bottom, with);
    }
    [[nodiscard]] LayoutDirective alignBaseline(const LayoutDirective& with) const
    {
        return align(D::baseline, with);
    }
    [[nodiscard]] LayoutDirective alignCenterY(const LayoutDirective& with) const
    {
        return align(D::centerY, with);
    }
    // Both views use the same edge with no offset; for example, alignTop(x) puts the subject's top
    // on x's top.
    [[nodiscard]] LayoutDirective align(D edge, const LayoutDirective& with) const
    {
        return relationship(with, edge, edge, 0);
    }
    // Ties the subject's top to the other's bottom; the default spacing of 8 leaves an 8-point gap
    // under the other view.
    [[nodiscard]] LayoutDirective below(const LayoutDirective& other, double spacing = 8) const
    {
        return relationship(other, D::top, D::bottom, spacing);
    }
    // Ties the subject's left edge to the other's right edge plus the spacing.
    [[nodiscard]] LayoutDirective after(const LayoutDirective& other, double spacing = 8) const
    {
        return relationship(other, D::left, D::right, spacing);
    }
    // Ties the subject's right edge to the other's left edge with the spacing negated: the default
    // 8 becomes -8, which leaves an 8-point gap to the left of the other view.
    [[nodiscard]] LayoutDirective before(const LayoutDirective& other, double spacing = 8) const
    {
        return relationshipNegated(other, D::right, D::left, spacing);
    }
    [[nodiscard]] LayoutDirective relationship(const LayoutDirective& to, D subjectEdge, D objectEdge,
                                               double inset) const;
    // Identical to relationship except that the sign of the inset flips, so callers can pass a
    // positive spacing for leftward or upward placement.
    [[nodiscard]] LayoutDirective relationshipNegated(const LayoutDirective& to, D subjectEdge, D objectEdge,
                                                      double inset) const
    {
        return relationship(to, subjectEdge, objectEdge, -inset);
    }

    // An exact width that does not depend on any other view.
    [[nodiscard]] LayoutDirective width(double value) const
    {
        return constantValue(LayoutAttribute::Width, LayoutRelation::Equal, value);
    }
    [[nodiscard]] LayoutDirective height(double value) const
    {
        return constantValue(LayoutAttribute::Height, LayoutRelation::Equal, value);
    }
    // Relates one attribute of the subject to a plain number rather than to another view.
    [[nodiscard]] LayoutDirective constantValue(LayoutAttribute attribute, LayoutRelation relatedBy,
                                                double value) const;

    // Makes the subject's width equal to the other subject's width, resolved in the same
    // container.
    [[nodiscard]] LayoutDirective sameWidth(const LayoutDirective& as) const
    {
        return relativeValue(LayoutAttribute::Width, LayoutRelation::Equal, as);
    }
    // Relates the same attribute of two subjects using the given relation.
    [[nodiscard]] LayoutDirective relativeValue(LayoutAttribute attribute, LayoutRelation relatedBy,
                                                const LayoutDirective& to) const;

    // Only the outermost directive of a chain changes.
    [[nodiscard]] LayoutDirective withDefaultLowPriority() const;
    // Like the low variant, only the outermost directive of a chain takes the new priority.
    [[nodiscard]] LayoutDirective withDefaultHighPriority() const;

private:
    // Shared and const, never reassigned after construction.
    std::shared_ptr<const LayoutDirectiveNode> m_node;
};

// The edge a direction names in a layout directive; the relative placements are programming errors.
[[nodiscard]] LayoutAttribute layoutAttributeFor(SmartLayoutDirectionsType direction);

// Builds a block's expressions into one flat list.
inline void appendLayoutDirectives(LayoutDirectiveList& list, const LayoutDirective& directive)
{
    // A single directive becomes one more element at the end.
    list.push_back(directive);
}
inline void appendLayoutDirectives(LayoutDirectiveList& list, const LayoutDirectiveList& more)
{
    // A list is spliced in whole, in its own order.
    list.insert(list.end(), more.begin(), more.end());
}
// The fold calls whichever overload matches each argument, left to right, so single directives and
// lists can be mixed: a directive followed by a two-element list yields three entries, the
// directive first. With no arguments the result is empty.
template <typename... Items> [[nodiscard]] LayoutDirectiveList layoutDirectives(const Items&... items)
{
    LayoutDirectiveList list;
    (appendLayoutDirectives(list, items), ...);
    return list;
}

// Adds each directive's constraints to its target view, in order; nothing is de-duplicated.
void applyLayoutDirectives(const LayoutDirectiveList& directives, QWidget* container);

[[nodiscard]] LayoutDirective subjectFirstList(LayoutDirectiveList elements);

namespace LayoutRecipeNamespace {

// A subject found by its tag below the container.
class Tag : public LayoutDirective {
public:
    // Wraps the given tag pointer; lookups later match this exact object.
    explicit Tag(LayoutTagPtr tag);
    [[nodiscard]] const LayoutTagPtr& tag() const { return m_tag; }

// clang-format off
#define CORVANTIS_TAG_SUBJECT(name) [[nodiscard]] static Tag name() { return Tag(LayoutTag::name()); }
    // Each use adds a static factory that wraps the LayoutTag singleton of the same name, so all
    // Tag::x() calls refer to the one tag object that the tree search compares by identity.
    CORVANTIS_TAG_SUBJECT(one) CORVANTIS_TAG_SUBJECT(two) CORVANTIS_TAG_SUBJECT(three) CORVANTIS_TAG_SUBJECT(four)
    CORVANTIS_TAG_SUBJECT(five) CORVANTIS_TAG_SUBJECT(six) CORVANTIS_TAG_SUBJECT(seven) CORVANTIS_TAG_SUBJECT(eight)
    CORVANTIS_TAG_SUBJECT(nine) CORVANTIS_TAG_SUBJECT(ten) CORVANTIS_TAG_SUBJECT(eleven)
    CORVANTIS_TAG_SUBJECT(twelve) CORVANTIS_TAG_SUBJECT(thirteen) CORVANTIS_TAG_SUBJECT(fourteen)
    CORVANTIS_TAG_SUBJECT(label) CORVANTIS_TAG_SUBJECT(label1) CORVANTIS_TAG_SUBJECT(label2)
    CORVANTIS_TAG_SUBJECT(label3) CORVANTIS_TAG_SUBJECT(label4) CORVANTIS_TAG_SUBJECT(input)
    CORVANTIS_TAG_SUBJECT(input1) CORVANTIS_TAG_SUBJECT(input2) CORVANTIS_TAG_SUBJECT(input3)
    CORVANTIS_TAG_SUBJECT(input4) CORVANTIS_TAG_SUBJECT(button1) CORVANTIS_TAG_SUBJECT(button2)
    CORVANTIS_TAG_SUBJECT(popupButton) CORVANTIS_TAG_SUBJECT(popupButton1) CORVANTIS_TAG_SUBJECT(popupButton2)
    CORVANTIS_TAG_SUBJECT(popupButton3) CORVANTIS_TAG_SUBJECT(pullDownButton) CORVANTIS_TAG_SUBJECT(checkbox)
    CORVANTIS_TAG_SUBJECT(segmentedControl) CORVANTIS_TAG_SUBJECT(inner) CORVANTIS_TAG_SUBJECT(tableView)
    CORVANTIS_TAG_SUBJECT(divider) CORVANTIS_TAG_SUBJECT(a) CORVANTIS_TAG_SUBJECT(a1) CORVANTIS_TAG_SUBJECT(a2)
    CORVANTIS_TAG_SUBJECT(b1) CORVANTIS_TAG_SUBJECT(b2) CORVANTIS_TAG_SUBJECT(b3) CORVANTIS_TAG_SUBJECT(b4)
    CORVANTIS_TAG_SUBJECT(b5) CORVANTIS_TAG_SUBJECT(b6) CORVANTIS_TAG_SUBJECT(c1) CORVANTIS_TAG_SUBJECT(c2)
    CORVANTIS_TAG_SUBJECT(c3) CORVANTIS_TAG_SUBJECT(c4) CORVANTIS_TAG_SUBJECT(d1) CORVANTIS_TAG_SUBJECT(d2)
    CORVANTIS_TAG_SUBJECT(d3) CORVANTIS_TAG_SUBJECT(d4) CORVANTIS_TAG_SUBJECT(e1) CORVANTIS_TAG_SUBJECT(e2)
    CORVANTIS_TAG_SUBJECT(e3) CORVANTIS_TAG_SUBJECT(f1) CORVANTIS_TAG_SUBJECT(f2) CORVANTIS_TAG_SUBJECT(f3)
    CORVANTIS_TAG_SUBJECT(f4) CORVANTIS_TAG_SUBJECT(g1) CORVANTIS_TAG_SUBJECT(g2) CORVANTIS_TAG_SUBJECT(g3)
    CORVANTIS_TAG_SUBJECT(g4) CORVANTIS_TAG_SUBJECT(h1)
    // clang-format on
#undef CORVANTIS_TAG_SUBJECT

                                                                                    private
        : LayoutTagPtr m_tag;
};

// A subject given directly.
[[nodiscard]] LayoutDirective View(QWidget* directSubjectView);

// The layout of one tagged sub-container: the inner directives are searched and pinned inside the
// tagged view, and their constraints go to it.
[[nodiscard]] LayoutDirective Block(LayoutTagPtr tag, std::function<LayoutDirectiveList()> layoutDirectives);

} // namespace LayoutRecipeNamespace

// Several subjects at once.
[[nodiscard]] LayoutDirective align(const LayoutDirective& subject, const LayoutDirectiveList& with,
                                    SmartLayoutDirectionsType direction);
// Shorthand for align with the baseline direction across several subjects.
[[nodiscard]] LayoutDirective alignBaselines(const LayoutDirective& subject, const LayoutDirectiveList& with);
[[nodiscard]] LayoutDirective alignCentersY(const LayoutDirective& subject, const LayoutDirectiveList& with);
[[nodiscard]] LayoutDirective placeSideBySide(const LayoutDirective& first, const LayoutDirective& second);
[[nodiscard]] LayoutDirective pinLeftToContainer(const LayoutDirective& subject);
[[nodiscard]] LayoutDirective pinRightToContainer(const LayoutDirective& subject);
[[nodiscard]] LayoutDirective pinTopToContainer(const LayoutDirective& subject);
// Unlike the helpers above, this one answers a list rather than a single directive.
[[nodiscard]] LayoutDirectiveList widthForAll(const LayoutDirectiveList& subjects, double value);
[[nodiscard]] LayoutDirectiveList constantValueForAll(const LayoutDirectiveList& subjects,
                                                      LayoutAttribute attribute, LayoutRelation relatedBy,
                                                      double value);

} // namespace corvantis
