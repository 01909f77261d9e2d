/*
 * Places widgets by solving linear constraints in place of Qt's item-based layouts. In a chain of
 * widgets whose layouts are all ConstraintLayouts, the outermost one is the root. Its Engine walks
 * the widget tree, gathers each widget's held and generated constraints, gives each widget left,
 * top, width and height variables, and solves with the root's width and height as edit variables.
 * Qt drives it: setGeometry on the root solves and moves every widget, sizeHint and minimumSize
 * solve with the root's size held more weakly and cache the answer, and invalidate and
 * invalidateStructure mark the engine for a metrics refresh or a full rebuild. Nested layouts
 * forward invalidation and queries to their root.
 */
#include "toolkit/ConstraintLayout.h"

#include "platform/Log.h"
#include "toolkit/commons/ConstraintSolver.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

#include <cmath>
#include <optional>
#include <unordered_map>

namespace corvantis {

namespace {

// The strength that holds the root to its applied size in normal layout; solveWith swaps in other
// strengths for the length of a measurement.
constexpr double geometryStrength = 999;
// Below every priority a panel uses, so a fitting size only shrinks what nothing else holds.
constexpr double fittingStrength = 49;
// The weakest strength used, so a frame-placed view moves as soon as any constraint says
// otherwise.
constexpr double keepFrameStrength = 1;
// The minimum size holds what is stronger than a window that keeps its size (500): content keeps
// its compression resistance (750), while preferred widths at 250 may give way.
constexpr double minimumStrength = 499;

using solver::Expression;
using solver::Variable;

// Solver variables and bookkeeping for one widget during one build.
struct ViewVariables {
    QPointer<QWidget> view;
    Variable left, top, width, height;
    double firstBaseline = 0;
    double lastBaseline = 0;
    // Counts both the constraints placed through expressionFor and the intrinsic pairs, two per
    // axis with an intrinsic size; constraintsAffecting returns these counts.
    int horizontal = 0; // constraints bearing on each axis
    int vertical = 0;
    // What the intrinsic-size constraints were made from, so a changed size hint replaces only them.
    QSizeF intrinsic;
    // In the order horizontal compression, horizontal hugging, vertical compression, vertical
    // hugging, as readIntrinsic fills them.
    float priorities[4] = {0, 0, 0, 0};
    std::vector<solver::Constraint> intrinsicConstraints;
};

void readIntrinsic(const QWidget* view, QSizeF& intrinsic, float (&priorities)[4])
{
    // Priorities are read together with the size, so refreshMetrics can tell when either changed.
    intrinsic = intrinsicContentSize(view);
    priorities[0] = contentCompressionResistancePriority(view, Qt::Horizontal);
    priorities[1] = contentHuggingPriority(view, Qt::Horizontal);
    priorities[2] = contentCompressionResistancePriority(view, Qt::Vertical);
    priorities[3] = contentHuggingPriority(view, Qt::Vertical);
}

bool isHorizontal(LayoutAttribute attribute)
{
    // Top, Bottom, Height, CenterY, both baselines and NotAnAttribute all count as vertical.
    switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::Width:
    case LayoutAttribute::CenterX:
        return true;
    default:
        return false;
    }
}

solver::Relation relationOf(LayoutRelation relation)
{
    switch (relation) {
    case LayoutRelation::LessThanOrEqual:
        return solver::Relation::LessOrEqual;
    case LayoutRelation::GreaterThanOrEqual:
        return solver::Relation::GreaterOrEqual;
    case LayoutRelation::Equal:
        break;
    }
    // Equal, and any value outside the listed ones, map to an equality.
    return solver::Relation::Equal;
}

} // namespace

// Solver state owned by one layout. Only the root's engine places widgets; the engines of nested
// layouts are used for their dirty flags and caches.
struct ConstraintLayout::Engine {
    QWidget* root = nullptr;
    solver::Solver solver;
    std::unordered_map<const QWidget*, ViewVariables> views;
    std::vector<QPointer<QWidget>> walkOrder; // views go away between rebuilds
    // A rebuild also covers what metricsDirty stands for; ensureBuilt checks this flag first.
    bool dirty = true;         // the constraints or the views changed: rebuild
    bool metricsDirty = false; // only size hints may have changed
    double width = 0;
    double height = 0;
    // Cached answers of sizeHint and minimumSize, dropped by rebuild and by invalidate.
    std::optional<QSize> fitting;
    std::optional<QSize> minimum;

