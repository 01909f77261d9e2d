#pragma once

#include "toolkit/BrickType.h"
#include "toolkit/LayoutTag.h"
#include "toolkit/ProgrammingError.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace corvantis {

class Assembly;
class ViewCaptures;

enum class CodeExecutionPhase { buildAndLayout, prepare, activate, finalize };

class CodeBlockExecutable {
public:
    virtual ~CodeBlockExecutable() = default;
    virtual void execute(QWidget* view, Binding* binding, Assembly* assembly) = 0;
};

// A deferred piece of code and the view (and binding) it was attached to at build time.
struct CodeBlock {
    CodeExecutionPhase phase = CodeExecutionPhase::buildAndLayout;
    std::shared_ptr<CodeBlockExecutable> executable;
    QPointer<QWidget> view;
    std::shared_ptr<Binding> binding;
};

class Decorator {
public:
    virtual ~Decorator() = default;
    virtual void decorate(QWidget* view, const std::shared_ptr<Binding>& binding, Assembly* assembly,
                          CodeExecutionPhase phase, std::vector<CodeBlock>& codeBlocks) = 0;
};

// Runs its code at once during the build, or records it for the phase it names.
class CodeBlockDecorator : public Decorator {
public:
    CodeBlockDecorator(std::shared_ptr<CodeBlockExecutable> executable, CodeExecutionPhase phase)
        : m_codeBlockExecutable(std::move(executable))
        , m_codeBlockExecution(phase)
    {
    }
    void decorate(QWidget* view, const std::shared_ptr<Binding>& binding, Assembly* assembly,
                  CodeExecutionPhase phase, std::vector<CodeBlock>& codeBlocks) override;

private:
    std::shared_ptr<CodeBlockExecutable> m_codeBlockExecutable;
    CodeExecutionPhase m_codeBlockExecution;
};

// A code block over a view class and a binding type; a view of another class is a programming error,
// a binding of another type arrives as null.
template <typename V, typename B> class StandardCodeBlockExecutable : public CodeBlockExecutable {
public:
    using Closure = std::function<void(V*, B*, Assembly*)>;
    explicit StandardCodeBlockExecutable(Closure closure)
        : m_closure(std::move(closure))
    {
    }

    void execute(QWidget* view, Binding* binding, Assembly* assembly) override
    {
        auto* typed = dynamic_cast<V*>(view);
        if (!typed)
            programmingError("BuildDirectivesCore");
        m_closure(typed, dynamic_cast<B*>(binding), assembly);
    }

private:
    Closure m_closure;
};

// Trace lines of the build, written to the system log whatever the debug switch says.
void logSetTag(const QString& description);

class BuildDirective;
using BuildDirectiveList = std::vector<BuildDirective>;
using BuildDirectiveBlock = std::function<BuildDirectiveList()>;

// What every directive is made of. Directives are values: a modifier copies the node it changes.
class DirectiveNode {
public:
    virtual ~DirectiveNode() = default;
    [[nodiscard]] virtual std::shared_ptr<DirectiveNode> clone() const = 0;
    [[nodiscard]] virtual QString description() const = 0;
    [[nodiscard]] virtual bool createsContainer() const { return false; }
    [[nodiscard]] virtual bool createsLeaf() const { return false; }
    // A new view, not yet in any superview, and its binding (null when it has none).
    [[nodiscard]] virtual std::pair<QWidget*, std::shared_ptr<Binding>> buildLeaf() const
    {
        return {nullptr, nullptr};
    }
    [[nodiscard]] virtual std::pair<QWidget*, std::shared_ptr<Binding>> buildContainer() const
    {
        return {nullptr, nullptr};
    }

    std::vector<LayoutTagPtr> tags;
    std::vector<std::shared_ptr<Decorator>> decorators;
    // The children of a container, made only when the container exists.
    BuildDirectiveBlock buildDirectives;
};

// One directive of any kind.
class BuildDirective {
public:
    BuildDirective() = default;
    explicit BuildDirective(std::shared_ptr<const DirectiveNode> node)
        : m_node(std::move(node))
    {
    }

    [[nodiscard]] const DirectiveNode& node() const { return *m_node; }
    [[nodiscard]] BuildDirectiveList asBuildDirectives() const { return {*this}; }

protected:
    template <typename F> [[nodiscard]] std::shared_ptr<const DirectiveNode> changed(F&& change) const
    {
        std::shared_ptr<DirectiveNode> copy = m_node->clone();
        std::forward<F>(change)(*copy);
        return copy;
    }

    std::shared_ptr<const DirectiveNode> m_node;
};

