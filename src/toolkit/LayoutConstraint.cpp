/*
 * Stores layout constraints on the views that hold them and answers the per-view questions a
 * constraint layout asks. Each holder view gets one ConstraintHolder child that keeps its list.
 * Adding or removing constraints updates that list, sets each constraint's holder and invalidates
 * the nearest ConstraintLayout at or above the holder; adding also ensures that the constrained
 * items' parents have one. Hugging and compression priorities live in dynamic widget properties
 * with type-based defaults. Intrinsic sizes and baselines are derived from size hints and font
 * metrics.
 */
#include "toolkit/LayoutConstraint.h"

#include "toolkit/ConstraintLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace corvantis {

namespace {

// The constraints a view holds live in a child object, so they go with the view.
class ConstraintHolder : public QObject {
public:
    explicit ConstraintHolder(QWidget* view)
        : QObject(view)
    {
        // The name only labels the child for inspection; holderOf finds it by type.
        setObjectName(QStringLiteral("corvantis-constraints"));
    }
    LayoutConstraintList constraints;
};

ConstraintHolder* holderOf(const QWidget* view, bool create)
{
    if (!view)
        return nullptr;
    // A holder is created only when none is found, so each view has at most one ConstraintHolder.
    for (QObject* child : view->children())
        if (auto* holder = dynamic_cast<ConstraintHolder*>(child))
            return holder;
    // With create false, a view that holds no constraints yields null, so read-only lookups never
    // add a child.
    return create ? new ConstraintHolder(const_cast<QWidget*>(view)) : nullptr;
}

const char* priorityProperty(bool hugging, Qt::Orientation orientation)
{
    // There is one property name per role and orientation, so horizontal and vertical priorities
    // are set independently.
    if (hugging)
        return orientation == Qt::Horizontal ? "corvantisHuggingH" : "corvantisHuggingV";
    return orientation == Qt::Horizontal ? "corvantisCompressionH" : "corvantisCompressionV";
}

// Marks the nearest constraint layout at or above the view; leaves get none of their own.
void invalidateLayoutOf(QWidget* view)
{
    // The walk stops at the first ConstraintLayout, or after checking a window, so it never climbs
    // past a window.
    for (QWidget* widget = view; widget; widget = widget->parentWidget()) {
        if (auto* layout = qobject_cast<ConstraintLayout*>(widget->layout())) {
            layout->invalidateStructure();
            return;
        }
        if (widget->isWindow())
            return;
    }
}

QString attributeName(LayoutAttribute attribute)
{
    static const char* const names[] = {"none",    "left",         "right",        "top",    "bottom",
                                        "leading", "trailing",     "width",        "height", "centerX",
                                        "centerY", "lastBaseline", "firstBaseline"};
    const int index = static_cast<int>(attribute);
    // Names are indexed by the attribute's numeric value; anything outside 0 to 12 prints "?".
    return QString::fromLatin1(index >= 0 && index <= 12 ? names[index] : "?");
}

QString viewName(const QWidget* view)
{
    if (!view)
        return QStringLiteral("nil");
    const QString name = view->objectName();
    // A label named "title" prints as "QLabel[title]"; an unnamed view prints only its class name.
    return QString::fromLatin1(view->metaObject()->className()) +
           (name.isEmpty() ? QString() : u'[' + name + u']');
}

} // namespace

LayoutConstraintPtr LayoutConstraint::make(QWidget* firstItem, LayoutAttribute firstAttribute,
                                           LayoutRelation relation, QWidget* secondItem,
                                           LayoutAttribute secondAttribute, double multiplier,
                                           double constant)
{
    // make only records the fields; the constraint has no holder and keeps its default priority
    // until it is added with addConstraints.
    LayoutConstraintPtr constraint(new LayoutConstraint());
    constraint->m_firstItem = firstItem;
    constraint->m_firstAttribute = firstAttribute;
    constraint->m_relation = relation;
    constraint->m_secondItem = secondItem;
    constraint->m_secondAttribute = secondAttribute;
    constraint->m_multiplier = multiplier;
    constraint->m_constant = constant;
    return constraint;
}