    ViewVariables& variablesFor(QWidget* view)
    {
        // try_emplace creates the variables once per widget per build; later constraints naming
        // the same widget get the same variables.
        auto [it, inserted] = views.try_emplace(view);
        ViewVariables& vars = it->second;
        if (!inserted)
            return vars;
        vars.view = view;
        // The object name, or the class name without one, labels the solver variables.
        const QString name = view->objectName().isEmpty()
                                 ? QString::fromLatin1(view->metaObject()->className())
                                 : view->objectName();
        vars.left = Variable(name + QStringLiteral(".left"));
        vars.top = Variable(name + QStringLiteral(".top"));
        vars.width = Variable(name + QStringLiteral(".width"));
        vars.height = Variable(name + QStringLiteral(".height"));
        if (view == root) {
            // The root is pinned at the origin, so every solved position is relative to the root
            // widget.
            solver.addConstraint({vars.left, solver::Relation::Equal, 0.0});
            solver.addConstraint({vars.top, solver::Relation::Equal, 0.0});
            solver.addEditVariable(vars.width, geometryStrength);
            solver.addEditVariable(vars.height, geometryStrength);
            // The last applied size is suggested at once, so a rebuild keeps the root where it
            // was.
            solver.suggestValue(vars.width, width);
            solver.suggestValue(vars.height, height);
            return vars;
        }
        // No solved size may go negative, whatever other constraints ask.
        solver.addConstraint({vars.width, solver::Relation::GreaterOrEqual, 0.0});
        solver.addConstraint({vars.height, solver::Relation::GreaterOrEqual, 0.0});
        if (translatesAutoresizingMaskIntoConstraints(view)) {
            // A view placed by its frame keeps it wherever its constraints leave it free.
            const QPoint origin = view->mapTo(root, QPoint(0, 0));
            solver.addConstraint({vars.left, solver::Relation::Equal, double(origin.x()), keepFrameStrength});
            solver.addConstraint({vars.top, solver::Relation::Equal, double(origin.y()), keepFrameStrength});
            solver.addConstraint(
                {vars.width, solver::Relation::Equal, double(view->width()), keepFrameStrength});
            solver.addConstraint(
                {vars.height, solver::Relation::Equal, double(view->height()), keepFrameStrength});
        }
        // Intrinsic size and baselines are read once here. refreshMetrics later swaps the
        // intrinsic constraints in place and rebuilds when a baseline differs.
        readIntrinsic(view, vars.intrinsic, vars.priorities);
        addIntrinsicConstraints(vars);
        vars.firstBaseline = firstBaselineOffsetFromTop(view);
        vars.lastBaseline = lastBaselineOffsetFromBottom(view);
        return vars;
    }

    void addIntrinsicConstraints(ViewVariables& vars)
    {
        const auto add = [&](const Variable& size, double value, float compression, float hugging,
                             int& axis) {
            // A negative size, such as the -1 of a widget with no intrinsic size on that axis,
            // adds no constraints.
            if (value < 0)
                return;
            // Compression resistance keeps the size from shrinking below its intrinsic value, and
            // hugging keeps it from growing above it. For width 80, compression 750 and hugging
            // 250, width ≥ 80 holds at 750 and width ≤ 80 at 250.
            const solver::Constraint atLeast(size, solver::Relation::GreaterOrEqual, value, compression);
            const solver::Constraint atMost(size, solver::Relation::LessOrEqual, value, hugging);
            solver.addConstraint(atLeast);
            solver.addConstraint(atMost);
            // The pair is kept so refreshMetrics can remove exactly these constraints later.
            vars.intrinsicConstraints.insert(vars.intrinsicConstraints.end(), {atLeast, atMost});
            axis += 2;
        };
        add(vars.width, vars.intrinsic.width(), vars.priorities[0], vars.priorities[1], vars.horizontal);
        add(vars.height, vars.intrinsic.height(), vars.priorities[2], vars.priorities[3], vars.vertical);
    }

