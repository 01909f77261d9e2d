#pragma once

#include "actions/classic/ContentBasedAction.h"

namespace corvantis {

// The actions that move the first occurrence of "text" elsewhere in the name. Positions and
// occurrences of the placement count in the name without the moved text; when the placement finds no
// place the name stays unchanged.
class MoveTextAction : public ContentBasedAction {
protected:
    [[nodiscard]] std::unique_ptr<ContentStrategy> createContentStrategy() const override;
    // Wraps `createPlacementStrategy` in a transposition adapter.
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
    [[nodiscard]] virtual std::unique_ptr<InsertionStrategy> createPlacementStrategy() const = 0;

    // Description pieces: the raw "text", and the ending for "ignoreCase".
    [[nodiscard]] QString movedText() const;
    [[nodiscard]] QString ignoreCaseEnding() const;
    // `format` filled with the text, `middle` and the ending.
    [[nodiscard]] QString describe(const char* format, const QStringList& middle);
};

// "Move text to front".
class MoveTextToFrontAction : public MoveTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createPlacementStrategy() const override;
};

// "Move text to end".
class MoveTextToEndAction : public MoveTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createPlacementStrategy() const override;
};

// "Move text to position": "position" counted from the start ("mode" 0) or the end.
class MoveTextToPositionAction : public MoveTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createPlacementStrategy() const override;
};

// "Move text in front of existing text": in front of the occurrence of "searchTerm" that "mode" picks,
// ignoring case when "ignoreCaseOfInsertionStrategy" is 1.
class MoveTextInFrontOfExistingTextAction : public MoveTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createPlacementStrategy() const override;
};

// "Move text after existing text".
class MoveTextAfterExistingTextAction : public MoveTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createPlacementStrategy() const override;
};

} // namespace corvantis
