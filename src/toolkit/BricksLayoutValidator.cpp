/*
 * Checks a widget tree for layout mistakes and reports them. validate walks the tree depth-first,
 * builds a path for each view from class names, object names and child positions, and runs one of
 * two checks on each view. The first phase asks whether a view that translates autoresizing also
 * holds active constraints. After a layout pass, the second phase looks for ambiguous placement,
 * near-zero size, a frame wholly outside the parent, and a missing size source. Issues below the
 * configured minimum severity are dropped. report prints the rest as JSON lines, a boxed
 * human-readable summary, or both, and can raise a programming error when errors remain.
 */
#include "toolkit/BricksLayoutValidator.h"

#include "platform/Log.h"
#include "toolkit/BuildDirectives.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/ProgrammingError.h"

#include <QAbstractScrollArea>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace corvantis {

void setValidationExemptions(QWidget* view, ValidationExemptions exemptions)
{
    // Kept as an int property on the widget; a view never given exemptions reads back as 0,
    // meaning none.
    view->setProperty("corvantisValidationExemptions", exemptions.rawValue);
}

ValidationExemptions validationExemptions(const QWidget* view)
{
    const QVariant value = view->property("corvantisValidationExemptions");
    return {value.isValid() ? value.toInt() : 0};
}

// Gives the snake_case names used in the JSON kind field and in the human-readable heading;
// excessiveSize falls through the switch to excessive_size.
QString BricksLayoutValidator::rawValue(IssueKind kind)
{
    switch (kind) {
    case IssueKind::ambiguousLayout:
        return QStringLiteral("ambiguous_layout");
    case IssueKind::zeroSize:
        return QStringLiteral("zero_size");
    case IssueKind::outsideBounds:
        return QStringLiteral("outside_bounds");
    case IssueKind::noSizeSource:
        return QStringLiteral("no_size_source");
    case IssueKind::translatesAutoresizingMaskMisuse:
        return QStringLiteral("translates_misuse");
    case IssueKind::excessiveSize:
        break;
    }
    return QStringLiteral("excessive_size");
}

namespace {

using Issue = BricksLayoutValidator::Issue;
using Severity = BricksLayoutValidator::Severity;
using IssueKind = BricksLayoutValidator::IssueKind;

QString rectText(const QRectF& r)
{
    // Formats as {{x, y}, {w, h}} with up to 10 significant digits, so a 100 by 20 widget at (8,
    // 8) becomes {{8, 8}, {100, 20}}.
    const auto n = [](double v) { return QString::number(v, 'g', 10); };
    return u"{{"_qs + n(r.x()) + u", "_qs + n(r.y()) + u"}, {"_qs + n(r.width()) + u", "_qs + n(r.height()) +
           u"}}"_qs;
}

QString className(const QWidget* view)
{
    QString name = QString::fromLatin1(view->metaObject()->className());
    // Drops any namespace qualifier, so corvantis::Wall becomes Wall, while a name without :: is
    // returned whole.
    const qsizetype separator = name.lastIndexOf(u"::"_qs);
    return separator < 0 ? name : name.mid(separator + 2);
}

// The viewport of a scroll area plays the clip view: it is sized by its scroll area, not by constraints.
bool isClipView(const QWidget* view)
{
    if (qobject_cast<const FlippedClipView*>(view))
        return true;
    const auto* area =
        view->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(view->parentWidget()) : nullptr;
    // Only the scroll area's viewport itself qualifies, not its other children.
    return area && area->viewport() == view;
}

bool skipped(const QWidget* view, const QString& name)
{
    static const QStringList privateNames = {u"NSScrollPocket"_qs, u"NSScrollViewReflectionView"_qs,
                                             u"NSScrollerImp"_qs, u"NSScrollerImpPair"_qs,
                                             u"BackdropView"_qs};
    // Qt's own helper views of scroll areas and the like carry "qt_" names.
    return name.startsWith(u'_') || privateNames.contains(name) || view->objectName().startsWith(u"qt_"_qs);
}

ConstraintLayout* layoutFor(const QWidget* view)
{
    // Climbs to the nearest ConstraintLayout that can position the view. The climb stops at the
    // first ancestor with any other layout, at a window, or at an ancestor that places its
    // subviews itself. Only then does it fall back to a ConstraintLayout on the view itself.
    for (const QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* layout = qobject_cast<ConstraintLayout*>(w->layout()))
            return layout;
        if (w->layout() || w->isWindow() || placesSubviewsItself(w))
            break;
    }
    return qobject_cast<ConstraintLayout*>(view->layout());
}