    // Replaces the intrinsic-size constraints of the views whose size hints changed; a changed
    // baseline or a deleted view needs a rebuild.
    void refreshMetrics()
    {
        metricsDirty = false;
        // Each view is compared with what its constraints were built from; a view with unchanged
        // size and priorities keeps its constraints.
        for (auto& [key, vars] : views) {
            if (key == root)
                continue;
            if (!vars.view) {
                // rebuild replaces the map being iterated, so the loop must stop right after it.
                rebuild();
                return;
            }
            QSizeF intrinsic;
            float priorities[4];
            readIntrinsic(vars.view, intrinsic, priorities);
            if (intrinsic == vars.intrinsic && std::equal(priorities, priorities + 4, vars.priorities))
                continue;
            if (firstBaselineOffsetFromTop(vars.view) != vars.firstBaseline ||
                lastBaselineOffsetFromBottom(vars.view) != vars.lastBaseline) {
                rebuild();
                return;
            }
            for (const solver::Constraint& constraint : vars.intrinsicConstraints)
                solver.removeConstraint(constraint);
            // Two are taken off an axis only if the old intrinsic size had added a pair there,
            // mirroring the negative-size skip in addIntrinsicConstraints.
            vars.horizontal -= vars.intrinsic.width() >= 0 ? 2 : 0;
            vars.vertical -= vars.intrinsic.height() >= 0 ? 2 : 0;
            vars.intrinsicConstraints.clear();
            vars.intrinsic = intrinsic;
            std::copy(priorities, priorities + 4, vars.priorities);
            addIntrinsicConstraints(vars);
        }
    }

