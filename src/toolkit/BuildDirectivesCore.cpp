/*
 * Builds widget trees from directive lists and runs their deferred code in phase order. buildNode
 * walks each directive depth first: it makes the view, attaches it to its parent, records its
 * binding, applies tags and decorators, then builds the children. BuildContext gathers bindings by
 * view and by tag, and the code blocks whose phase is not buildAndLayout. These go into an
 * Assembly. There, prepare, activate and finalize each call the one before. The prepare-phase and
 * finalize-phase blocks each run once, as the current phase moves forward, while activate
 * re-activates every binding on each call.
 */
#include "toolkit/BuildDirectivesCore.h"

#include "platform/Log.h"
#include "toolkit/BuildTrace.h"
#include "toolkit/BuildDirectives.h"
#include "toolkit/LayoutConstraintMaker.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace corvantis {

// Messages in this category are enabled from info level by default.
Q_LOGGING_CATEGORY(lcToolkitBuild, "corvantis.toolkit.build", QtInfoMsg)

void logSetTag(const QString& description)
{
    traceLine(lcToolkitBuild(), "setTag '%@'", description);
}

void logBuildBlock()
{
    traceLine(lcToolkitBuild(), "results builder - buildBlock( values )");
}

// The phase argument is ignored; the decorator's own phase decides. A buildAndLayout block runs
// immediately with the assembly pointer it was given, which is null when called from
// applyDecorators. Any other phase stores the view and binding to run later from the assembly.
void CodeBlockDecorator::decorate(QWidget* view, const std::shared_ptr<Binding>& binding, Assembly* assembly,
                                  CodeExecutionPhase, std::vector<CodeBlock>& codeBlocks)
{
    if (m_codeBlockExecution == CodeExecutionPhase::buildAndLayout)
        m_codeBlockExecutable->execute(view, binding.get(), assembly);
    else
        codeBlocks.push_back({m_codeBlockExecution, m_codeBlockExecutable, view, binding});
}

namespace {

// bindingsByView is searched linearly and holds at most one entry per view.
struct BuildContext {
    std::vector<CodeBlock> codeBlocks;
    std::map<QString, std::shared_ptr<Binding>> bindingsByTag;
    std::vector<std::pair<QPointer<QWidget>, std::shared_ptr<Binding>>> bindingsByView;

    std::shared_ptr<Binding> bindingOf(QWidget* view) const
    {
        for (const auto& [v, b] : bindingsByView)
            if (v == view)
                return b;
        return nullptr;
    }

    // Replaces any earlier entry for the same view. A null binding only removes the old entry, so
    // views without bindings are never activated.
    void recordBinding(QWidget* view, const std::shared_ptr<Binding>& binding)
    {
        auto it = std::find_if(bindingsByView.begin(), bindingsByView.end(),
                               [&](const auto& e) { return e.first == view; });
        if (it != bindingsByView.end())
            bindingsByView.erase(it);
        if (binding)
            bindingsByView.emplace_back(view, binding);
    }

    // Only the first tag's description is used as the key. A view tagged A and B is stored under A
    // alone. A null binding erases an earlier entry under that key.
    void recordTagBinding(QWidget* view, const std::shared_ptr<Binding>& binding)
    {
        const auto tags = LayoutTagManager::shared().tags(view);
        if (!tags || tags->empty())
            return;
        const QString key = tags->front()->description();
        if (binding)
            bindingsByTag[key] = binding;
        else
            bindingsByTag.erase(key);
    }
};

// Horizontal scrolling is off and vertical appears as needed. With widgetResizable, the scroll
// area resizes the content widget to the viewport.
void configureScrollArea(QScrollArea* scrollArea, QWidget* clipView)
{
    setTranslatesAutoresizingMaskIntoConstraints(scrollArea, false);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setAutoFillBackground(false);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTranslatesAutoresizingMaskIntoConstraints(clipView, false);
    scrollArea->setViewport(clipView);
    scrollArea->setWidgetResizable(true);
}

void attachContainer(QWidget* view, QWidget* parent)
{
    // The expected nesting is ScrollView, then ClipView, then content. A scroll area's container
    // child must be the clip view, which becomes its viewport.
    if (auto* scrollArea = qobject_cast<QScrollArea*>(parent)) {
        if (!qobject_cast<FlippedClipView*>(view))
            programmingError(
                "BuildDirectivesCore",
                QStringLiteral("ScrollView Directive needs to have ClipView Directive as first child"));
        configureScrollArea(scrollArea, view);
        return;
    }
    // Content built inside a clip view is handed to the scroll area as its widget, not added as a
    // plain subview.
    if (qobject_cast<FlippedClipView*>(parent)) {
        // The clip view's superview is the scroll view once it became its viewport.
        auto* scrollArea =
            parent->parentWidget() ? qobject_cast<QScrollArea*>(parent->parentWidget()) : nullptr;
        if (!scrollArea)
            programmingError("BuildDirectivesCore",
                             QStringLiteral("clip view is not inside of scroll view! "));
        scrollArea->setWidget(view);
        return;
    }
    addSubview(parent, view);
}

void applyDecorators(const DirectiveNode& node, QWidget* view, BuildContext& context)
{
    // Read after recordBinding, so decorators receive the binding this same view just got.
    const std::shared_ptr<Binding> binding = context.bindingOf(view);
    for (const auto& decorator : node.decorators)
        decorator->decorate(view, binding, nullptr, CodeExecutionPhase::buildAndLayout, context.codeBlocks);
}

// Children are built only after the parent's decorators have run, so the parent's buildAndLayout
// code sees none of its children.
QWidget* buildNode(const BuildDirective& directive, BuildContext& context, QWidget* parent)
{
    const DirectiveNode& node = directive.node();
    traceLine(lcToolkitBuild(), "[BuildDirective] buildNode %@", node.description());
    if (node.createsContainer()) {
        traceLine(lcToolkitBuild(), "trying to build container");
        auto [view, binding] = node.buildContainer();
        traceLine(lcToolkitBuild(), "built container");
        if (parent)
            attachContainer(view, parent);
        traceLine(lcToolkitBuild(), "bindings by view");
        context.recordBinding(view, binding);
        applyTags(node.tags, view);
        applyDecorators(node, view, context);
        traceLine(lcToolkitBuild(), "tags and decorators applied");
        context.recordTagBinding(view, binding);
        traceLine(lcToolkitBuild(), "new build drirectives for %@", node.description());
        const BuildDirectiveList children =
            node.buildDirectives ? node.buildDirectives() : BuildDirectiveList{};
        traceLine(lcToolkitBuild(), "child directives");
        for (const BuildDirective& child : children)
            buildNode(child, context, view);
        traceLine(lcToolkitBuild(), "buildnode [end]");
        return view;
    }
    if (node.createsLeaf()) {
        traceLine(lcToolkitBuild(), "trying to build leaf %@", node.description());
        auto [view, binding] = node.buildLeaf();
        traceLine(lcToolkitBuild(), "leaf built");
        // Leaves are attached directly with addSubview, skipping the scroll and clip handling.
        if (parent)
            addSubview(parent, view);
        context.recordBinding(view, binding);
        applyTags(node.tags, view);
        applyDecorators(node, view, context);
        context.recordTagBinding(view, binding);
        return view;
    }
    programmingError(
        "BuildDirectivesCore",
        QStringLiteral("cannot build view because directive is neither leaf nor container creating"));
}

} // namespace

