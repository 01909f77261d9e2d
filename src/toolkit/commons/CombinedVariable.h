#pragma once

#include "toolkit/commons/VariableType.h"

#include <functional>
#include <memory>
#include <utility>

namespace corvantis {

// A read-only variable computed from two source variables (for example: the advanced mode is chosen
// and a given selector case is set). Every read evaluates the expression anew; a set of either source
// makes one notification pass with the value after the set. It notifies nobody at creation.
//
// The combined variable holds its sources; the listeners it puts on them hold it weakly, so it lives
// as long as someone holds it (a view, a binding) and never keeps its sources alive in a cycle.
template <typename T, typename First, typename Second>
class CombinedVariable : public ReadOnlyVariableType<T>,
                         public std::enable_shared_from_this<CombinedVariable<T, First, Second>> {
public:
    using typename ReadOnlyVariableType<T>::Listener;
    using Expression = std::function<T(const First&, const Second&)>;

    [[nodiscard]] static std::shared_ptr<CombinedVariable>
    create(std::shared_ptr<First> first, std::shared_ptr<Second> second, Expression expression)
    {
        std::shared_ptr<CombinedVariable> combined(
            new CombinedVariable(std::move(first), std::move(second), std::move(expression)));
        const std::weak_ptr<CombinedVariable> weak = combined;
        auto onSourceChange = [weak](const auto&) {
            if (const std::shared_ptr<CombinedVariable> self = weak.lock())
                self->notifyChangeListeners(self->value());
        };
        combined->m_first->addColdListener(onSourceChange);
        combined->m_second->addColdListener(onSourceChange);
        return combined;
    }

    [[nodiscard]] T value() const override { return m_expression(*m_first, *m_second); }

    void notifyChangeListeners(const T& value) { m_changeListeners.notify(value); }

    void addHotListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.addHot(std::move(listener), context, value());
    }
    void addColdListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.add(std::move(listener), context);
    }

private:
    CombinedVariable(std::shared_ptr<First> first, std::shared_ptr<Second> second, Expression expression)
        : m_first(std::move(first))
        , m_second(std::move(second))
        , m_expression(std::move(expression))
    {
    }

    ChangeListeners<T> m_changeListeners;
    std::shared_ptr<First> m_first;
    std::shared_ptr<Second> m_second;
    Expression m_expression;
};

// A combined variable over two shared variables, the value type deduced from the expression.
template <typename First, typename Second, typename F>
[[nodiscard]] auto combineVariables(std::shared_ptr<First> first, std::shared_ptr<Second> second, F expression)
{
    using T = std::invoke_result_t<F, const First&, const Second&>;
    return CombinedVariable<T, First, Second>::create(std::move(first), std::move(second),
                                                      std::function<T(const First&, const Second&)>(
                                                          std::move(expression)));
}

} // namespace corvantis