Issue makeIssue(const QWidget* view, const QString& path, Severity severity, IssueKind kind)
{
    // Details and hints start empty, and each check fills in its own.
    return {severity, kind, path, view->objectName(), className(view), QRectF(view->geometry()), {}, {}};
}

void checkAutoresizing(QWidget* view, const QString& path, std::vector<Issue>& issues)
{
    if (!translatesAutoresizingMaskIntoConstraints(view))
        return;
    const LayoutConstraintList held = constraintsHeldBy(view);
    // Only a view that translates autoresizing and holds at least one active constraint is
    // reported; inactive constraints are ignored.
    if (std::none_of(held.begin(), held.end(), [](const LayoutConstraintPtr& c) { return c->isActive(); }))
        return;
    Issue issue = makeIssue(view, path, Severity::warning, IssueKind::translatesAutoresizingMaskMisuse);
    issue.hints = {
        u"View has translatesAutoresizingMaskIntoConstraints = true but also has active constraints"_qs,
        u"This often causes constraint conflicts"_qs,
        u"Set translatesAutoresizingMaskIntoConstraints = false for views managed by Auto Layout"_qs};
    issues.push_back(issue);
}

int affecting(const QWidget* view, Qt::Orientation orientation)
{
    ConstraintLayout* layout = layoutFor(view);
    // A view with no ConstraintLayout counts 0 on both axes, so it reads as unconstrained.
    return layout ? layout->constraintsAffecting(view, orientation) : 0;
}