    Expression expressionFor(QWidget* view, LayoutAttribute attribute)
    {
        ViewVariables& v = variablesFor(view);
        (isHorizontal(attribute) ? v.horizontal : v.vertical) += 1;
        switch (attribute) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
            return v.left;
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
            // Right and Trailing both read as left plus width; leading and trailing map to left
            // and right here.
            return Expression(v.left) + v.width;
        case LayoutAttribute::Top:
            return v.top;
        case LayoutAttribute::Bottom:
            return Expression(v.top) + v.height;
        case LayoutAttribute::Width:
            return v.width;
        case LayoutAttribute::Height:
            return v.height;
        case LayoutAttribute::CenterX:
            // CenterX is left plus half the width. For left 10 and width 40, it solves to 30.
            return Expression(v.left) + Expression(v.width, 0.5);
        case LayoutAttribute::CenterY:
            return Expression(v.top) + Expression(v.height, 0.5);
        case LayoutAttribute::FirstBaseline:
            return Expression(v.top) + v.firstBaseline;
        case LayoutAttribute::LastBaseline:
            // The last baseline is measured from the bottom. For height 20 and an offset of 4, it
            // is top plus 16.
            return Expression(v.top) + v.height - v.lastBaseline;
        case LayoutAttribute::NotAnAttribute:
            break;
        }
        return {};
    }

    bool inTree(const QWidget* view) const { return view == root || root->isAncestorOf(view); }

    void collect(QWidget* view, LayoutConstraintList& constraints)
    {
        // Widgets are recorded in preorder, parents before their children, and apply places them
        // in this order.
        walkOrder.emplace_back(view);
        const LayoutConstraintList held = constraintsHeldBy(view);
        constraints.insert(constraints.end(), held.begin(), held.end());
        // Widgets that generate constraints add them after the ones they hold.
        if (auto* generator = dynamic_cast<ConstraintGenerator*>(view)) {
            const LayoutConstraintList generated = generator->generatedConstraints();
            constraints.insert(constraints.end(), generated.begin(), generated.end());
        }
        for (QWidget* child : subviews(view)) {
            // Child windows lie outside this tree and are skipped.
            if (child->isWindow())
                continue;
            QLayout* layout = child->layout();
            if ((layout && !qobject_cast<ConstraintLayout*>(layout)) || placesSubviewsItself(child)) {
                // Laid out by Qt inside: only its own constraints count.
                const LayoutConstraintList own = constraintsHeldBy(child);
                constraints.insert(constraints.end(), own.begin(), own.end());
                walkOrder.emplace_back(child);
                continue;
            }
            // Plain children are descended into, so constraints anywhere below the root are
            // gathered.
            collect(child, constraints);
        }
    }

    void rebuild()
    {
        // Everything is started over: solver, variables, walk order and cached sizes.
        solver.reset();
        views.clear();
        walkOrder.clear();
        fitting.reset();
        minimum.reset();
        // The root's variables come first, so its position and size are in place before any
        // constraint names them.
        variablesFor(root);
        LayoutConstraintList constraints;
        collect(root, constraints);
        for (const LayoutConstraintPtr& constraint : constraints) {
            QWidget* first = constraint->firstItem();
            QWidget* second = constraint->secondItem();
            const bool relative = constraint->secondAttribute() != LayoutAttribute::NotAnAttribute;
            // Constraints can outlive the widgets they name; these are skipped without a log.
            if (!first || (relative && !second))
                continue; // a view it names is gone
            if (!inTree(first) || (relative && !inTree(second))) {
                logLine("[Layout] constraint names a view outside its layout root, left out: %@",
                        constraint->description());
                continue;
            }
            const Expression lhs = expressionFor(first, constraint->firstAttribute());
            // The right side is constant plus multiplier times the second attribute. For
            // first.Width = 2 × second.Width + 10, the result is width₁ = 10 + 2·width₂.
            Expression rhs(constraint->constant());
            if (relative)
                rhs += expressionFor(second, constraint->secondAttribute()) * constraint->multiplier();
            const solver::Constraint solved(lhs, relationOf(constraint->relation()), rhs,
                                            constraint->priority());
            // A constraint the solver refuses is logged and dropped, and the remaining constraints
            // are still added.
            if (!solver.addConstraint(solved))
                logLine("[Layout] conflicting constraint dropped: %@", constraint->description());
        }
        dirty = false;
        // A rebuild reads fresh metrics as well, so both flags clear.
        metricsDirty = false;
    }

    void ensureBuilt()
    {
        if (dirty)
            rebuild();
        else if (metricsDirty)
            refreshMetrics();
    }

    QSize solveWith(double strength, double w, double h)
    {
        ensureBuilt();
        const ViewVariables& r = views.at(root);
        // At geometryStrength the edit variables stay as they are; otherwise the root's size is
        // held only as strongly as the measurement asks.
        if (strength != geometryStrength) {
            solver.removeEditVariable(r.width);
            solver.removeEditVariable(r.height);
            solver.addEditVariable(r.width, strength);
            solver.addEditVariable(r.height, strength);
        }
        // Callers suggest 0 by 0, so the root shrinks until constraints stronger than the given
        // strength stop it.
        solver.suggestValue(r.width, w);
        solver.suggestValue(r.height, h);
        solver.updateVariables();
        const QSizeF reach = extentOfShownViews();
        const QSize size(int(std::ceil(std::max(r.width.value(), reach.width()) - 1e-6)),
                         int(std::ceil(std::max(r.height.value(), reach.height()) - 1e-6)));
        if (strength != geometryStrength) {
            solver.removeEditVariable(r.width);
            solver.removeEditVariable(r.height);
            solver.addEditVariable(r.width, geometryStrength);
            solver.addEditVariable(r.height, geometryStrength);
        }
        // Restoring the last applied size leaves variable values as apply set them, so a
        // measurement does not move the widgets' solved positions.
        solver.suggestValue(r.width, width);
        solver.suggestValue(r.height, height);
        solver.updateVariables();
        return size;
    }

    // How far the shown views reach in the last solve. A view that nothing ties to the root's right or
    // bottom edge still counts: the root is never smaller than what it shows.
    QSizeF extentOfShownViews() const
    {
        double right = 0;
        double bottom = 0;
        for (const auto& [key, vars] : views) {
            // Views hidden under the root do not count toward the extent.
            if (key == root || !vars.view || !vars.view->isVisibleTo(root))
                continue;
            right = std::max(right, vars.left.value() + vars.width.value());
            bottom = std::max(bottom, vars.top.value() + vars.height.value());
        }
        return {right, bottom};
    }

    void apply(double w, double h)
    {
        ensureBuilt();
        // Recorded so that rebuilds and measurements return the root to this size.
        width = w;
        height = h;
        const ViewVariables& r = views.at(root);
        solver.suggestValue(r.width, w);
        solver.suggestValue(r.height, h);
        solver.updateVariables();
        for (QWidget* view : walkOrder) {
            if (!view || view == root)
                continue;
            auto it = views.find(view);
            if (it == views.end())
                continue;
            const ViewVariables& v = it->second;
            QPointF origin;
            QWidget* parent = view->parentWidget();
            // Solved positions are relative to the root, while geometry is relative to the parent,
            // so the parent's solved origin is subtracted. A parent without variables falls back
            // to its current position mapped to the root.
            if (parent != root) {
                auto p = views.find(parent);
                origin = p != views.end() ? QPointF(p->second.left.value(), p->second.top.value())
                                          : QPointF(parent->mapTo(root, QPoint(0, 0)));
            }
            const double left = v.left.value() - origin.x();
            const double top = v.top.value() - origin.y();
            const int x = int(std::lround(left));
            const int y = int(std::lround(top));
            // Each edge is rounded rather than the size, so neighboring views keep touching. Left
            // 10.4 and width 20.4 give x 10 and right lround(30.8) = 31, a width of 21.
            const QRect frame(x, y, int(std::lround(left + v.width.value())) - x,
                              int(std::lround(top + v.height.value())) - y);
            // Geometry is set only when it changes, which avoids extra move and resize events.
            if (view->geometry() != frame)
                view->setGeometry(frame);
        }
    }
};

