#pragma once

#include "actions/classic/ContentBasedAction.h"

namespace corvantis {

// Content strategy of the tag insertion actions: the action's "pattern" resolved for the file, never
// with the missing-tag alert; none when a tag lacks its value.
class TagsContentStrategy : public ContentStrategy {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;
    void prepareParameters() override;
    [[nodiscard]] std::optional<QString> processName(const QString& name, const QString& path,
                                                     InputContext& input, OutputContext& output) override;

private:
    QString m_paramPattern;
};

// The base of the actions that insert a resolved tag pattern where an insertion strategy says.
class TagContentBasedAction : public ContentBasedAction {
public:
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] bool usesTagLibrary() override { return true; }
    [[nodiscard]] QStringList tagPatterns() const override { return {pattern()}; }

protected:
    [[nodiscard]] std::unique_ptr<ContentStrategy> createContentStrategy() const override;
    [[nodiscard]] QString pattern() const { return getParamString(QStringLiteral("pattern")); }
};

// "Insert tags at position": at "position" from the start ("mode" 0) or from the end.
class InsertTagAtPositionAction : public TagContentBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

// "Insert tags in front of existing text".
class InsertTagsInFrontOfExistingTextAction : public TagContentBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
    [[nodiscard]] QString occurrenceDescription(const char* format);
};

// "Insert tags after existing text".
class InsertTagsAfterOfExistingTextAction : public InsertTagsInFrontOfExistingTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

} // namespace corvantis
