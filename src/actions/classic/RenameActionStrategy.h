#pragma once

#include <QVariantMap>

#include <atomic>

namespace corvantis {

class BaseAction;

// Base of the strategy objects that content-based actions combine (where to insert, what to insert).
// A strategy keeps no parameters of its own: it reads them from its action's dictionary and supplies
// its keys' defaults for the action to merge into its own.
class RenameActionStrategy {
public:
    RenameActionStrategy() = default;
    RenameActionStrategy(const RenameActionStrategy&) = delete;
    RenameActionStrategy& operator=(const RenameActionStrategy&) = delete;
    virtual ~RenameActionStrategy();

    // The owning action. The action owns its strategies, so this does not own the action.
    [[nodiscard]] BaseAction* action() const { return m_action.load(); }
    virtual void setAction(BaseAction* action) { m_action.store(action); }

    [[nodiscard]] virtual QVariantMap defaultParameters() const { return {}; }
    virtual void prepareParameters() {}

private:
    std::atomic<BaseAction*> m_action{nullptr};
};

} // namespace corvantis
