/*
 * Lays rows out as a constraint-driven stack and lets rows hide themselves based on user-default
 * flags. FragmentStackView keeps an ordered list of arranged subviews and acts as a
 * ConstraintGenerator. Every change to orientation, spacing, insets, order or a row's visibility
 * priority goes through relayout, which invalidates the structure of the stack's ConstraintLayout.
 * Visibility is a float priority stored as a widget property; rows at or below
 * visibilityNotVisible are hidden and left out of the chain. HideableFragmentWall registers its
 * defaults and one KVOResponder per key in didInstall, and each change re-evaluates its expression
 * and calls hideView or showView on the stack.
 */
#include "toolkit/FragmentStackView.h"

#include "platform/UserDefaults.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/commons/DefaultsStorage.h"
#include "toolkit/commons/KVOResponder.h"

#include <QPainter>

#include <algorithm>

namespace corvantis {

void FragmentWall::didInstall(FragmentStackView*) {}

FragmentStackView::FragmentStackView(QWidget* parent)
    : QWidget(parent)
{
    // The stack is placed by constraints rather than by an autoresizing mask, and it gets a
    // ConstraintLayout up front so relayout has one to invalidate.
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    ConstraintLayout::ensure(this);
}

void FragmentStackView::relayout()
{
    if (auto* layout = ConstraintLayout::ensure(this))
        layout->invalidateStructure();
}

void FragmentStackView::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    relayout();
}

void FragmentStackView::setSpacing(double spacing)
{
    m_spacing = spacing;
    relayout();
}

void FragmentStackView::setEdgeInsets(const QMarginsF& insets)
{
    m_edgeInsets = insets;
    relayout();
}

void FragmentStackView::pruneArranged()
{
    // Entries whose widget was deleted (null QPointer) or moved to another parent are dropped, so
    // the list keeps only live children of this stack.
    std::erase_if(m_arranged,
                  [this](const QPointer<QWidget>& view) { return !view || view->parentWidget() != this; });
}

void FragmentStackView::addArrangedSubview(QWidget* view)
{
    insertArrangedSubview(view, int(m_arranged.size()));
}

void FragmentStackView::insertArrangedSubview(QWidget* view, int index)
{
    pruneArranged();
    // Erasing the view first turns re-inserting an already arranged view into a move, not a
    // duplicate, and the index then refers to the shortened list. For example, with [a,b,c],
    // inserting a at 2 gives [b,c] and then [b,c,a].
    std::erase(m_arranged, view);
    if (view->parentWidget() != this)
        addSubview(this, view);
    setTranslatesAutoresizingMaskIntoConstraints(view, false);
    // A negative index puts the view at the front; an index past the end appends it.
    index = std::clamp(index, 0, int(m_arranged.size()));
    m_arranged.insert(m_arranged.begin() + index, view);
    relayout();
}

float FragmentStackView::visibilityPriority(const QWidget* view) const
{
    const QVariant value = view->property("corvantisVisibilityPriority");
    // A row without the property counts as visibilityMustHold, so newly added rows are visible.
    return value.isValid() ? value.toFloat() : visibilityMustHold;
}

void FragmentStackView::setVisibilityPriority(QWidget* view, float priority)
{
    view->setProperty("corvantisVisibilityPriority", priority);
    // A detached row is hidden; it keeps its own constraints.
    view->setVisible(priority > visibilityNotVisible);
    relayout();
}

void FragmentStackView::hugContentVertically()
{
    setContentHuggingPriority(this, Qt::Vertical, LayoutPriority::defaultHigh);
}

void FragmentStackView::addFragment(FragmentWall* fragment)
{
    addArrangedSubview(fragment);
    fragment->didInstall(this);
}

void FragmentStackView::insertFragmentAtTop(FragmentWall* fragment)
{
    insertArrangedSubview(fragment, 0);
    fragment->didInstall(this);
}

