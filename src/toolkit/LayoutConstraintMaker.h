#pragma once

#include "toolkit/LayoutConstraint.h"

#include <functional>
#include <memory>

namespace corvantis {

enum class SmartLayoutDirectionsType {
    below = 0,
    above = 1,
    before = 2,
    after = 3,
    top = 4,
    bottom = 5,
    left = 6,
    right = 7,
    centerX = 8,
    centerY = 9,
    baseline = 10,
    firstBaseline = 11,
    lastBaseline = 12,
};

// The edge a direction names; `baseline` is the first baseline. The four relative placements name none.
[[nodiscard]] LayoutAttribute layoutAttribute(SmartLayoutDirectionsType direction);
// The subject's and the related view's attributes for a direction: `below` puts the subject's top at
// the other's bottom, `after` its left at the other's right, and so on.
[[nodiscard]] std::pair<LayoutAttribute, LayoutAttribute> attributePair(SmartLayoutDirectionsType direction);

class LayoutConstraintMakerWithRelation;

// Turns a chain of calls about one subject view into constraints, in call order.
class LayoutConstraintMaker {
public:
    explicit LayoutConstraintMaker(QWidget* subject)
        : m_subject(subject)
    {
    }

    [[nodiscard]] QWidget* subject() const { return m_subject; }
    [[nodiscard]] LayoutConstraintList& constraints() { return m_constraints; }
    [[nodiscard]] const LayoutConstraintList& constraints() const { return m_constraints; }

    // Top, bottom, left and right equal to the superview's.
    LayoutConstraintMaker& edges();
    [[nodiscard]] LayoutConstraintMakerWithRelation relation(QWidget* view);
    [[nodiscard]] LayoutConstraintMakerWithRelation superview();
    // The view the current bricks factory placed before the subject.
    [[nodiscard]] LayoutConstraintMakerWithRelation previous();

    LayoutConstraintMaker& widthEqual(double value);
    LayoutConstraintMaker& widthAtLeast(double value);
    LayoutConstraintMaker& widthAtMost(double value);
    LayoutConstraintMaker& heightEqual(double value);
    LayoutConstraintMaker& heightAtLeast(double value);
    LayoutConstraintMaker& heightAtMost(double value);

    // Change the priority of the constraint made last; nothing when there is none.
    void lowPriority();
    void highPriority();
    void setLastPriority(float priority);

    using Callback = std::function<void(LayoutConstraintMaker&)>;
    [[nodiscard]] static LayoutConstraintList makeConstraints(QWidget* view, const Callback& callback);

private:
    LayoutConstraintMaker& size(LayoutAttribute attribute, LayoutRelation relation, double value);

    QWidget* m_subject;
    LayoutConstraintList m_constraints;
};

using LayoutCallback = LayoutConstraintMaker::Callback;

// One step of a chain that relates the subject to another view. All relations are equalities.
class LayoutConstraintMakerWithRelation {
public:
    LayoutConstraintMakerWithRelation(LayoutConstraintMaker& container, QWidget* relation)
        : m_container(&container)
        , m_relation(relation)
    {
    }

    [[nodiscard]] QWidget* relation() const { return m_relation; }

    LayoutConstraintMakerWithRelation& width(double multipliedBy);
    LayoutConstraintMakerWithRelation& height(double multipliedBy);
    LayoutConstraintMakerWithRelation& smartAlign(SmartLayoutDirectionsType direction, double constant);
    LayoutConstraintMakerWithRelation& align(LayoutAttribute subject, LayoutAttribute related,
                                             double constant);

    // With the spacing of the current bricks factory: inward from a container, away from a neighbour.
    LayoutConstraintMakerWithRelation& smartAlign(SmartLayoutDirectionsType direction);
    LayoutConstraintMakerWithRelation& align(LayoutAttribute subject, LayoutAttribute related);
    LayoutConstraintMakerWithRelation& alignWithFactoryInset(LayoutAttribute subject,
                                                             LayoutAttribute related);

    void lowPriority() { m_container->lowPriority(); }
    void fittingSizePriority() { m_container->setLastPriority(LayoutPriority::fittingSizeCompression); }
    void highPriority() { m_container->highPriority(); }

private:
    LayoutConstraintMaker* m_container;
    QWidget* m_relation;
};

// Adds the subview, then the constraints the callback makes for it, to `view`.
void addSubview(QWidget* view, QWidget* subview, const LayoutCallback& constraints);
// Adds the constraints the callback makes for `view` to the view itself.
void addLayoutConstraints(QWidget* view, const LayoutCallback& constraints);
// Adds a subview as the platform does: shown with its superview unless it was hidden on purpose.
void addSubview(QWidget* view, QWidget* subview);

} // namespace corvantis