// Each top-level directive is built without a parent. The views are kept in directive order, and
// the unbindable list starts empty.
std::unique_ptr<Assembly> buildAssembly(const BuildDirectiveList& directives)
{
    traceLine(lcToolkitBuild(), "[BuildDirective] build [start]");
    BuildContext context;
    std::vector<QPointer<QWidget>> views;
    for (const BuildDirective& directive : directives)
        views.emplace_back(buildNode(directive, context, nullptr));
    traceLine(lcToolkitBuild(), "[BuildDirective] build [end]");
    return std::make_unique<Assembly>(std::move(views), std::move(context.bindingsByTag),
                                      std::move(context.bindingsByView),
                                      std::vector<std::shared_ptr<Binding>>{}, std::move(context.codeBlocks));
}

Assembly::Assembly(std::vector<QPointer<QWidget>> views,
                   std::map<QString, std::shared_ptr<Binding>> bindingsByTag,
                   std::vector<std::pair<QPointer<QWidget>, std::shared_ptr<Binding>>> bindingsByView,
                   std::vector<std::shared_ptr<Binding>> unbindables, std::vector<CodeBlock> codeBlocks)
    : m_views(std::move(views))
    , m_bindingsByTag(std::move(bindingsByTag))
    , m_bindingsByView(std::move(bindingsByView))
    , m_unbindables(std::move(unbindables))
    , m_codeBlocks(std::move(codeBlocks))
{
}

void Assembly::unbindAll()
{
    // Only bindings that activate has collected are reached, so for an assembly from buildAssembly
    // a call before activate does nothing.
    for (const auto& binding : m_unbindables)
        if (auto* unbindable = dynamic_cast<Unbindable*>(binding.get()))
            unbindable->unbind();
}

QWidget* Assembly::rootView() const
{
    // The root is the first top-level view; with no views this ends in programmingError.
    if (m_views.empty())
        programmingError("BuildDirectivesCore");
    return m_views.front();
}

// Top-level views are searched in order, each checking its own tags before its subviews. Tags
// compare by value, not by pointer, and deleted views are skipped.
QWidget* Assembly::operator[](const LayoutTagPtr& tag) const
{
    for (const QPointer<QWidget>& view : m_views) {
        if (!view)
            continue;
        const auto tags = LayoutTagManager::shared().tags(view);
        if (tags &&
            std::any_of(tags->begin(), tags->end(), [&](const LayoutTagPtr& t) { return *t == *tag; }))
            return view;
        if (QWidget* found = subviewWithTag(view, tag))
            return found;
    }
    programmingError("BuildDirectivesCore",
                     QStringLiteral("assembly subscript can't find tag: ") + tag->description());
}

void Assembly::runCodeBlocks()
{
    for (const CodeBlock& block : m_codeBlocks)
        if (block.phase == m_currentPhase && block.view)
            block.executable->execute(block.view, block.binding.get(), this);
}

Assembly& Assembly::prepare()
{
    // Runs the prepare-phase blocks only when the phase is still buildAndLayout, so a second call
    // does nothing.
    if (m_currentPhase == CodeExecutionPhase::buildAndLayout) {
        m_currentPhase = CodeExecutionPhase::prepare;
        runCodeBlocks();
    }
    return *this;
}

Assembly& Assembly::activate()
{
    prepare();
    // Not guarded: every call activates every binding again, as a second finalize does.
    for (const auto& entry : std::vector(m_bindingsByView)) {
        entry.second->activate();
        if (dynamic_cast<Unbindable*>(entry.second.get()))
            m_unbindables.push_back(entry.second);
    }
    return *this;
}

Assembly& Assembly::finalize()
{
    // Goes through activate and therefore prepare first, so calling finalize alone runs every
    // earlier step.
    activate();
    if (m_currentPhase == CodeExecutionPhase::prepare) {
        m_currentPhase = CodeExecutionPhase::finalize;
        runCodeBlocks();
    }
    return *this;
}

} // namespace corvantis
