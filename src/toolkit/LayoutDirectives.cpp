/*
 * Builds a tree of directive nodes. Against a container view, each node resolves to a subject
 * view, a target view and a list of constraints. applyLayoutDirectives walks a list, asks each
 * directive for its constraints and adds them to that directive's target view. The leaf nodes name
 * their subject by tag or by pointer; the relationship and value nodes wrap other directives and
 * each adds one constraint; SubjectFirstList joins several directives and takes its subject from
 * the first. Views are looked up only when constraints are asked for, so tagged subviews must
 * exist by then. Nodes are not changed once built: withPriority returns a modified copy.
 */
#include "toolkit/LayoutDirectives.h"

#include "toolkit/ProgrammingError.h"

#include <QWidget>

namespace corvantis {

namespace {

// The subject's superview becomes the target that holds the constraints, so a subject without a
// parent is an error.
QWidget* superviewOf(QWidget* view)
{
    QWidget* parent = view->parentWidget();
    if (!parent)
        programmingError("LayoutDirectives");
    return parent;
}

// Every constraint made in this file has a multiplier of 1.
LayoutConstraintPtr makeConstraint(QWidget* first, LayoutAttribute a, LayoutRelation r, QWidget* second,
                                   LayoutAttribute b, double constant)
{
    return LayoutConstraint::make(first, a, r, second, b, 1.0, constant);
}

// Appends in order, so a parent's list keeps its children's constraints ahead of its own.
void append(LayoutConstraintList& list, const LayoutConstraintList& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

class TagSubject : public LayoutDirectiveNode {
public:
    explicit TagSubject(LayoutTagPtr tag)
        : m_tag(std::move(tag))
    {
    }
    // Leaf nodes only name a view and add no constraints of their own.
    LayoutConstraintList constraints(QWidget*) const override { return {}; }
    QWidget* subjectView(QWidget* container) const override
    {
        // The tag is looked up again on every call, among the container's subviews.
        QWidget* view = subviewWithTag(container, m_tag);
        if (!view)
            programmingError("LayoutDirectives",
                             QStringLiteral("no subject view found for tag: ") + m_tag->description());
        return view;
    }
    // Constraints are held by the parent of the tagged view, where relations with its sibling
    // views are gathered too.
    QWidget* targetView(QWidget* container) const override { return superviewOf(subjectView(container)); }

private:
    LayoutTagPtr m_tag;
};

class ViewSubject : public LayoutDirectiveNode {
public:
    explicit ViewSubject(QWidget* view)
        : m_view(view)
    {
    }
    LayoutConstraintList constraints(QWidget*) const override { return {}; }
    QWidget* subjectView(QWidget*) const override { return m_view; }
    QWidget* targetView(QWidget*) const override { return superviewOf(m_view); }

private:
    QPointer<QWidget> m_view;
};

class BlockSubject : public LayoutDirectiveNode {
public:
    BlockSubject(LayoutTagPtr tag, std::function<LayoutDirectiveList()> directives)
        : m_tag(std::move(tag))
        , m_directives(std::move(directives))
    {
    }
    // The inner directives are evaluated with the tagged view as their container, so tags inside
    // the block are looked up among its subviews. The inner list is rebuilt by calling
    // m_directives on every call.
    LayoutConstraintList constraints(QWidget* container) const override
    {
        QWidget* inner = subjectView(container);
        LayoutConstraintList result;
        for (const LayoutDirective& directive : m_directives())
            append(result, directive.constraints(inner));
        return result;
    }
    QWidget* subjectView(QWidget* container) const override
    {
        QWidget* view = subviewWithTag(container, m_tag);
        if (!view)
            programmingError("LayoutDirectives");
        return view;
    }
    // Because the target is the block view itself, every constraint collected from the inner
    // directives is held by that view, whatever their own targets would be.
    QWidget* targetView(QWidget* container) const override { return subjectView(container); }

private:
    LayoutTagPtr m_tag;
    std::function<LayoutDirectiveList()> m_directives;
};

class Relationship : public LayoutDirectiveNode {
public:
    Relationship(LayoutDirective subject, LayoutDirective object, double inset,
                 SmartLayoutDirectionsType subjectDirection, SmartLayoutDirectionsType objectDirection,
                 float priority)
        : m_subject(std::move(subject))
        , m_object(std::move(object))
        , m_inset(inset)
        , m_subjectDirection(subjectDirection)
        , m_objectDirection(objectDirection)
        , m_priority(priority)
    {
    }
    LayoutConstraintList constraints(QWidget* container) const override
    {
        // The subject's and the object's own constraints come first, then the one that joins them:
        // with top and bottom edges and an inset of 8, subject.Top == object.Bottom + 8.
        LayoutConstraintList result = m_subject.constraints(container);
        append(result, m_object.constraints(container));
        QWidget* subject = m_subject.subjectView(container);
        const LayoutAttribute a = layoutAttributeFor(m_subjectDirection);
        QWidget* object = m_object.subjectView(container);
        const LayoutAttribute b = layoutAttributeFor(m_objectDirection);
        auto constraint = makeConstraint(subject, a, LayoutRelation::Equal, object, b, m_inset);
        // The factory methods create these nodes at defaultHigh; withPriority is the only way to
        // change that.
        constraint->setPriority(m_priority);
        result.push_back(constraint);
        return result;
    }
    QWidget* subjectView(QWidget* container) const override { return m_subject.subjectView(container); }
    QWidget* targetView(QWidget* container) const override { return superviewOf(subjectView(container)); }
    std::shared_ptr<const LayoutDirectiveNode> withPriority(float priority) const override
    {
        // The copy carries the same subject and object directives; only its priority differs.
        auto copy = std::make_shared<Relationship>(*this);
        copy->m_priority = priority;
        return copy;
    }

private:
    LayoutDirective m_subject;
    LayoutDirective m_object;
    double m_inset;
    SmartLayoutDirectionsType m_subjectDirection;
    SmartLayoutDirectionsType m_objectDirection;
    float m_priority;
};

class RelationshipWithContainer : public LayoutDirectiveNode {
public:
    RelationshipWithContainer(LayoutDirective subject, double inset,
                              SmartLayoutDirectionsType subjectDirection,
                              SmartLayoutDirectionsType containerDirection, float priority)
        : m_subject(std::move(subject))
        , m_inset(inset)
        , m_subjectDirection(subjectDirection)
        , m_containerDirection(containerDirection)
        , m_priority(priority)
    {
    }
    LayoutConstraintList constraints(QWidget* container) const override
    {
        LayoutConstraintList result = m_subject.constraints(container);
        // The second item is the container passed in, which need not be the subject's superview.
        auto constraint = makeConstraint(m_subject.subjectView(container),
                                         layoutAttributeFor(m_subjectDirection), LayoutRelation::Equal,
                                         container, layoutAttributeFor(m_containerDirection), m_inset);
        constraint->setPriority(m_priority);
        result.push_back(constraint);
        return result;
    }
    QWidget* subjectView(QWidget* container) const override { return m_subject.subjectView(container); }
    QWidget* targetView(QWidget* container) const override { return superviewOf(subjectView(container)); }
    std::shared_ptr<const LayoutDirectiveNode> withPriority(float priority) const override
    {
        auto copy = std::make_shared<RelationshipWithContainer>(*this);
        copy->m_priority = priority;
        return copy;
    }

private:
    LayoutDirective m_subject;
    double m_inset;
    SmartLayoutDirectionsType m_subjectDirection;
    SmartLayoutDirectionsType m_containerDirection;
    float m_priority;
};

class ConstantValue : public LayoutDirectiveNode {
public:
    ConstantValue(LayoutDirective subject, LayoutAttribute attribute, LayoutRelation relatedBy, double value,
                  float priority)
        : m_subject(std::move(subject))
        , m_attribute(attribute)
        , m_relatedBy(relatedBy)
        , m_value(value)
        , m_priority(priority)
    {
    }
    // Only its own constraint: the subject's are not repeated.
    LayoutConstraintList constraints(QWidget* container) const override
    {
        // With no second item, the value is the constant: Width, Equal and 120 give width == 120.
        auto constraint = makeConstraint(m_subject.subjectView(container), m_attribute, m_relatedBy, nullptr,
                                         LayoutAttribute::NotAnAttribute, m_value);
        constraint->setPriority(m_priority);
        return {constraint};
    }
    QWidget* subjectView(QWidget* container) const override { return m_subject.subjectView(container); }
    QWidget* targetView(QWidget* container) const override { return superviewOf(subjectView(container)); }
    std::shared_ptr<const LayoutDirectiveNode> withPriority(float priority) const override
    {
        auto copy = std::make_shared<ConstantValue>(*this);
        copy->m_priority = priority;
        return copy;
    }

private:
    LayoutDirective m_subject;
    LayoutAttribute m_attribute;
    LayoutRelation m_relatedBy;
    double m_value;
    float m_priority;
};

class RelativeValue : public LayoutDirectiveNode {
public:
    RelativeValue(LayoutDirective subject, LayoutDirective object, LayoutAttribute attribute,
                  LayoutRelation relatedBy)
        : m_subject(std::move(subject))
        , m_object(std::move(object))
        , m_attribute(attribute)
        , m_relatedBy(relatedBy)
    {
    }
    LayoutConstraintList constraints(QWidget* container) const override
    {
        // Both views use the same attribute, with a constant of 0. No priority is set, and this
        // node does not override withPriority.
        return {makeConstraint(m_subject.subjectView(container), m_attribute, m_relatedBy,
                               m_object.subjectView(container), m_attribute, 0)};
    }
    QWidget* subjectView(QWidget* container) const override { return m_subject.subjectView(container); }
    QWidget* targetView(QWidget* container) const override { return superviewOf(subjectView(container)); }

private:
    LayoutDirective m_subject;
    LayoutDirective m_object;
    LayoutAttribute m_attribute;
    LayoutRelation m_relatedBy;
};

class SubjectFirstList : public LayoutDirectiveNode {
public:
    explicit SubjectFirstList(LayoutDirectiveList elements)
        : m_elements(std::move(elements))
    {
    }
    // The elements' constraints are joined in element order. The target is the superview of the
    // first element's subject, so that one view holds every element's constraints.
    LayoutConstraintList constraints(QWidget* container) const override
    {
        LayoutConstraintList result;
        for (const LayoutDirective& element : m_elements)
            append(result, element.constraints(container));
        return result;
    }
    QWidget* subjectView(QWidget* container) const override
    {
        // An empty list has no subject, which is an error.
        if (m_elements.empty())
            programmingError("LayoutDirectives");
        return m_elements.front().subjectView(container);
    }
    QWidget* targetView(QWidget* container) const override { return superviewOf(subjectView(container)); }

private:
    LayoutDirectiveList m_elements;
};

} // namespace

LayoutAttribute layoutAttributeFor(SmartLayoutDirectionsType direction)
{
    // The four relative placements have no single attribute, so they are rejected here.
    const LayoutAttribute attribute = layoutAttribute(direction);
    if (attribute == LayoutAttribute::NotAnAttribute)
        programmingError("LayoutDirectives", QStringLiteral("not supported"));
    return attribute;
}

LayoutDirective LayoutDirective::relationshipWithContainer(D subjectEdge, D containerEdge, double inset) const
{
    return LayoutDirective(std::make_shared<RelationshipWithContainer>(
        *this, inset, subjectEdge, containerEdge, LayoutPriority::defaultHigh));
}

LayoutDirective LayoutDirective::pinTopRight(double inset) const
{
    // The right edge gets -inset so the subject stays inside the container: with inset 8, right ==
    // container.right - 8 and top == container.top + 8.
    return subjectFirstList({relationshipWithContainer(D::right, D::right, -inset),
                             relationshipWithContainer(D::top, D::top, inset)});
}

LayoutDirective LayoutDirective::pinCorner(D first, D second, double inset) const
{
    // Both edges get the inset exactly as passed, with the same edge on the subject and on the
    // container.
    return subjectFirstList(
        {relationshipWithContainer(first, first, inset), relationshipWithContainer(second, second, inset)});
}

LayoutDirective LayoutDirective::fillContainer(AxisEnum along) const
{
    switch (along) {
    case AxisEnum::x:
        return subjectFirstList({pinLeft(0), pinRight(0)});
    case AxisEnum::y:
        return subjectFirstList({pinTop(0), pinBottom(0)});
    case AxisEnum::both:
        break;
    }
    // AxisEnum::both breaks out of the switch and pins all four edges; x and y pin two each.
    return subjectFirstList({pinTop(0), pinBottom(0), pinLeft(0), pinRight(0)});
}

LayoutDirective LayoutDirective::relationship(const LayoutDirective& to, D subjectEdge, D objectEdge,
                                              double inset) const
{
    return LayoutDirective(std::make_shared<Relationship>(*this, to, inset, subjectEdge, objectEdge,
                                                          LayoutPriority::defaultHigh));
}

LayoutDirective LayoutDirective::constantValue(LayoutAttribute attribute, LayoutRelation relatedBy,
                                               double value) const
{
    return LayoutDirective(
        std::make_shared<ConstantValue>(*this, attribute, relatedBy, value, LayoutPriority::defaultHigh));
}

LayoutDirective LayoutDirective::relativeValue(LayoutAttribute attribute, LayoutRelation relatedBy,
                                               const LayoutDirective& to) const
{
    return LayoutDirective(std::make_shared<RelativeValue>(*this, to, attribute, relatedBy));
}

LayoutDirective LayoutDirective::withDefaultLowPriority() const
{
    // An error follows when the node returns no copy.
    auto node = m_node->withPriority(LayoutPriority::defaultLow);
    if (!node)
        programmingError("LayoutDirectives", QStringLiteral("this directive has no priority"));
    return LayoutDirective(node);
}

LayoutDirective LayoutDirective::withDefaultHighPriority() const
{
    auto node = m_node->withPriority(LayoutPriority::defaultHigh);
    if (!node)
        programmingError("LayoutDirectives", QStringLiteral("this directive has no priority"));
    return LayoutDirective(node);
}

void applyLayoutDirectives(const LayoutDirectiveList& directives, QWidget* container)
{
    // One addConstraints call per directive, each to that directive's own target, in list order.
    for (const LayoutDirective& directive : directives) {
        const LayoutConstraintList constraints = directive.constraints(container);
        addConstraints(directive.targetView(container), constraints);
    }
}

LayoutDirective subjectFirstList(LayoutDirectiveList elements)
{
    return LayoutDirective(std::make_shared<SubjectFirstList>(std::move(elements)));
}

namespace LayoutRecipeNamespace {

// The node is built from a copy of the tag, because m_tag is moved from the parameter afterwards.
Tag::Tag(LayoutTagPtr tag)
    : LayoutDirective(std::make_shared<TagSubject>(tag))
    , m_tag(std::move(tag))
{
}

LayoutDirective View(QWidget* directSubjectView)
{
    return LayoutDirective(std::make_shared<ViewSubject>(directSubjectView));
}

LayoutDirective Block(LayoutTagPtr tag, std::function<LayoutDirectiveList()> layoutDirectives)
{
    return LayoutDirective(std::make_shared<BlockSubject>(std::move(tag), std::move(layoutDirectives)));
}

} // namespace LayoutRecipeNamespace

LayoutDirective align(const LayoutDirective& subject, const LayoutDirectiveList& with,
                      SmartLayoutDirectionsType direction)
{
    LayoutDirectiveList elements;
    // One element per entry of `with`. An empty `with` yields a list whose subjectView is an
    // error.
    for (const LayoutDirective& other : with)
        elements.push_back(subject.align(direction, other));
    return subjectFirstList(std::move(elements));
}

LayoutDirective alignBaselines(const LayoutDirective& subject, const LayoutDirectiveList& with)
{
    return align(subject, with, SmartLayoutDirectionsType::baseline);
}

LayoutDirective alignCentersY(const LayoutDirective& subject, const LayoutDirectiveList& with)
{
    return align(subject, with, SmartLayoutDirectionsType::centerY);
}

LayoutDirective placeSideBySide(const LayoutDirective& first, const LayoutDirective& second)
{
    // second is placed after first with a constant of 8.
    return second.after(first, 8);
}
LayoutDirective pinLeftToContainer(const LayoutDirective& subject)
{
    return subject.pinLeft(8);
}
LayoutDirective pinRightToContainer(const LayoutDirective& subject)
{
    // The right pin gets -8, where the other container pins get 8.
    return subject.pinRight(-8);
}
LayoutDirective pinTopToContainer(const LayoutDirective& subject)
{
    return subject.pinTop(8);
}

LayoutDirectiveList widthForAll(const LayoutDirectiveList& subjects, double value)
{
    return constantValueForAll(subjects, LayoutAttribute::Width, LayoutRelation::Equal, value);
}

LayoutDirectiveList constantValueForAll(const LayoutDirectiveList& subjects, LayoutAttribute attribute,
                                        LayoutRelation relatedBy, double value)
{
    LayoutDirectiveList result;
    // Each subject gets its own ConstantValue at defaultHigh, in the order of `subjects`.
    for (const LayoutDirective& subject : subjects)
        result.push_back(subject.constantValue(attribute, relatedBy, value));
    return result;
}

} // namespace corvantis
