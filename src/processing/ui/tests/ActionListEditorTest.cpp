/*
 * Exercises the editor's structural commands through a shared fixture that builds a step list from
 * names, selects one step, and exposes the list, its undo stack and the editor. Table-driven tests
 * set the steps, run one command and check the resulting names and selection. An accepted command
 * must leave exactly one undo entry, whose undo and redo reproduce the full flat parameter
 * snapshots. A refused command must return false, change nothing, record nothing and beep once.
 * Separate tests cover moving by row, changing a step's type, resetting parameters, and moving the
 * selection, which is not recorded as an edit.
 */
#include "processing/ui/ActionListEditor.h"

#include "processing/ui/tests/ActionListTestSupport.h"

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Step names that setSteps turns into steps and names() reads back; F and AO are the two kinds the
// commands handle specially.
const QString A = u"Add to front"_s;
const QString B = u"Add to end"_s;
const QString C = u"Insert at position"_s;
const QString F = u"Filter"_s;
const QString AO = u"Advanced Options"_s;

class ActionListEditorTest : public test::ActionListTest {};

// One table row: the names and selected index before the command, a command that reports whether
// it was accepted, and the names and selected index expected after it; label feeds SCOPED_TRACE so
// a failure names its case.
struct CommandCase {
    const char* label;
    QStringList before;
    int selected;
    // std::function lets plain member pointers such as &ActionListEditor::addAction and lambdas
    // that pass arguments (moveStep, setFragmentSelection) share one column.
    std::function<bool(ActionListEditor&)> command;
    QStringList after;
    int selectedAfter;
};