void LayoutConstraint::setPriority(float priority)
{
    m_priority = priority;
    // For a constraint not yet held, m_holder is null and nothing is invalidated.
    invalidateLayoutOf(m_holder);
}

QString LayoutConstraint::description() const
{
    const char* relationText = m_relation == LayoutRelation::Equal             ? " == "
                               : m_relation == LayoutRelation::LessThanOrEqual ? " <= "
                                                                               : " >= ";
    QString text =
        viewName(m_firstItem) + u'.' + attributeName(m_firstAttribute) + QString::fromLatin1(relationText);
    // Without a second item or attribute, the constraint prints as a constant, e.g. "QLabel.width
    // == 120" followed by " @" and the priority.
    if (m_secondItem && m_secondAttribute != LayoutAttribute::NotAnAttribute) {
        text += viewName(m_secondItem) + u'.' + attributeName(m_secondAttribute);
        // The multiplier appears only when it is not 1, while the constant is always shown, as in
        // "QLabel.left == QLineEdit.right + 8".
        if (m_multiplier != 1)
            text += QStringLiteral(" * ") + QString::number(m_multiplier);
        text += QStringLiteral(" + ") + QString::number(m_constant);
    } else {
        text += QString::number(m_constant);
    }
    return text + QStringLiteral(" @") + QString::number(m_priority);
}

void addConstraints(QWidget* holder, const LayoutConstraintList& constraints)
{
    if (!holder)
        return;
    ConstraintHolder* store = holderOf(holder, true);
    for (const LayoutConstraintPtr& constraint : constraints) {
        // Null entries are skipped, but the holder child has already been created even if every
        // entry is null.
        if (!constraint)
            continue;
        // The holder is recorded so that setPriority can later invalidate the right layout.
        constraint->m_holder = holder;
        store->constraints.push_back(constraint);
        // Every superview of a constrained view takes part in the layout of its root.
        for (QWidget* item : {constraint->firstItem(), constraint->secondItem()})
            if (item && item->parentWidget())
                ConstraintLayout::ensure(item->parentWidget());
    }
    // Invalidation happens once for the whole list, not once per constraint.
    invalidateLayoutOf(holder);
}

void addConstraint(QWidget* holder, const LayoutConstraintPtr& constraint)
{
    addConstraints(holder, {constraint});
}

void removeConstraints(QWidget* holder, const LayoutConstraintList& constraints)
{
    ConstraintHolder* store = holderOf(holder, false);
    if (!store)
        return;
    for (const LayoutConstraintPtr& constraint : constraints) {
        auto& list = store->constraints;
        // Only the first matching pointer is erased; constraints this view does not hold are
        // ignored and keep their holder.
        auto it = std::find(list.begin(), list.end(), constraint);
        if (it != list.end()) {
            list.erase(it);
            constraint->m_holder = nullptr;
        }
    }
    invalidateLayoutOf(holder);
}

LayoutConstraintList constraintsHeldBy(const QWidget* holder)
{
    const ConstraintHolder* store = holderOf(holder, false);
    // The list is returned by value, so adding to or erasing from the result leaves the held list
    // unchanged.
    return store ? store->constraints : LayoutConstraintList{};
}

std::vector<QWidget*> subviews(const QWidget* view)
{
    std::vector<QWidget*> result;
    if (!view)
        return result;
    // Only widget children are returned, in children() order; the ConstraintHolder is not a widget
    // and is skipped.
    for (QObject* child : view->children())
        if (child->isWidgetType())
            result.push_back(static_cast<QWidget*>(child));
    return result;
}

void setContentHuggingPriority(QWidget* view, Qt::Orientation orientation, float priority)
{
    view->setProperty(priorityProperty(true, orientation), priority);
    // updateGeometry tells the enclosing layout that the view's size preferences changed.
    view->updateGeometry();
}

void setContentCompressionResistancePriority(QWidget* view, Qt::Orientation orientation, float priority)
{
    view->setProperty(priorityProperty(false, orientation), priority);
    view->updateGeometry();
}

