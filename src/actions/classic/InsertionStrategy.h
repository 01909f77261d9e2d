#pragma once

#include "actions/ActionContext.h"
#include "actions/classic/RenameActionStrategy.h"

#include <QString>

#include <memory>
#include <optional>

namespace corvantis {

// Decides where a piece of text goes into a name. Positions count within the fragment the driver
// handed to the action. Nothing is reported: when no place is found the name stays as it is and no
// mark is written.
class InsertionStrategy : public RenameActionStrategy {
public:
    // The new name, or none (the base inserts nothing).
    [[nodiscard]] virtual std::optional<QString> insert(const std::optional<QString>& text,
                                                        const QString& name, InputContext& input,
                                                        OutputContext& output);
};

class AddAtFrontInsertionStrategy : public InsertionStrategy {
public:
    [[nodiscard]] std::optional<QString> insert(const std::optional<QString>& text, const QString& name,
                                                InputContext& input, OutputContext& output) override;
};

class AddToEndInsertionStrategy : public InsertionStrategy {
public:
    [[nodiscard]] std::optional<QString> insert(const std::optional<QString>& text, const QString& name,
                                                InputContext& input, OutputContext& output) override;
};

// At "position" characters from the start ("mode" 0) or from the end (any other "mode").
class PositionInsertionStrategy : public InsertionStrategy {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] std::optional<QString> insert(const std::optional<QString>& text, const QString& name,
                                                InputContext& input, OutputContext& output) override;
};

// In front of the occurrence of "searchTerm" that the occurrence "mode" picks, ignoring case when the
// parameter named by `ignoreCaseKey` is exactly 1.
class InFrontOfExistingTextInsertionStrategy : public InsertionStrategy {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] std::optional<QString> insert(const std::optional<QString>& text, const QString& name,
                                                InputContext& input, OutputContext& output) override;

    [[nodiscard]] const QString& ignoreCaseKey() const { return m_ignoreCaseKey; }
    // An action whose content strategy has an "ignoreCase" of its own renames this one before it
    // builds its defaults.
    void setIgnoreCaseKey(const QString& key) { m_ignoreCaseKey = key; }

protected:
    struct SearchParameters {
        QString search;
        qint64 mode = 0;
        quint32 mask = 0;
    };
    [[nodiscard]] SearchParameters readSearchParameters() const;

private:
    QString m_ignoreCaseKey = QStringLiteral("ignoreCase");
};

// After the chosen occurrence, where the match ends.
class AfterExistingTextInsertionStrategy : public InFrontOfExistingTextInsertionStrategy {
public:
    [[nodiscard]] std::optional<QString> insert(const std::optional<QString>& text, const QString& name,
                                                InputContext& input, OutputContext& output) override;
};

// Re-targets a strategy at the text a content strategy cut out: inserts the input context's
// "textAsFound" into its "nameMinusText", so positions and occurrences count without the moved text.
class TranspositionInsertionStrategyAdapter : public InsertionStrategy {
public:
    explicit TranspositionInsertionStrategyAdapter(std::unique_ptr<InsertionStrategy> wrapped = nullptr);

    [[nodiscard]] InsertionStrategy* insertionStrategy() const { return m_insertionStrategy.get(); }
    void setInsertionStrategy(std::unique_ptr<InsertionStrategy> strategy);

    void setAction(BaseAction* action) override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] std::optional<QString> insert(const std::optional<QString>& text, const QString& name,
                                                InputContext& input, OutputContext& output) override;

private:
    std::unique_ptr<InsertionStrategy> m_insertionStrategy;
};

} // namespace corvantis