// Every structural command: its result, and an undo that restores the whole list and a redo that
// restores the edit.
TEST_F(ActionListEditorTest, CommandsChangeTheListAndUndoRestoresItWhole)
{
    // Worked filter cases on {A, B, C, A}: with step 0 selected the filter lands at index 1, after
    // it, but with step 3 selected it lands at index 3, before it, and the selection follows the
    // filter both times. Clearing keeps only the selected B, which becomes index 0.
    const std::vector<CommandCase> cases{
        {"add after a filter adds an ordinary step",
         {A, F, B},
         1,
         &ActionListEditor::addAction,
         {A, F, A, B},
         2},
        {"add copies the selected type", {A, C}, 1, &ActionListEditor::addAction, {A, C, C}, 2},
        {"remove the last of three selects the second",
         {A, B, C},
         2,
         &ActionListEditor::removeAction,
         {A, B},
         1},
        {"remove the first selects the new first", {A, B, C}, 0, &ActionListEditor::removeAction, {B, C}, 0},
        {"clear keeps only the selected step", {A, B, C}, 1, &ActionListEditor::clearActions, {B}, 0},
        {"a filter with step 0 selected goes to 1",
         {A, B, C, A},
         0,
         &ActionListEditor::addFilterAction,
         {A, F, B, C, A},
         1},
        {"a filter with step 3 selected goes to 3",
         {A, B, C, A},
         3,
         &ActionListEditor::addFilterAction,
         {A, B, C, F, A},
         3},
        {"nudge up", {A, B, C}, 2, &ActionListEditor::nudgeActionUp, {A, C, B}, 1},
        {"nudge down", {A, B, C}, 0, &ActionListEditor::nudgeActionDown, {B, A, C}, 1},
        {"options step goes first", {A, B}, 1, &ActionListEditor::addAdvancedOptionsAction, {AO, A, B}, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per case so count() measures this case alone; the later count of 1 also shows
        // setSteps itself records nothing.
        undo().clear();
        setSteps(c.before, c.selected);
        // Switching the selected step off puts a non-default parameter into the before-snapshot,
        // so the undo comparison proves parameters come back, not just names and order.
        list().actionAtIndex(c.selected)->setIsActive(false);
        const QVariantMap before = list().getFlatParameterList();

        // ASSERT returns from the whole test, because later snapshot comparisons mean nothing once
        // a command is refused.
        ASSERT_TRUE(c.command(editor()));
        EXPECT_EQ(names(), c.after);
        EXPECT_EQ(current(), c.selectedAfter);
        const QVariantMap after = list().getFlatParameterList();
        // One entry per command, even when a command touches several steps, as clear does.
        EXPECT_EQ(undo().count(), 1);

        // Undo must give back the before-snapshot, current index included, and redo must give back
        // the exact after-snapshot taken before the undo.
        undo().undo();
        EXPECT_EQ(list().getFlatParameterList(), before);
        undo().redo();
        EXPECT_EQ(list().getFlatParameterList(), after);
    }
}

// Commands the buttons would not offer are refused by the commands themselves: the list is never
// empty, keeps an ordinary step, and holds one options step, first.
TEST_F(ActionListEditorTest, RefusedCommandsChangeNothingAndRecordNothing)
{
    // Specific refusals: moveStep(5, 0) has a source outside the list, setFragmentSelection(4) is
    // beyond the accepted parts, and a fragment choice on a filter step is refused.
    // setCurrentAction(F) cannot turn a step into a filter, and clearing with a filter selected is
    // refused.
    const std::vector<CommandCase> cases{
        {"remove the only step", {A}, 0, &ActionListEditor::removeAction, {A}, 0},
        {"remove the last ordinary step beside a filter",
         {A, F},
         0,
         &ActionListEditor::removeAction,
         {A, F},
         0},
        {"add with the options step selected", {AO, A}, 0, &ActionListEditor::addAction, {AO, A}, 0},
        {"nudge a step above the options step",
         {AO, A, B},
         1,
         &ActionListEditor::nudgeActionUp,
         {AO, A, B},
         1},
        {"nudge the options step down", {AO, A, B}, 0, &ActionListEditor::nudgeActionDown, {AO, A, B}, 0},
        {"nudge the first step up", {A, B}, 0, &ActionListEditor::nudgeActionUp, {A, B}, 0},
        {"nudge the last step down", {A, B}, 1, &ActionListEditor::nudgeActionDown, {A, B}, 1},
        {"clear from a filter", {A, F, B}, 1, &ActionListEditor::clearActions, {A, F, B}, 1},
        {"clear a single step", {A}, 0, &ActionListEditor::clearActions, {A}, 0},
        {"select past the last step", {A, B}, 1, &ActionListEditor::selectNextAction, {A, B}, 1},
        {"select before the first step", {A, B}, 0, &ActionListEditor::selectPreviousAction, {A, B}, 0},
        {"move the options step",
         {AO, A, B},
         0,
         [](ActionListEditor& e) { return e.moveStep(0, 3); },
         {AO, A, B},
         0},
        {"move a step above the options step",
         {AO, A, B},
         2,
         [](ActionListEditor& e) { return e.moveStep(2, 0); },
         {AO, A, B},
         2},
        {"move from outside the list",
         {A, B},
         0,
         [](ActionListEditor& e) { return e.moveStep(5, 0); },
         {A, B},
         0},
        {"choose a part of the name past the four",
         {A},
         0,
         [](ActionListEditor& e) { return e.setFragmentSelection(4); },
         {A},
         0},
        {"choose a part of the name for a filter",
         {A, F},
         1,
         [](ActionListEditor& e) { return e.setFragmentSelection(0); },
         {A, F},
         1},
        {"make a step a filter by name",
         {A, B},
         1,
         [](ActionListEditor& e) { return e.setCurrentAction(F); },
         {A, B},
         1},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.label);
        undo().clear();
        setSteps(c.before, c.selected);
        // Counts beep emissions; each refusal must beep exactly once.
        int beeps = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&editor(), &ActionListEditor::beep, [&beeps] { ++beeps; });
        EXPECT_FALSE(c.command(editor()));
        EXPECT_EQ(names(), c.after);
        EXPECT_EQ(current(), c.selectedAfter);
        EXPECT_EQ(undo().count(), 0);
        EXPECT_EQ(beeps, 1);
        // Needed before the next iteration: the lambda holds this iteration's beeps by reference,
        // and that variable ends with the loop body.
        QObject::disconnect(counting);
    }
}