void FragmentStackView::insertFragmentAboveLastTwo(FragmentWall* fragment)
{
    pruneArranged();
    // Pruning first makes count reflect only live rows. With 5 rows the fragment goes to index 3,
    // just above the last two; with 0 or 1 rows it goes to the top.
    const int count = int(m_arranged.size());
    insertArrangedSubview(fragment, count < 2 ? 0 : count - 2);
    fragment->didInstall(this);
}

void FragmentStackView::hideView(QWidget* view)
{
    setVisibilityPriority(view, visibilityNotVisible);
}

void FragmentStackView::showView(QWidget* view)
{
    setVisibilityPriority(view, visibilityDetachOnlyIfNecessary);
}

LayoutConstraintList FragmentStackView::generatedConstraints()
{
    pruneArranged();
    const bool vertical = m_orientation == Qt::Vertical;
    using A = LayoutAttribute;
    using R = LayoutRelation;
    const A leadingEdge = vertical ? A::Top : A::Left;
    const A trailingEdge = vertical ? A::Bottom : A::Right;
    const A crossStart = vertical ? A::Left : A::Top;
    const A crossEnd = vertical ? A::Right : A::Bottom;
    const double insetStart = vertical ? m_edgeInsets.top() : m_edgeInsets.left();
    const double insetEnd = vertical ? m_edgeInsets.bottom() : m_edgeInsets.right();
    const double crossInsetStart = vertical ? m_edgeInsets.left() : m_edgeInsets.top();
    const double crossInsetEnd = vertical ? m_edgeInsets.right() : m_edgeInsets.bottom();
    const auto make = [](QWidget* a, A aa, R r, QWidget* b, A ba, double c,
                         float priority = LayoutPriority::required) {
        auto constraint = LayoutConstraint::make(a, aa, r, b, ba, 1, c);
        constraint->setPriority(priority);
        return constraint;
    };

    LayoutConstraintList constraints;
    QWidget* previous = nullptr;
    // Hidden rows are skipped, so the next visible row chains to the previous visible one and a
    // hidden row leaves no spacing behind.
    for (const QPointer<QWidget>& view : m_arranged) {
        if (visibilityPriority(view) <= visibilityNotVisible)
            continue;
        // The first visible row sits insetStart from the stack's leading edge; each later row
        // starts m_spacing after the previous visible row's trailing edge.
        constraints.push_back(previous ? make(view, leadingEdge, R::Equal, previous, trailingEdge, m_spacing)
                                       : make(view, leadingEdge, R::Equal, this, leadingEdge, insetStart));
        constraints.push_back(make(view, crossStart, R::Equal, this, crossStart, crossInsetStart));
        // The cross-axis end is only an upper bound, so a row may be shorter than the stack
        // across; its start is pinned at crossInsetStart. The constant is negative because the
        // row's end must stay inset from the stack's end.
        constraints.push_back(make(view, crossEnd, R::LessThanOrEqual, this, crossEnd, -crossInsetEnd));
        previous = view;
    }
    // Rows gather at the start; the stack's hugging decides how firmly it closes around them.
    const float hugging = contentHuggingPriority(this, m_orientation);
    if (previous) {
        // The required inequality keeps the last row inside the stack. The equality at hugging
        // priority pulls the stack's end onto the row; with low hugging, the stack may stay longer
        // and leave empty room after the rows.
        constraints.push_back(
            make(previous, trailingEdge, R::LessThanOrEqual, this, trailingEdge, -insetEnd));
        constraints.push_back(make(previous, trailingEdge, R::Equal, this, trailingEdge, -insetEnd, hugging));
    } else {
        // With no visible row, the stack's length along the axis is just the two insets, at
        // hugging priority; for example, vertical with top 4 and bottom 6 gives a height of 10.
        const A size = vertical ? A::Height : A::Width;
        constraints.push_back(
            make(this, size, R::Equal, nullptr, A::NotAnAttribute, insetStart + insetEnd, hugging));
    }
    return constraints;
}