// A directive that builds views of class V with bindings of type B, and the modifiers every directive
// offers. Each modifier returns a changed copy.
template <typename V, typename B> class TypedDirective : public BuildDirective {
public:
    using View = V;
    using BindingType = B;
    using BuildDirective::BuildDirective;

    [[nodiscard]] TypedDirective tag(const LayoutTagPtr& layoutTag) const
    {
        logLineSetTag(layoutTag->description());
        return TypedDirective(changed([&](DirectiveNode& n) { n.tags.push_back(layoutTag); }));
    }

    [[nodiscard]] TypedDirective decorator(std::shared_ptr<Decorator> decorator) const
    {
        return TypedDirective(
            changed([&](DirectiveNode& n) { n.decorators.push_back(std::move(decorator)); }));
    }

    [[nodiscard]] TypedDirective codeBlock(CodeExecutionPhase phase,
                                           std::function<void(V*, B*, Assembly*)> closure) const
    {
        return decorator(std::make_shared<CodeBlockDecorator>(
            std::make_shared<StandardCodeBlockExecutable<V, B>>(std::move(closure)), phase));
    }

    [[nodiscard]] TypedDirective codeBlock(std::function<void(V*, B*, Assembly*)> closure) const
    {
        return codeBlock(CodeExecutionPhase::buildAndLayout, std::move(closure));
    }

    // Runs at build, right after the view is made and tagged, before any child of it exists.
    [[nodiscard]] TypedDirective configure(std::function<void(V*)> configurator) const
    {
        return codeBlock(
            [configurator = std::move(configurator)](V* view, B*, Assembly*) { configurator(view); });
    }

    [[nodiscard]] TypedDirective onBuild(std::function<void(V*)> configurator) const
    {
        return configure(std::move(configurator));
    }

    [[nodiscard]] TypedDirective small() const requires std::is_base_of_v<BrickType, V>
    {
        return configure([](V* brick) { brick->small(); });
    }

    [[nodiscard]] TypedDirective mini() const requires std::is_base_of_v<BrickType, V>
    {
        return configure([](V* brick) { brick->mini(); });
    }

    // Stores the built view in the registry under the key, during the build.
    [[nodiscard]] TypedDirective capture(const std::shared_ptr<ViewCaptures>& captures,
                                         const QString& key) const;

private:
    static void logLineSetTag(const QString& description);
};

// Builds a block's expressions into one flat list, single directives and lists alike.
void logBuildBlock();
inline void appendDirectives(BuildDirectiveList& list, const BuildDirective& directive)
{
    list.push_back(directive);
}
inline void appendDirectives(BuildDirectiveList& list, const BuildDirectiveList& more)
{
    list.insert(list.end(), more.begin(), more.end());
}
template <typename... Items> [[nodiscard]] BuildDirectiveList directives(const Items&... items)
{
    logBuildBlock();
    BuildDirectiveList list;
    (appendDirectives(list, items), ...);
    return list;
}

template <typename F> [[nodiscard]] auto evaluateBuilderClosure(F&& block)
{
    return std::forward<F>(block)();
}

// The views built from a directive list, their bindings and the deferred code blocks.
class Assembly {
public:
    Assembly(std::vector<QPointer<QWidget>> views, std::map<QString, std::shared_ptr<Binding>> bindingsByTag,
             std::vector<std::pair<QPointer<QWidget>, std::shared_ptr<Binding>>> bindingsByView,
             std::vector<std::shared_ptr<Binding>> unbindables, std::vector<CodeBlock> codeBlocks);

    [[nodiscard]] const std::vector<QPointer<QWidget>>& views() const { return m_views; }
    [[nodiscard]] const std::map<QString, std::shared_ptr<Binding>>& bindingsByTag() const
    {
        return m_bindingsByTag;
    }
    [[nodiscard]] const std::vector<std::pair<QPointer<QWidget>, std::shared_ptr<Binding>>>&
    bindingsByView() const
    {
        return m_bindingsByView;
    }
    [[nodiscard]] const std::vector<std::shared_ptr<Binding>>& unbindables() const { return m_unbindables; }
    [[nodiscard]] const std::vector<CodeBlock>& codeBlocks() const { return m_codeBlocks; }
    [[nodiscard]] CodeExecutionPhase currentPhase() const { return m_currentPhase; }

    void unbindAll();
    [[nodiscard]] QWidget* rootView() const;
    // The view that carries the tag; none is a programming error.
    [[nodiscard]] QWidget* operator[](const LayoutTagPtr& tag) const;
    template <typename V>
    V* view(const LayoutTagPtr& tag, const std::function<void(V*)>& configure = {}) const
    {
        auto* typed = dynamic_cast<V*>((*this)[tag]);
        if (!typed)
            programmingError("BuildDirectivesCore");
        if (configure)
            configure(typed);
        return typed;
    }

    Assembly& prepare();
    Assembly& activate();
    Assembly& finalize();

private:
    void runCodeBlocks();

    std::vector<QPointer<QWidget>> m_views;
    std::map<QString, std::shared_ptr<Binding>> m_bindingsByTag;
    std::vector<std::pair<QPointer<QWidget>, std::shared_ptr<Binding>>> m_bindingsByView;
    std::vector<std::shared_ptr<Binding>> m_unbindables;
    std::vector<CodeBlock> m_codeBlocks;
    CodeExecutionPhase m_currentPhase = CodeExecutionPhase::buildAndLayout;
};

// Builds every directive depth first: each view, its binding, tags and decorators, then its children.
[[nodiscard]] std::unique_ptr<Assembly> buildAssembly(const BuildDirectiveList& directives);

template <typename V, typename B> void TypedDirective<V, B>::logLineSetTag(const QString& description)
{
    logSetTag(description);
}

} // namespace corvantis
