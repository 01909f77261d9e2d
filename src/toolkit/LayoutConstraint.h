#pragma once

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace corvantis {

// Edges and sizes of a view, numbered as the layout vocabulary numbers them.
enum class LayoutAttribute : int {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    LastBaseline = 11,
    FirstBaseline = 12,
};

enum class LayoutRelation : int { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

namespace LayoutPriority {
inline constexpr float required = 1000;
inline constexpr float defaultHigh = 750;
inline constexpr float defaultLow = 250;
inline constexpr float fittingSizeCompression = 50;
} // namespace LayoutPriority

// firstItem.firstAttribute (relation) secondItem.secondAttribute * multiplier + constant, at a priority.
// Views are held weakly: a constraint on a deleted view is left out of the layout.
class LayoutConstraint {
public:
    [[nodiscard]] static std::shared_ptr<LayoutConstraint>
    make(QWidget* firstItem, LayoutAttribute firstAttribute, LayoutRelation relation, QWidget* secondItem,
         LayoutAttribute secondAttribute, double multiplier, double constant);

    [[nodiscard]] QWidget* firstItem() const { return m_firstItem; }
    [[nodiscard]] LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    [[nodiscard]] LayoutRelation relation() const { return m_relation; }
    [[nodiscard]] QWidget* secondItem() const { return m_secondItem; }
    [[nodiscard]] LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    [[nodiscard]] double multiplier() const { return m_multiplier; }
    [[nodiscard]] double constant() const { return m_constant; }
    [[nodiscard]] float priority() const { return m_priority; }
    void setPriority(float priority);
    // Set when the constraint was added to a view; it then takes part in that view's layout.
    [[nodiscard]] bool isActive() const { return !m_holder.isNull(); }
    [[nodiscard]] QWidget* holder() const { return m_holder; }
    [[nodiscard]] QString description() const;

private:
    friend void addConstraints(QWidget*, const std::vector<std::shared_ptr<LayoutConstraint>>&);
    friend void removeConstraints(QWidget*, const std::vector<std::shared_ptr<LayoutConstraint>>&);
    LayoutConstraint() = default;

    QPointer<QWidget> m_firstItem;
    LayoutAttribute m_firstAttribute = LayoutAttribute::NotAnAttribute;
    LayoutRelation m_relation = LayoutRelation::Equal;
    QPointer<QWidget> m_secondItem;
    LayoutAttribute m_secondAttribute = LayoutAttribute::NotAnAttribute;
    double m_multiplier = 1;
    double m_constant = 0;
    float m_priority = LayoutPriority::required;
    QPointer<QWidget> m_holder;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;
using LayoutConstraintList = std::vector<LayoutConstraintPtr>;

// Adds constraints to a view, which holds them for as long as it lives. Any view of the same
// constraint root may hold them; the root's layout gathers them all.
void addConstraints(QWidget* holder, const LayoutConstraintList& constraints);
void addConstraint(QWidget* holder, const LayoutConstraintPtr& constraint);
void removeConstraints(QWidget* holder, const LayoutConstraintList& constraints);
[[nodiscard]] LayoutConstraintList constraintsHeldBy(const QWidget* holder);

// The child widgets of a view in their stacking order: the view's subviews.
[[nodiscard]] std::vector<QWidget*> subviews(const QWidget* view);

// How strongly a view keeps to its intrinsic size: hugging stops it growing, compression
// resistance stops it shrinking.
void setContentHuggingPriority(QWidget* view, Qt::Orientation orientation, float priority);
void setContentCompressionResistancePriority(QWidget* view, Qt::Orientation orientation, float priority);
[[nodiscard]] float contentHuggingPriority(const QWidget* view, Qt::Orientation orientation);
[[nodiscard]] float contentCompressionResistancePriority(const QWidget* view, Qt::Orientation orientation);

inline constexpr double noIntrinsicMetric = -1;

// Implemented by views whose intrinsic size is not their size hint (walls report none).
class IntrinsicSizeProvider {
public:
    virtual ~IntrinsicSizeProvider() = default;
    [[nodiscard]] virtual QSizeF intrinsicContentSize() const = 0;
};

[[nodiscard]] QSizeF intrinsicContentSize(const QWidget* view);
// Distances of the first baseline from the top and of the last baseline from the bottom, from the
// view's font metrics at its intrinsic height.
[[nodiscard]] double firstBaselineOffsetFromTop(const QWidget* view);
[[nodiscard]] double lastBaselineOffsetFromBottom(const QWidget* view);

// Solves and applies the layout of the constraint root that holds the view, now.
void layoutSubtreeIfNeeded(QWidget* view);

} // namespace corvantis
