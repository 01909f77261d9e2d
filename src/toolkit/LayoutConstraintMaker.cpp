/*
 * Turns direction names into pairs of layout attributes, and builds constraints for one subject
 * view from a chain of calls. A LayoutConstraintMaker gathers constraints in its list. Each
 * LayoutConstraintMakerWithRelation step keeps a pointer back to that maker and pushes into the
 * same list, so the list stays in call order and the priority setters always act on the constraint
 * pushed last. makeConstraints runs a callback against a fresh maker, and addSubview or
 * addLayoutConstraints hands the result to addConstraints on the view that will hold it. Steps
 * that use factory insets or previous() need a current BricksFactory.
 */
#include "toolkit/LayoutConstraintMaker.h"

#include "toolkit/BricksFactory.h"
#include "toolkit/ProgrammingError.h"

#include <QWidget>

namespace corvantis {

LayoutAttribute layoutAttribute(SmartLayoutDirectionsType direction)
{
    using D = SmartLayoutDirectionsType;
    switch (direction) {
    case D::top:
        return LayoutAttribute::Top;
    case D::bottom:
        return LayoutAttribute::Bottom;
    case D::left:
        return LayoutAttribute::Left;
    case D::right:
        return LayoutAttribute::Right;
    case D::centerX:
        return LayoutAttribute::CenterX;
    case D::centerY:
        return LayoutAttribute::CenterY;
    case D::baseline:
    case D::firstBaseline:
        return LayoutAttribute::FirstBaseline;
    case D::lastBaseline:
        return LayoutAttribute::LastBaseline;
    case D::below:
    case D::above:
    case D::before:
    case D::after:
        break;
    }
    // The four relative placements break out of the switch and reach this line, as does any value
    // outside the enum.
    return LayoutAttribute::NotAnAttribute;
}

std::pair<LayoutAttribute, LayoutAttribute> attributePair(SmartLayoutDirectionsType direction)
{
    using D = SmartLayoutDirectionsType;
    switch (direction) {
    case D::below:
        return {LayoutAttribute::Top, LayoutAttribute::Bottom};
    case D::above:
        return {LayoutAttribute::Bottom, LayoutAttribute::Top};
    case D::before:
        return {LayoutAttribute::Right, LayoutAttribute::Left};
    case D::after:
        return {LayoutAttribute::Left, LayoutAttribute::Right};
    default:
        break;
    }
    // Directions that name a single edge relate the same attribute on both views, so centerX gives
    // {CenterX, CenterX}.
    return {layoutAttribute(direction), layoutAttribute(direction)};
}

LayoutConstraintMaker& LayoutConstraintMaker::edges()
{
    using D = SmartLayoutDirectionsType;
    // superview() reports an error when the subject has no parent. Each smartAlign with constant 0
    // pushes one Equal constraint, giving four in the order top, bottom, left, right. A
    // lowPriority() called after edges() therefore changes only the right one.
    auto step = superview();
    step.smartAlign(D::top, 0).smartAlign(D::bottom, 0).smartAlign(D::left, 0).smartAlign(D::right, 0);
    return *this;
}

LayoutConstraintMakerWithRelation LayoutConstraintMaker::relation(QWidget* view)
{
    // The step points back at this maker, so it must not outlive it.
    return {*this, view};
}

LayoutConstraintMakerWithRelation LayoutConstraintMaker::superview()
{
    // The parent is read when this is called. addSubview with a callback parents the subview
    // before it runs the callback, and that order is what lets superview() work there.
    QWidget* parent = m_subject->parentWidget();
    if (!parent)
        programmingError("LayoutConstraintMaker",
                         QStringLiteral("superview called on a view without a superview"));
    return {*this, parent};
}

LayoutConstraintMakerWithRelation LayoutConstraintMaker::previous()
{
    // A missing factory and a factory with no previous view both end in the same error.
    BricksFactory* factory = BricksFactory::current().get();
    QWidget* view = factory ? factory->previous() : nullptr;
    if (!view)
        programmingError("BricksFactory", QStringLiteral("previous called but does not exist"));
    return {*this, view};
}

LayoutConstraintMaker& LayoutConstraintMaker::size(LayoutAttribute attribute, LayoutRelation relation,
                                                   double value)
{
    // With no second item and a multiplier of 1, the value becomes the constant: widthAtLeast(40)
    // gives subject.Width >= 40.
    m_constraints.push_back(LayoutConstraint::make(m_subject, attribute, relation, nullptr,
                                                   LayoutAttribute::NotAnAttribute, 1, value));
    return *this;
}

LayoutConstraintMaker& LayoutConstraintMaker::widthEqual(double v)
{
    return size(LayoutAttribute::Width, LayoutRelation::Equal, v);
}
LayoutConstraintMaker& LayoutConstraintMaker::widthAtLeast(double v)
{
    return size(LayoutAttribute::Width, LayoutRelation::GreaterThanOrEqual, v);
}
LayoutConstraintMaker& LayoutConstraintMaker::widthAtMost(double v)
{
    return size(LayoutAttribute::Width, LayoutRelation::LessThanOrEqual, v);
}
LayoutConstraintMaker& LayoutConstraintMaker::heightEqual(double v)
{
    return size(LayoutAttribute::Height, LayoutRelation::Equal, v);
}
LayoutConstraintMaker& LayoutConstraintMaker::heightAtLeast(double v)
{
    return size(LayoutAttribute::Height, LayoutRelation::GreaterThanOrEqual, v);
}
LayoutConstraintMaker& LayoutConstraintMaker::heightAtMost(double v)
{
    return size(LayoutAttribute::Height, LayoutRelation::LessThanOrEqual, v);
}

void LayoutConstraintMaker::lowPriority()
{
    setLastPriority(LayoutPriority::defaultLow);
}
void LayoutConstraintMaker::highPriority()
{
    setLastPriority(LayoutPriority::defaultHigh);
}

void LayoutConstraintMaker::setLastPriority(float priority)
{
    // On an empty list this does nothing; it never creates a constraint.
    if (!m_constraints.empty())
        m_constraints.back()->setPriority(priority);
}

LayoutConstraintList LayoutConstraintMaker::makeConstraints(QWidget* view, const Callback& callback)
{
    // The maker lives only for this call. Its list is copied into the return value, and a null
    // callback gives an empty list.
    LayoutConstraintMaker maker(view);
    if (callback)
        callback(maker);
    return maker.constraints();
}

LayoutConstraintMakerWithRelation& LayoutConstraintMakerWithRelation::width(double multipliedBy)
{
    // multipliedBy scales the related view's width: 0.5 makes the subject half as wide as the
    // related view.
    m_container->constraints().push_back(
        LayoutConstraint::make(m_container->subject(), LayoutAttribute::Width, LayoutRelation::Equal,
                               m_relation, LayoutAttribute::Width, multipliedBy, 0));
    return *this;
}

LayoutConstraintMakerWithRelation& LayoutConstraintMakerWithRelation::height(double multipliedBy)
{
    m_container->constraints().push_back(
        LayoutConstraint::make(m_container->subject(), LayoutAttribute::Height, LayoutRelation::Equal,
                               m_relation, LayoutAttribute::Height, multipliedBy, 0));
    return *this;
}

LayoutConstraintMakerWithRelation&
LayoutConstraintMakerWithRelation::smartAlign(SmartLayoutDirectionsType direction, double constant)
{
    // below with constant 8 gives subject.Top == related.Bottom + 8.
    const auto [subject, related] = attributePair(direction);
    return align(subject, related, constant);
}

LayoutConstraintMakerWithRelation&
LayoutConstraintMakerWithRelation::align(LayoutAttribute subject, LayoutAttribute related, double constant)
{
    m_container->constraints().push_back(LayoutConstraint::make(
        m_container->subject(), subject, LayoutRelation::Equal, m_relation, related, 1, constant));
    return *this;
}

LayoutConstraintMakerWithRelation&
LayoutConstraintMakerWithRelation::smartAlign(SmartLayoutDirectionsType direction)
{
    const auto [subject, related] = attributePair(direction);
    return alignWithFactoryInset(subject, related);
}

LayoutConstraintMakerWithRelation& LayoutConstraintMakerWithRelation::align(LayoutAttribute subject,
                                                                            LayoutAttribute related)
{
    return alignWithFactoryInset(subject, related);
}

LayoutConstraintMakerWithRelation&
LayoutConstraintMakerWithRelation::alignWithFactoryInset(LayoutAttribute subject, LayoutAttribute related)
{
    // Without a factory this is an error. The inset is looked up by the subject's attribute, not
    // by the related one.
    const std::shared_ptr<BricksFactory>& factory = BricksFactory::current();
    if (!factory)
        programmingError("BricksFactory");
    return align(subject, related, factory->inset(subject));
}

void addSubview(QWidget* view, QWidget* subview)
{
    // This must be read before setParent, because reparenting hides the widget. A widget that was
    // never explicitly shown or hidden is always shown here.
    const bool hiddenOnPurpose =
        subview->testAttribute(Qt::WA_WState_ExplicitShowHide) && subview->isHidden();
    subview->setParent(view);
    if (!hiddenOnPurpose)
        subview->show();
}

void addSubview(QWidget* view, QWidget* subview, const LayoutCallback& constraints)
{
    addSubview(view, subview);
    // The subview's constraints are held by the superview, not by the subview itself.
    addConstraints(view, LayoutConstraintMaker::makeConstraints(subview, constraints));
}

void addLayoutConstraints(QWidget* view, const LayoutCallback& constraints)
{
    // Here the subject and the holder are the same view.
    addConstraints(view, LayoutConstraintMaker::makeConstraints(view, constraints));
}

} // namespace corvantis