float contentHuggingPriority(const QWidget* view, Qt::Orientation orientation)
{
    const QVariant value = view->property(priorityProperty(true, orientation));
    if (value.isValid())
        return value.toFloat();
    // Controls keep their height; text fields and labels may widen.
    const bool control = qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QLineEdit*>(view) ||
                         qobject_cast<const QComboBox*>(view) || qobject_cast<const QLabel*>(view);
    // Unset hugging is defaultHigh only vertically for buttons, line edits, combo boxes and
    // labels; every other case, including all horizontal ones, is defaultLow.
    return orientation == Qt::Vertical && control ? LayoutPriority::defaultHigh : LayoutPriority::defaultLow;
}

float contentCompressionResistancePriority(const QWidget* view, Qt::Orientation orientation)
{
    const QVariant value = view->property(priorityProperty(false, orientation));
    // Unset compression resistance is defaultHigh in both orientations for every view.
    return value.isValid() ? value.toFloat() : LayoutPriority::defaultHigh;
}

QSizeF intrinsicContentSize(const QWidget* view)
{
    // A provider's own answer wins over the size hint, so SingleLineLabel reports its font-based
    // height and no width.
    if (const auto* provider = dynamic_cast<const IntrinsicSizeProvider*>(view))
        return provider->intrinsicContentSize();
    // A container's size comes from its constraints.
    if (qobject_cast<ConstraintLayout*>(view->layout()))
        return {noIntrinsicMetric, noIntrinsicMetric};
    // Negative hint dimensions, which Qt uses to mean no hint, become noIntrinsicMetric.
    const QSize hint = view->sizeHint();
    // Editable fields take their width from the layout, never from their text.
    if (qobject_cast<const QLineEdit*>(view))
        return {noIntrinsicMetric, hint.height() >= 0 ? double(hint.height()) : noIntrinsicMetric};
    return {hint.width() >= 0 ? double(hint.width()) : noIntrinsicMetric,
            hint.height() >= 0 ? double(hint.height()) : noIntrinsicMetric};
}

namespace {

double intrinsicHeight(const QWidget* view)
{
    const double height = intrinsicContentSize(view).height();
    // With no intrinsic height, the view's current height is used.
    return height >= 0 ? height : view->height();
}

bool textStartsAtTop(const QWidget* view)
{
    const auto* label = qobject_cast<const QLabel*>(view);
    // Only QLabels aligned to the top count; every other widget is treated as vertically centred.
    return label && (label->alignment() & Qt::AlignTop);
}

} // namespace

double firstBaselineOffsetFromTop(const QWidget* view)
{
    const QFontMetricsF metrics(view->font());
    // For centred text with an intrinsic height of 22, a font height of 16 and an ascent of 12,
    // the baseline is (22 - 16) / 2 + 12 = 15 from the top.
    if (textStartsAtTop(view))
        return view->contentsMargins().top() + metrics.ascent();
    // Single-line controls centre their text vertically.
    return (intrinsicHeight(view) - metrics.height()) / 2 + metrics.ascent();
}

double lastBaselineOffsetFromBottom(const QWidget* view)
{
    const QFontMetricsF metrics(view->font());
    // Text set from the top fills the view down to its last line.
    if (textStartsAtTop(view))
        return view->contentsMargins().bottom() + metrics.descent();
    // With the same height of 22 and font height of 16, a descent of 4 puts the baseline 3 + 4 = 7
    // above the bottom.
    return (intrinsicHeight(view) - metrics.height()) / 2 + metrics.descent();
}

void layoutSubtreeIfNeeded(QWidget* view)
{
    for (QWidget* widget = view; widget; widget = widget->parentWidget()) {
        auto* layout = qobject_cast<ConstraintLayout*>(widget->layout());
        if (layout) {
            // layoutNow runs on the root layout of the nearest constraint layout, not on that
            // layout itself. If no constraint layout is found up to the window, nothing is laid
            // out.
            layout->rootLayout()->layoutNow();
            return;
        }
        if (widget->isWindow())
            return;
    }
}

} // namespace corvantis
