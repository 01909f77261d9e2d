#pragma once

#include "actions/classic/BaseAction.h"
#include "actions/classic/ContentStrategy.h"
#include "actions/classic/InsertionStrategy.h"

#include <memory>

namespace corvantis {

// An action assembled from a content strategy (what text to put in) and an insertion strategy (where
// it goes). Both read their parameters from this action, whose defaults merge theirs.
class ContentBasedAction : public BaseAction {
public:
    ~ContentBasedAction() override;

    // Builds the strategies before the defaults are taken from them.
    void initialize() override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;

    [[nodiscard]] ContentStrategy* contentStrategy() const { return m_contentStrategy.get(); }
    [[nodiscard]] InsertionStrategy* insertionStrategy() const { return m_insertionStrategy.get(); }

protected:
    // Hooks of the concrete actions: new, unowned strategy objects (the base makes none).
    [[nodiscard]] virtual std::unique_ptr<ContentStrategy> createContentStrategy() const;
    [[nodiscard]] virtual std::unique_ptr<InsertionStrategy> createInsertionStrategy() const;

    void prepareParameters() override;

private:
    std::unique_ptr<ContentStrategy> m_contentStrategy;
    std::unique_ptr<InsertionStrategy> m_insertionStrategy;
};

} // namespace corvantis