void checkLayout(QWidget* view, const QString& path, std::vector<Issue>& issues)
{
    // Only this view is skipped; walk still visits the children of a hidden view.
    if (view->isHidden())
        return;
    const int exempt = validationExemptions(view).rawValue;
    const QRectF frame(view->geometry());

    if (!(exempt & ValidationExemptions::ambiguousLayout)) {
        ConstraintLayout* layout = layoutFor(view);
        // Without a ConstraintLayout, a view counts as ambiguous when it has turned autoresizing
        // translation off, since then nothing places it.
        const bool ambiguous =
            layout ? layout->hasAmbiguousLayout(view) : !translatesAutoresizingMaskIntoConstraints(view);
        if (ambiguous) {
            // Lists the axes with no constraint at all; the list can be empty when the layout
            // reports ambiguity even though both axes have constraints.
            QStringList axes;
            if (affecting(view, Qt::Horizontal) == 0)
                axes << u"horizontal"_qs;
            if (affecting(view, Qt::Vertical) == 0)
                axes << u"vertical"_qs;
            Issue issue = makeIssue(view, path, Severity::error, IssueKind::ambiguousLayout);
            issue.details.insert(u"ambiguousAxes"_qs, axes);
            issue.hints = {
                u"View has ambiguous layout - Auto Layout cannot determine unique position/size"_qs,
                u"Add constraints for: "_qs + axes.join(u", "_qs),
                u"Check that translatesAutoresizingMaskIntoConstraints = false"_qs};
            issues.push_back(issue);
        }
    }
    // Anything under half a pixel counts as zero. Clip views are excluded because their scroll
    // area sizes them. A 120 by 0.3 frame gives zeroHeight true, zeroWidth false, and only the
    // height hints.
    if (!(exempt & ValidationExemptions::zeroSize) && (frame.width() < 0.5 || frame.height() < 0.5) &&
        !isClipView(view)) {
        Issue issue = makeIssue(view, path, Severity::error, IssueKind::zeroSize);
        issue.details.insert(u"zeroWidth"_qs, frame.width() < 0.5);
        issue.details.insert(u"zeroHeight"_qs, frame.height() < 0.5);
        if (frame.height() < 0.5)
            issue.hints
                << u"View has zero height"_qs
                << u"Ensure vertical constraint chain is complete (top + bottom, or explicit height)"_qs
                << u"If this is a container, child views need top AND bottom constraints"_qs;
        if (frame.width() < 0.5)
            issue.hints
                << u"View has zero width"_qs
                << u"Ensure horizontal constraint chain is complete (left + right, or explicit width)"_qs
                << u"Check if view has intrinsic width or needs explicit width constraint"_qs;
        issues.push_back(issue);
    }
    QWidget* parent = view->parentWidget();
    // Children of a clip view can be scrolled out of its visible area, so they are not checked
    // against it.
    if (!(exempt & ValidationExemptions::outsideBounds) && parent && !isClipView(parent)) {
        // The bounds use the parent's own coordinates with origin 0,0, the same space as the
        // child's geometry.
        const QRectF bounds(QPointF(0, 0), QSizeF(parent->size()));
        // Only a frame with no overlap at all is reported; a parent of 100 by 50 and a 20 by 20
        // child at (120, 0) give an empty intersection and a warning.
        if (frame.intersected(bounds).isEmpty()) {
            Issue issue = makeIssue(view, path, Severity::warning, IssueKind::outsideBounds);
            issue.details.insert(u"parentBounds"_qs, rectText(bounds));
            issue.hints = {u"View is completely outside its parent's bounds"_qs,
                           u"Check positioning constraints"_qs, u"Parent bounds: "_qs + rectText(bounds)};
            issues.push_back(issue);
        }
    }
    // A view that a Qt layout of its parent places takes its size from that layout.
    const bool sizedByQtLayout = parent && parent->layout() && !qobject_cast<ConstraintLayout*>(parent->layout()) &&
                                 translatesAutoresizingMaskIntoConstraints(view);
    if (!(exempt & ValidationExemptions::noSizeSource) && !sizedByQtLayout) {
        const QSizeF intrinsic = intrinsicContentSize(view);
        // noIntrinsicMetric marks an axis that has no intrinsic size.
        const bool hasWidth = intrinsic.width() != noIntrinsicMetric;
        const bool hasHeight = intrinsic.height() != noIntrinsicMetric;
        QStringList missing;
        if (!hasWidth && affecting(view, Qt::Horizontal) == 0)
            missing << u"horizontal"_qs;
        if (!hasHeight && affecting(view, Qt::Vertical) == 0)
            missing << u"vertical"_qs;
        // Example: a view with an intrinsic width, no intrinsic height and no vertical constraint
        // gets missingAxes {vertical}.
        if ((!hasWidth || !hasHeight) && !missing.isEmpty()) {
            Issue issue = makeIssue(view, path, Severity::warning, IssueKind::noSizeSource);
            issue.details.insert(u"missingAxes"_qs, missing);
            issue.details.insert(u"hasIntrinsicWidth"_qs, hasWidth);
            issue.details.insert(u"hasIntrinsicHeight"_qs, hasHeight);
            issue.hints = {
                u"View has no size source for: "_qs + missing.join(u", "_qs),
                u"Add explicit size constraints or ensure view provides intrinsic content size"_qs};
            issues.push_back(issue);
        }
    }
}

// The root's path is its bare class name. A child's path is its parent's path plus the child
// index, a slash, its class name, and its object name in brackets. So a QLabel named title that is
// the root Wall's second child gets Wall[1]/QLabel[title].
template <typename Check>
void walk(QWidget* view, const QString& handedDown, bool isRoot, Check check, std::vector<Issue>& issues)
{
    const QString name = className(view);
    if (skipped(view, name))
        return;
    QString path = isRoot ? name : handedDown + u'/' + name;
    if (!isRoot && !view->objectName().isEmpty())
        path += u'[' + view->objectName() + u']';
    check(view, path, issues);
    // The index counts skipped stack rows too, so each number is the child's position in subviews.
    const std::vector<QWidget*> children = subviews(view);
    const auto* stack = qobject_cast<const FragmentStackView*>(view);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A row the stack detached is out of the tree, as the platform's stacks take it out.
        if (stack && stack->visibilityPriority(children[i]) == FragmentStackView::visibilityNotVisible)
            continue;
        walk(children[i], path + u'[' + QString::number(i) + u']', false, check, issues);
    }
}

QString severityText(Severity severity)
{
    return severity == Severity::error     ? u"error"_qs
           : severity == Severity::warning ? u"warning"_qs
                                           : u"info"_qs;
}

} // namespace