void FragmentStackView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF bounds(0, 0, width(), height());
    // A drawing function takes precedence over backgroundColor; with neither, nothing is filled.
    if (backgroundDrawingFunc)
        backgroundDrawingFunc(painter, bounds);
    else if (backgroundColor)
        painter.fillRect(bounds, *backgroundColor);
    painter.end();
    QWidget::paintEvent(event);
}

bool allStoredFlagsTrue(const QStringList& keys)
{
    auto& storage = StandardUserDefaultsStorage::standard();
    // Each key is read from the standard storage at call time, so the result tracks the current
    // stored values.
    return std::all_of(keys.begin(), keys.end(), [&](const QString& key) { return storage.boolForKey(key); });
}

HideableFragmentWall::HideableFragmentWall(QWidget* parent)
    : FragmentWall(parent)
{
}

HideableFragmentWall::HideableFragmentWall(const QString& storageKey, bool initialValue)
    : FragmentWall(nullptr)
{
    configure(storageKey, initialValue);
}

void HideableFragmentWall::configure(const QString& storageKey, bool initialValue)
{
    // This replaces any keys, initial values and expression set earlier, leaving one key whose row
    // hides while its stored flag is true.
    storageKeys = {storageKey};
    initialValues = {initialValue};
    shouldHideExpression = allStoredFlagsTrue;
}

void HideableFragmentWall::updateVisibility()
{
    // Before didInstall, or once the stack is deleted, parentStackView is null and change
    // notifications are ignored.
    if (!parentStackView)
        return;
    if (shouldHideExpression(storageKeys))
        parentStackView->hideView(this);
    else
        parentStackView->showView(this);
}

void HideableFragmentWall::didInstall(FragmentStackView* stack)
{
    parentStackView = stack;
    auto& storage = StandardUserDefaultsStorage::standard();
    for (qsizetype i = 0; i < storageKeys.size(); ++i) {
        // Positions past the end of initialValues, and positions holding nullopt, register no
        // default.
        if (std::size_t(i) < initialValues.size() && initialValues[std::size_t(i)])
            storage.registerDefaultBool(*initialValues[std::size_t(i)], storageKeys[i]);
        // Children of the row: a deleted row is never called again.
        QPointer<HideableFragmentWall> self = this;
        // Each responder is parented to the row, so Qt deletes it with the row, and the matching
        // QPointer in kvoResponders then reads null.
        kvoResponders.emplace_back(new KVOResponder(
            storageKeys[i], UserDefaults::standard(), false,
            [self](const QVariant&, const QString&) {
                if (self)
                    self->updateVisibility();
            },
            this));
    }
    // Installation only hides; a row whose expression is false keeps its current priority, which
    // is visible by default.
    if (shouldHideExpression(storageKeys))
        stack->hideView(this);
}

HideableFragmentWall* HideableFragmentWall::wrapping(QWidget* view, const QStringList& keys,
                                                     std::vector<std::optional<bool>> initial,
                                                     std::function<bool(const QStringList&)> expression)
{
    auto* row = new HideableFragmentWall();
    row->shouldHideExpression = std::move(expression);
    row->initialValues = std::move(initial);
    row->storageKeys = keys;
    // The wrapped view fills the row edge to edge.
    addSubview(row, view, [](LayoutConstraintMaker& m) { m.edges(); });
    return row;
}

HideableFragmentWall* HideableFragmentWall::wrapping(QWidget* view, const QString& storageKey,
                                                     bool initialValue, bool withFactoryInsets)
{
    auto* row = new HideableFragmentWall(storageKey, initialValue);
    // With factory insets, each of the view's four sides is aligned to the row through smartAlign
    // instead of plain edges.
    if (withFactoryInsets) {
        addSubview(row, view, [](LayoutConstraintMaker& m) {
            using D = SmartLayoutDirectionsType;
            m.superview().smartAlign(D::top).smartAlign(D::bottom).smartAlign(D::left).smartAlign(D::right);
        });
    } else {
        addSubview(row, view, [](LayoutConstraintMaker& m) { m.edges(); });
    }
    return row;
}

} // namespace corvantis