ConstraintLayout::ConstraintLayout(QWidget* parent)
    : QLayout(parent)
    , m_engine(std::make_unique<Engine>())
{
    // The widget the layout belongs to is the engine's root; the filter watches it for changes to
    // its children and parent.
    m_engine->root = parent;
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetDefaultConstraint);
    if (parent)
        parent->installEventFilter(this);
}

ConstraintLayout::~ConstraintLayout() = default;

ConstraintLayout* ConstraintLayout::ensure(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // A widget that already has a layout of another kind yields null; its layout is not replaced.
    if (QLayout* existing = widget->layout())
        return qobject_cast<ConstraintLayout*>(existing);
    // Constructing a QLayout with a parent widget installs it as that widget's layout.
    return new ConstraintLayout(widget);
}

ConstraintLayout* ConstraintLayout::rootLayout()
{
    ConstraintLayout* root = this;
    QWidget* widget = parentWidget();
    // Climbs while the parent's layout is also a ConstraintLayout, and stops at a window or at the
    // first parent laid out differently.
    while (widget && !widget->isWindow()) {
        QWidget* parent = widget->parentWidget();
        auto* layout = parent ? qobject_cast<ConstraintLayout*>(parent->layout()) : nullptr;
        if (!layout)
            break;
        root = layout;
        widget = parent;
    }
    return root;
}

void ConstraintLayout::layoutNow()
{
    ConstraintLayout* root = rootLayout();
    if (root != this) {
        // Only the root solves; any layout below it hands over to the root, which solves for its
        // widget's current size.
        root->layoutNow();
        return;
    }
    m_engine->apply(parentWidget()->width(), parentWidget()->height());
}

bool ConstraintLayout::hasAmbiguousLayout(const QWidget* view)
{
    ConstraintLayout* root = rootLayout();
    root->m_engine->ensureBuilt();
    const auto& views = root->m_engine->views;
    auto it = views.find(view);
    if (it == views.end())
        return !translatesAutoresizingMaskIntoConstraints(view);
    const solver::Solver& s = root->m_engine->solver;
    const ViewVariables& v = it->second;
    // The root and frame-placed widgets have pinned or frame-held variables and never count as
    // ambiguous.
    if (view == root->parentWidget() || translatesAutoresizingMaskIntoConstraints(view))
        return false;
    return s.isAmbiguous(v.left) || s.isAmbiguous(v.top) || s.isAmbiguous(v.width) || s.isAmbiguous(v.height);
}