// postActivate runs only the autoresizing check and postLayout only the layout checks; any other
// phase runs both. Layout runs before the layout checks so that they read current frames.
std::vector<Issue> BricksLayoutValidator::validate(QWidget* root, Phase phase)
{
    std::vector<Issue> issues;
    if (phase != Phase::postLayout)
        walk(root, QString(), true, checkAutoresizing, issues);
    if (phase != Phase::postActivate) {
        layoutSubtreeIfNeeded(root);
        walk(root, QString(), true, checkLayout, issues);
    }
    // Filtering happens after both walks and compares severities by their enum order.
    std::erase_if(issues,
                  [](const Issue& issue) { return issue.severity < BricksValidation::minimumSeverity; });
    return issues;
}

void BricksLayoutValidator::validateAndReport(QWidget* root, Phase phase)
{
    report(validate(root, phase));
}

void BricksLayoutValidator::report(const std::vector<Issue>& issues)
{
    if (issues.empty())
        return;
    // Every mode except humanReadable prints JSON and every mode except json prints the box, so
    // any other mode prints both.
    const auto mode = BricksValidation::outputMode;
    if (mode != BricksValidation::OutputMode::humanReadable) {
        for (const Issue& issue : issues) {
            QJsonObject object{{u"tool"_qs, u"BricksLayoutValidator"_qs},
                               {u"severity"_qs, severityText(issue.severity)},
                               {u"kind"_qs, rawValue(issue.kind)},
                               {u"viewPath"_qs, issue.viewPath},
                               {u"viewClass"_qs, issue.viewClass},
                               {u"frame"_qs, rectText(issue.frame)},
                               {u"hints"_qs, QJsonArray::fromStringList(issue.hints)}};
            // viewId is left out when the view has no object name, and each detail is added as its
            // own top-level JSON key.
            if (!issue.viewIdentifier.isEmpty())
                object.insert(u"viewId"_qs, issue.viewIdentifier);
            for (auto it = issue.details.begin(); it != issue.details.end(); ++it)
                object.insert(it.key(), QJsonValue::fromVariant(it.value()));
            logLine("%@", QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        }
    }
    // Indexed by the severity's int value; the summary reads 2 as errors, 1 as warnings and 0 as
    // info.
    int counts[3] = {0, 0, 0};
    for (const Issue& issue : issues)
        ++counts[static_cast<int>(issue.severity)];
    if (mode != BricksValidation::OutputMode::json) {
        const QString rule = QString(66, u'═');
        logLine("%@", QString());
        logLine("%@", u"╔"_qs + rule);
        logLine("║ BricksLayoutValidator found %d issue(s)", static_cast<long>(issues.size()));
        logLine("║ Errors: %d, Warnings: %d, Info: %d", counts[2], counts[1], counts[0]);
        logLine("%@", u"╠"_qs + rule);
        for (const Issue& issue : issues) {
            const QString marker = issue.severity == Severity::error     ? u"❌"_qs
                                   : issue.severity == Severity::warning ? u"⚠️"_qs
                                                                         : u"ℹ️"_qs;
            logLine("║");
            logLine("║ %@ %@: %@", marker, severityText(issue.severity).toUpper(), rawValue(issue.kind));
            logLine("║   View: %@", issue.viewPath);
            if (!issue.viewIdentifier.isEmpty())
                logLine("║   ID: %@", issue.viewIdentifier);
            logLine("║   Class: %@", issue.viewClass);
            logLine("║   Frame: %@", rectText(issue.frame));
            for (const QString& hint : issue.hints)
                logLine("║   → %@", hint);
        }
        logLine("%@", u"╚"_qs + rule);
        logLine("%@", QString());
    }
    // The fatal stop comes only after all logging, so the log already holds the details; warnings
    // and info never stop the program.
    if (counts[2] > 0 && BricksValidation::behavior == BricksValidation::Behavior::fatalOnError)
        programmingError("BricksLayoutValidator", u"[BricksLayoutValidator] Found "_qs +
                                                      QString::number(counts[2]) +
                                                      u" layout error(s) - see log above for details"_qs);
}

} // namespace corvantis