TEST_F(ActionListEditorTest, ASecondOptionsStepSelectsTheFirstAndRecordsNothing)
{
    setSteps({AO, A, B}, 2);
    // Instead of beeping, the editor signals that an options step exists and moves the selection
    // from 2 to that step at 0; the selection change alone records no undo entry.
    int notices = 0;
    QObject::connect(&editor(), &ActionListEditor::advancedOptionsAlreadyPresent, [&notices] { ++notices; });
    editor().addAdvancedOptionsAction();
    EXPECT_EQ(names(), (QStringList{AO, A, B}));
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(ActionListEditorTest, MovingAStepKeepsTheSelectionOnItAndUndoes)
{
    setSteps({A, B, C, A}, 1);
    // Dropping row 1 above row 3 puts it at index 2; dropping row 3 above row 1 puts it at 1.
    ASSERT_TRUE(editor().moveStep(1, 3));
    EXPECT_EQ(names(), (QStringList{A, C, B, A}));
    EXPECT_EQ(current(), 2);
    // Next, the last A (row 3) goes above row 1 (C), giving {A, A, C, B}.
    ASSERT_TRUE(editor().moveStep(3, 1));
    EXPECT_EQ(names(), (QStringList{A, A, C, B}));
    // Source equal to target is refused, so the count stays at the two real moves.
    EXPECT_FALSE(editor().moveStep(2, 2)) << "a drop in place is no edit";
    EXPECT_EQ(undo().count(), 2);
    // Two undos in reverse order bring back {A, B, C, A}.
    undo().undo();
    undo().undo();
    EXPECT_EQ(names(), (QStringList{A, B, C, A}));

    setSteps({A, B, C});
    ASSERT_TRUE(editor().moveStep(2, 0)) << "without an options step the top is free";
    EXPECT_EQ(names(), (QStringList{C, A, B}));
}

// Choosing another action for a step, by the menu or by the list itself, is one undo step that brings
// back the former step with its own parameters.
TEST_F(ActionListEditorTest, ChangingAStepsTypeUndoesToTheFormerStep)
{
    setSteps({A, B}, 1);
    // The active flag is stored under "active" in the step's parameters, so the type change can be
    // seen carrying it over and undo can be seen restoring it.
    list().actionAtIndex(1)->setParameterList({{u"active"_s, false}});
    const QVariantMap before = list().getFlatParameterList();

    // popUpMenuIndexForName maps a step name to its menu index; setting it replaces the selected B
    // at index 1 with a C.
    ASSERT_TRUE(editor().setTransientActionIndex(registry().popUpMenuIndexForName(C)));
    EXPECT_EQ(names(), (QStringList{A, C}));
    EXPECT_FALSE(list().actionAtIndex(1)->isActive()) << "the step keeps its active flag";
    ASSERT_EQ(undo().count(), 1);
    undo().undo();
    EXPECT_EQ(list().getFlatParameterList(), before);
    undo().redo();
    EXPECT_EQ(names(), (QStringList{A, C}));

    // A change the list makes by itself is recorded through its owner.
    list().setTransientActionIndex(registry().popUpMenuIndexForName(A));
    EXPECT_EQ(names(), (QStringList{A, A}));
    ASSERT_EQ(undo().count(), 2);
    // Undoing the change made through the list returns to {A, C}, so both kinds of change share
    // the one stack.
    undo().undo();
    EXPECT_EQ(names(), (QStringList{A, C}));

    // The options step and the filter are never chosen from the menu.
    EXPECT_FALSE(editor().setTransientActionIndex(registry().popUpMenuIndexForName(F)));
    EXPECT_EQ(names(), (QStringList{A, C}));
}

TEST_F(ActionListEditorTest, ResetGivesTheSelectedStepItsDefaults)
{
    setSteps({A, B}, 1);
    list().actionAtIndex(1)->setParameterList({{u"active"_s, false}});
    // Reset brings the step back to its default parameters, where active is true, as one undoable
    // edit.
    ASSERT_TRUE(editor().resetToDefaults());
    EXPECT_TRUE(list().actionAtIndex(1)->isActive());
    undo().undo();
    EXPECT_FALSE(list().actionAtIndex(1)->isActive());
}

TEST_F(ActionListEditorTest, SelectingTheNextOrPreviousStepRecordsNoUndo)
{
    // Next from 1 goes to 2, then previous twice goes to 0; an undo count of 0 shows navigation
    // records no edits.
    setSteps({A, B, C}, 1);
    ASSERT_TRUE(editor().selectNextAction());
    EXPECT_EQ(list().getCurrentActionIndexAsInt(), 2);
    ASSERT_TRUE(editor().selectPreviousAction());
    ASSERT_TRUE(editor().selectPreviousAction());
    EXPECT_EQ(list().getCurrentActionIndexAsInt(), 0);
    EXPECT_EQ(undo().count(), 0);
}

} // namespace
} // namespace corvantis
