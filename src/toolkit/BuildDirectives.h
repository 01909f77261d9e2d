/*
 * Declares the build directives that the core turns into widget trees, together with the node and
 * decorators behind them. MadeViewNode wraps one ViewMaker, and its container flag decides whether
 * buildNode treats it as a container or a leaf; both build paths call the same maker. The layout
 * decorators keep a layout callback and install its constraints on the view's parent or on the
 * view. DynamicFragmentWall pairs each new wall with a FragmentWallBinding built from a wrapped
 * variable and a hide predicate, and it always includes fragment installation. FragmentStackView
 * gains extra code blocks by returning a new directive around a changed node.
 */
#pragma once

#include "toolkit/BuildDirectivesCore.h"
#include "platform/Log.h"
#include "toolkit/BuildTrace.h"
#include "toolkit/FragmentStackView.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/Walls.h"

#include <QFrame>
#include <QScrollArea>

namespace corvantis {

// The view of a clip-view directive: the viewport of its scroll view, content from the top.
class FlippedClipView : public QWidget {
    Q_OBJECT
public:
    // Adds no behaviour of its own. attachContainer looks for this type to tell a clip view from
    // other containers.
    explicit FlippedClipView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
};

// Moves a fragment wall built inside a fragment stack into the stack's rows.
class FragmentInstallationExecutable : public CodeBlockExecutable {
public:
    // The binding and assembly arguments are not used.
    void execute(QWidget* view, Binding* binding, Assembly* assembly) override;
};

// Adds the constraints of a layout callback about the view to its superview, or to the view itself.
class ApplyToSuperViewAutoLayoutDecorator : public Decorator {
public:
    // The closure is stored here and only evaluated in decorate, during buildAndLayout.
    explicit ApplyToSuperViewAutoLayoutDecorator(LayoutCallback closure)
        : m_autoLayoutClosure(std::move(closure))
    {
    }
    void decorate(QWidget* view, const std::shared_ptr<Binding>& binding, Assembly* assembly,
                  CodeExecutionPhase phase, std::vector<CodeBlock>& codeBlocks) override;

private:
    LayoutCallback m_autoLayoutClosure;
};

class ApplyToSelfAutoLayoutDecorator : public Decorator {
public:
    explicit ApplyToSelfAutoLayoutDecorator(LayoutCallback closure)
        : m_autoLayoutClosure(std::move(closure))
    {
    }
    void decorate(QWidget* view, const std::shared_ptr<Binding>& binding, Assembly* assembly,
                  CodeExecutionPhase phase, std::vector<CodeBlock>& codeBlocks) override;

private:
    LayoutCallback m_autoLayoutClosure;
};

using ViewMaker = std::function<std::pair<QWidget*, std::shared_ptr<Binding>>()>;

// A directive node whose view comes from a function; container or leaf.
class MadeViewNode : public DirectiveNode {
public:
    // container decides which of createsContainer and createsLeaf answers true, so buildNode never
    // reaches its error path for this node.
    MadeViewNode(QString name, bool container, ViewMaker maker)
        : m_name(std::move(name))
        , m_container(container)
        , m_maker(std::move(maker))
    {
    }
    [[nodiscard]] std::shared_ptr<DirectiveNode> clone() const override
    {
        // Copies the name, the flag and the maker function with everything it captured, such as an
        // embedded widget's QPointer.
        return std::make_shared<MadeViewNode>(*this);
    }
    [[nodiscard]] QString description() const override { return m_name; }
    [[nodiscard]] bool createsContainer() const override { return m_container; }
    [[nodiscard]] bool createsLeaf() const override { return !m_container; }
    // The leaf and container paths share one maker, so the flag alone decides whether children are
    // built and whether attachContainer or addSubview attaches the view.
    [[nodiscard]] std::pair<QWidget*, std::shared_ptr<Binding>> buildLeaf() const override
    {
        return m_maker();
    }
    [[nodiscard]] std::pair<QWidget*, std::shared_ptr<Binding>> buildContainer() const override
    {
        return m_maker();
    }

private:
    QString m_name;
    bool m_container;
    ViewMaker m_maker;
};

[[nodiscard]] std::shared_ptr<Decorator> fragmentInstallation();

// Decorators and tags default to empty, so the node gets no tags and no extra steps unless a
// caller supplies them.
[[nodiscard]] std::shared_ptr<DirectiveNode> makeNode(const char* name, bool container, ViewMaker maker,
                                                      BuildDirectiveBlock children,
                                                      std::vector<std::shared_ptr<Decorator>> decorators = {},
                                                      std::vector<LayoutTagPtr> tags = {});

namespace BuildDirectivesNamespace {

class Wall : public TypedDirective<corvantis::Wall, NullBinding> {
public:
    explicit Wall(BuildDirectiveBlock children, std::vector<std::shared_ptr<Decorator>> decorators = {},
                  std::vector<LayoutTagPtr> tags = {});
};

class Line : public TypedDirective<QWidget, NullBinding> {
public:
    explicit Line(BuildDirectiveBlock children);
};

class FragmentStackView : public TypedDirective<corvantis::FragmentStackView, NullBinding> {
public:
    explicit FragmentStackView(BuildDirectiveBlock children,
                               std::vector<std::shared_ptr<Decorator>> decorators = {},
                               std::vector<LayoutTagPtr> tags = {});