int ConstraintLayout::constraintsAffecting(const QWidget* view, Qt::Orientation orientation)
{
    ConstraintLayout* root = rootLayout();
    root->m_engine->ensureBuilt();
    const auto& views = root->m_engine->views;
    auto it = views.find(view);
    if (it == views.end())
        return 0;
    // The counts include the intrinsic pairs, two per axis with an intrinsic size.
    return orientation == Qt::Horizontal ? it->second.horizontal : it->second.vertical;
}

void ConstraintLayout::addItem(QLayoutItem* item)
{
    // Views are placed by constraints, never as layout items.
    delete item;
}

QSize ConstraintLayout::sizeHint() const
{
    auto* self = const_cast<ConstraintLayout*>(this);
    // Nested layouts report the invalid size -1 by -1; their sizes come from the root's solve.
    if (!self->isRoot())
        return {-1, -1};
    if (!m_engine->fitting || m_engine->dirty || m_engine->metricsDirty)
        m_engine->fitting = m_engine->solveWith(fittingStrength, 0, 0);
    return *m_engine->fitting;
}

QSize ConstraintLayout::minimumSize() const
{
    auto* self = const_cast<ConstraintLayout*>(this);
    if (!self->isRoot())
        return {0, 0};
    if (!m_engine->minimum || m_engine->dirty || m_engine->metricsDirty)
        m_engine->minimum = m_engine->solveWith(minimumStrength, 0, 0);
    return *m_engine->minimum;
}

QSize ConstraintLayout::maximumSize() const
{
    // No upper bound is imposed; constraints alone limit growth.
    return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX};
}

void ConstraintLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Only the root places widgets. Only the size is used, since every solved position is relative
    // to the root widget.
    if (isRoot())
        m_engine->apply(rect.width(), rect.height());
}

void ConstraintLayout::invalidate()
{
    // Qt calls this when a size hint changed below; the constraints themselves are as they were.
    ConstraintLayout* root = rootLayout();
    // Only the metrics are marked, so the next solve refreshes intrinsic sizes without a full
    // rebuild.
    m_engine->metricsDirty = true;
    m_engine->fitting.reset();
    m_engine->minimum.reset();
    // QLayout::invalidate lets Qt schedule a new layout pass.
    QLayout::invalidate();
    if (root != this)
        root->invalidate();
}

void ConstraintLayout::invalidateStructure()
{
    ConstraintLayout* root = rootLayout();
    // The root is marked as well, since it is the one that gathers constraints from the whole
    // tree.
    m_engine->dirty = true;
    if (root != this)
        root->invalidateStructure();
    // A structure change also drops the cached sizes and reaches the root's invalidate.
    invalidate();
}

bool ConstraintLayout::eventFilter(QObject* watched, QEvent* event)
{
    // A view that joins another tree, or gains or loses a subview, changes what its root gathers.
    if (watched == parentWidget() &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::ChildAdded ||
         event->type() == QEvent::ChildRemoved)) {
        auto* child =
            event->type() == QEvent::ParentChange ? nullptr : static_cast<QChildEvent*>(event)->child();
        // ParentChange has no child; for child events, only widgets count, so timers and other
        // plain objects added as children cause no rebuild.
        if (!child || child->isWidgetType())
            invalidateStructure();
    }
    return QLayout::eventFilter(watched, event);
}

bool placesSubviewsItself(const QWidget* view)
{
    // Scroll areas lay out their own viewport and scroll bars, so their insides are not gathered.
    return qobject_cast<const QAbstractScrollArea*>(view) != nullptr;
}

void setTranslatesAutoresizingMaskIntoConstraints(QWidget* view, bool translates)
{
    view->setProperty("corvantisTranslatesAutoresizing", translates);
}

bool translatesAutoresizingMaskIntoConstraints(const QWidget* view)
{
    const QVariant value = view->property("corvantisTranslatesAutoresizing");
    // A widget without the property counts as placed by its frame, so only widgets explicitly set
    // to false take part fully in constraints.
    return !value.isValid() || value.toBool();
}

} // namespace corvantis
