/*
 * Turns each directive type into a MadeViewNode by handing makeNode a name, a container flag and a
 * function that makes the view, plus its children, decorators and tags. The decorators hook into
 * the build in two ways. Fragment installation is deferred to the prepare phase, when it moves a
 * built fragment wall into its parent stack's rows. The two auto-layout decorators add constraints
 * during buildAndLayout. Embedded directives hold an existing widget through a QPointer and hand
 * that same widget back on every build instead of making a new one.
 */
#include "toolkit/BuildDirectives.h"

#include "platform/Log.h"
#include "toolkit/BuildTrace.h"

namespace corvantis {

// Runs in the prepare phase, after buildNode has already attached the wall under its parent, so
// the parent lookup sees the finished tree. It acts only when the view is a FragmentWall whose
// direct parent is a FragmentStackView; any other pairing returns without change.
void FragmentInstallationExecutable::execute(QWidget* view, Binding*, Assembly*)
{
    QWidget* parent = view->parentWidget();
    if (!parent)
        return;
    auto* stack = qobject_cast<FragmentStackView*>(parent);
    auto* fragment = qobject_cast<FragmentWall*>(view);
    if (!stack || !fragment)
        return;
    stack->addFragment(fragment);
    // Pins the fragment's width to the stack's width (multiplier 1, constant 0), so each row spans
    // the full stack.
    addConstraint(stack, LayoutConstraint::make(fragment, LayoutAttribute::Width, LayoutRelation::Equal,
                                                stack, LayoutAttribute::Width, 1, 0));
}

// Acts only in the buildAndLayout phase and ignores the binding and assembly. applyDecorators
// calls it after the view is attached, so a nested directive has a parent here. A top-level
// directive has none and ends in programmingError.
void ApplyToSuperViewAutoLayoutDecorator::decorate(QWidget* view, const std::shared_ptr<Binding>&, Assembly*,
                                                   CodeExecutionPhase phase, std::vector<CodeBlock>&)
{
    if (!view || phase != CodeExecutionPhase::buildAndLayout)
        return;
    if (!view->parentWidget())
        programmingError("BuildDirectivesCore");
    // The constraints describe the view but are installed on its parent, so they may also relate
    // the view to its siblings.
    addConstraints(view->parentWidget(), LayoutConstraintMaker::makeConstraints(view, m_autoLayoutClosure));
}

void ApplyToSelfAutoLayoutDecorator::decorate(QWidget* view, const std::shared_ptr<Binding>&, Assembly*,
                                              CodeExecutionPhase phase, std::vector<CodeBlock>&)
{
    if (!view || phase != CodeExecutionPhase::buildAndLayout)
        return;
    // The constraints are installed on the view itself, so no parent is needed.
    addConstraints(view, LayoutConstraintMaker::makeConstraints(view, m_autoLayoutClosure));
}

// Because the phase is prepare, CodeBlockDecorator stores the block in the build's code blocks
// instead of running it. It runs later in Assembly::prepare, once every view in the tree exists.
std::shared_ptr<Decorator> fragmentInstallation()
{
    return std::make_shared<CodeBlockDecorator>(std::make_shared<FragmentInstallationExecutable>(),
                                                CodeExecutionPhase::prepare);
}

// Moves the children, decorators and tags into the node's fields. buildNode reads them later: tags
// and decorators first, then the children, which it builds by calling the stored block.
std::shared_ptr<DirectiveNode> makeNode(const char* name, bool container, ViewMaker maker,
                                        BuildDirectiveBlock children,
                                        std::vector<std::shared_ptr<Decorator>> decorators,
                                        std::vector<LayoutTagPtr> tags)
{
    auto node = std::make_shared<MadeViewNode>(QString::fromLatin1(name), container, std::move(maker));
    node->buildDirectives = std::move(children);
    node->decorators = std::move(decorators);
    node->tags = std::move(tags);
    return node;
}

namespace {

// Each call of the returned maker default-constructs a fresh V with no binding, so every build
// gets a new widget.
template <typename V> ViewMaker plain()
{
    return [] { return std::pair<QWidget*, std::shared_ptr<Binding>>(new V(), nullptr); };
}

} // namespace

namespace BuildDirectivesNamespace {

Wall::Wall(BuildDirectiveBlock children, std::vector<std::shared_ptr<Decorator>> decorators,
           std::vector<LayoutTagPtr> tags)
    : TypedDirective(makeNode("Wall", true, plain<corvantis::Wall>(), std::move(children),
                              std::move(decorators), std::move(tags)))
{
}

// Builds the same view type as Wall, but accepts no decorators or tags.
Line::Line(BuildDirectiveBlock children)
    : TypedDirective(makeNode("Line", true, plain<corvantis::Wall>(), std::move(children)))
{
}

FragmentStackView::FragmentStackView(BuildDirectiveBlock children,
                                     std::vector<std::shared_ptr<Decorator>> decorators,
                                     std::vector<LayoutTagPtr> tags)
    : TypedDirective(makeNode("FragmentStackView", true, plain<corvantis::FragmentStackView>(),
                              std::move(children), std::move(decorators), std::move(tags)))
{
}

FragmentStackView FragmentStackView::appendingCodeBlock(
    CodeExecutionPhase phase,
    std::function<void(corvantis::FragmentStackView*, NullBinding*, Assembly*)> closure) const
{
    // The closure is wrapped in an executable typed for the stack view. CodeBlockDecorator then
    // runs it immediately for buildAndLayout and defers it for the other phases.
    auto decorator = std::make_shared<CodeBlockDecorator>(
        std::make_shared<StandardCodeBlockExecutable<corvantis::FragmentStackView, NullBinding>>(
            std::move(closure)),
        phase);
    return FragmentStackView(changed([&](DirectiveNode& n) { n.decorators.push_back(decorator); }));
}

FragmentStackView FragmentStackView::edgeInsets(double top, double bottom) const
{
    // Uses buildAndLayout, so the insets are set while the stack's decorators are applied, before
    // its children are built. For example, edgeInsets(8, 12) sets QMarginsF(0, 8, 0, 12).
    return appendingCodeBlock(CodeExecutionPhase::buildAndLayout,
                              [top, bottom](corvantis::FragmentStackView* stack, NullBinding*, Assembly*) {
                                  stack->setEdgeInsets(QMarginsF(0, top, 0, bottom));
                              });
}

ContentHuggingFragmentStackView::ContentHuggingFragmentStackView(BuildDirectiveBlock children)
    : TypedDirective(makeNode(
          "ContentHuggingFragmentStackView", true,
          [] {
              auto* stack = new corvantis::FragmentStackView();
              // Vertical hugging is switched on at creation, before any decorator or child sees
              // the stack.
              stack->hugContentVertically();
              return std::pair<QWidget*, std::shared_ptr<Binding>>(stack, nullptr);
          },
          std::move(children)))
{
}

namespace {

ViewMaker fragmentWallMaker()
{
    return [] {
        traceLine(lcToolkitBuild(), "FragmentWall buildContainer");
        return std::pair<QWidget*, std::shared_ptr<Binding>>(new corvantis::FragmentWall(), nullptr);
    };
}

} // namespace

// The only default decorator is fragmentInstallation. When the two-argument constructor is given
// decorators that lack it, the wall is not moved into a stack's rows.
FragmentWall::FragmentWall(BuildDirectiveBlock children)
    : FragmentWall(std::move(children), {fragmentInstallation()})
{
}

FragmentWall::FragmentWall(BuildDirectiveBlock children, std::vector<std::shared_ptr<Decorator>> decorators)
    : TypedDirective(
          makeNode("FragmentWall", true, fragmentWallMaker(), std::move(children), std::move(decorators)))
{
}

HideableFragmentWall::HideableFragmentWall(BuildDirectiveBlock children)
    : TypedDirective(makeNode("HideableFragmentWall", true, plain<corvantis::HideableFragmentWall>(),
                              std::move(children)))
{
}

ScrollView::ScrollView(BuildDirectiveBlock children)
    : TypedDirective(makeNode(
          "ScrollView", true,
          [] {
              auto* scrollArea = new QScrollArea();
              // Autoresizing translation is turned off here. configureScrollArea turns it off
              // again when the clip view attaches.
              setTranslatesAutoresizingMaskIntoConstraints(scrollArea, false);
              return std::pair<QWidget*, std::shared_ptr<Binding>>(scrollArea, nullptr);
          },
          std::move(children)))
{
}

ClipView::ClipView(BuildDirectiveBlock children)
    : TypedDirective(makeNode(
          "ClipView", true,
          [] {
              // attachContainer accepts only this view type as the container child of a
              // ScrollView. This view in turn hands its own container child to the scroll area as
              // content.
              auto* clip = new FlippedClipView();
              setTranslatesAutoresizingMaskIntoConstraints(clip, false);
              return std::pair<QWidget*, std::shared_ptr<Binding>>(clip, nullptr);
          },
          std::move(children)))
{
}

EmbeddedContainer::EmbeddedContainer(QWidget* embeddedContainerView, BuildDirectiveBlock children)
    : TypedDirective(makeNode(
          "EmbeddedContainer", true,
          [view = QPointer<QWidget>(embeddedContainerView)] {
              return std::pair<QWidget*, std::shared_ptr<Binding>>(view.data(), nullptr);
          },
          std::move(children)))
{
}

HorizontalDivider::HorizontalDivider()
    : TypedDirective(makeNode("HorizontalDivider", false,
                              [] {
                                  auto* box = new QFrame();
                                  box->setFrameShape(QFrame::HLine);
                                  box->setFrameShadow(QFrame::Sunken);
                                  setTranslatesAutoresizingMaskIntoConstraints(box, false);
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(box, nullptr);
                              },
                              {}))
{
}

EmbeddedControl::EmbeddedControl(QWidget* embeddedControl)
    : TypedDirective(makeNode("EmbeddedControl", false,
                              [view = QPointer<QWidget>(embeddedControl)] {
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(view.data(), nullptr);
                              },
                              {}))
{
}

EmbeddedFragmentWall::EmbeddedFragmentWall(corvantis::FragmentWall* fragmentWall)
    : TypedDirective(makeNode("EmbeddedFragmentWall", false,
                              [view = QPointer<corvantis::FragmentWall>(fragmentWall)] {
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(view.data(), nullptr);
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