    // The closure receives the stack view already cast to its type. The phase decides whether it
    // runs during the build or later from the assembly.
    [[nodiscard]] FragmentStackView appendingCodeBlock(
        CodeExecutionPhase phase,
        std::function<void(corvantis::FragmentStackView*, NullBinding*, Assembly*)> closure) const;
    // Top and bottom insets of the stack; left and right stay 0.
    [[nodiscard]] FragmentStackView edgeInsets(double top, double bottom) const;

private:
    // Used by appendingCodeBlock to wrap the changed node in a new directive.
    explicit FragmentStackView(std::shared_ptr<const DirectiveNode> node)
        : TypedDirective<corvantis::FragmentStackView, NullBinding>(std::move(node))
    {
    }
};

class ContentHuggingFragmentStackView : public TypedDirective<corvantis::FragmentStackView, NullBinding> {
public:
    explicit ContentHuggingFragmentStackView(BuildDirectiveBlock children);
};

// A row of a fragment stack; it joins the stack's rows in the prepare phase.
class FragmentWall : public TypedDirective<corvantis::FragmentWall, NullBinding> {
public:
    explicit FragmentWall(BuildDirectiveBlock children);
    FragmentWall(BuildDirectiveBlock children, std::vector<std::shared_ptr<Decorator>> decorators);
};

// A row that hides while `shouldHide` answers true for its variable's value.
template <typename T>
class DynamicFragmentWall : public TypedDirective<corvantis::FragmentWall, FragmentWallBinding<T>> {
public:
    // The variable is wrapped once, when the directive is created. Every wall built from this
    // directive shares that wrapped variable and the predicate in a new FragmentWallBinding.
    template <typename Var>
    DynamicFragmentWall(std::function<bool(const T&)> shouldHide, std::shared_ptr<Var> variable,
                        BuildDirectiveBlock children)
        : TypedDirective<corvantis::FragmentWall, FragmentWallBinding<T>>(
              makeNode("DynamicFragmentWall", true,
                       [shouldHide, wrapped = wrap(variable)] {
                           auto* wall = new corvantis::FragmentWall();
                           traceLine(lcToolkitBuild(), "DynamicFragmentWall building container");
                           return std::pair<QWidget*, std::shared_ptr<Binding>>(
                               wall, std::make_shared<FragmentWallBinding<T>>(wall, wrapped, shouldHide));
                       },
                       std::move(children), {fragmentInstallation()}))
    {
    }

    // With value 3, shouldHide answers true for 3, so the row hides only while the variable equals
    // 3.
    template <typename Var>
    [[nodiscard]] static DynamicFragmentWall hiddenWhenEqualTo(std::shared_ptr<Var> variable, T value,
                                                               BuildDirectiveBlock children)
    {
        return DynamicFragmentWall([value](const T& v) { return v == value; }, std::move(variable),
                                   std::move(children));
    }

    // shouldHide answers v != value, so with value 3 the row is visible only while the variable
    // equals 3 and hidden otherwise.
    template <typename Var>
    [[nodiscard]] static DynamicFragmentWall visibleWhenEqualTo(std::shared_ptr<Var> variable, T value,
                                                                BuildDirectiveBlock children)
    {
        return DynamicFragmentWall([value](const T& v) { return v != value; }, std::move(variable),
                                   std::move(children));
    }

private:
    // Converts any variable type Var into the type-erased read-only form that the binding takes.
    template <typename Var> static AnyReadOnlyVariable<T> wrap(std::shared_ptr<Var> variable)
    {
        traceLine(lcToolkitBuild(), "first");
        AnyReadOnlyVariable<T> wrapped(std::move(variable));
        traceLine(lcToolkitBuild(), "second");
        return wrapped;
    }
};

// A row made with no storage keys: it never hides.
class HideableFragmentWall : public TypedDirective<corvantis::HideableFragmentWall, NullBinding> {
public:
    explicit HideableFragmentWall(BuildDirectiveBlock children);
};

class ScrollView : public TypedDirective<QScrollArea, NullBinding> {
public:
    explicit ScrollView(BuildDirectiveBlock children);
};

class ClipView : public TypedDirective<FlippedClipView, NullBinding> {
public:
    explicit ClipView(BuildDirectiveBlock children);
};

// Builds its children into a view that exists already.
class EmbeddedContainer : public TypedDirective<QWidget, NullBinding> {
public:
    // The given widget becomes the container, and the children are built into it instead of into a
    // new view.
    EmbeddedContainer(QWidget* embeddedContainerView, BuildDirectiveBlock children);
};

class HorizontalDivider : public TypedDirective<QFrame, NullBinding> {
public:
    HorizontalDivider();
};

class EmbeddedControl : public TypedDirective<QWidget, NullBinding> {
public:
    explicit EmbeddedControl(QWidget* embeddedControl);
};

class EmbeddedFragmentWall : public TypedDirective<corvantis::FragmentWall, NullBinding> {
public:
    explicit EmbeddedFragmentWall(corvantis::FragmentWall* fragmentWall);
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
