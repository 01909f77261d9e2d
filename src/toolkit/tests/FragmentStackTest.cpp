/*
 * Tests a stack of fragment walls and what controls their visibility: hidden rows take no space in
 * the size hint or in the laid-out frames, insertion places a row above the last two, a binding
 * hides a row from a variable's value once its row is in a stack, and a hideable wall follows a
 * user-defaults key. The row helper makes walls of one fixed height, so each expected height or
 * top is a sum of row heights plus 8 before every visible row.
 */
#include "toolkit/FragmentStackView.h"

#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/commons/DefaultsStorage.h"
#include "toolkit/commons/StraightVariable.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace corvantis {

namespace {

// Returns a new, parentless wall held to the given height by a layout constraint; the caller hands
// it to a stack or deletes it.
FragmentWall* row(double height)
{
    auto* wall = new FragmentWall();
    addLayoutConstraints(wall, [height](LayoutConstraintMaker& m) { m.heightEqual(height); });
    return wall;
}

} // namespace

TEST(FragmentStackView, HiddenRowsTakeNoRoom)
{
    FragmentStackView stack;
    stack.setOrientation(Qt::Vertical);
    stack.setEdgeInsets({0, 8, 0, 0});
    FragmentWall* a = row(20);
    FragmentWall* b = row(30);
    FragmentWall* c = row(40);
    stack.addFragment(a);
    stack.addFragment(c);
    stack.insertFragmentAboveLastTwo(b); // fewer than two rows before it: at the top
    EXPECT_EQ(stack.arrangedSubviews().front(), b);

    // All three rows are visible here, in the order b, a, c: 8 + 30 + 8 + 20 + 8 + 40 = 114.
    stack.resize(100, stack.sizeHint().height());
    EXPECT_EQ(stack.height(), 8 + 30 + 8 + 20 + 8 + 40);
    // Hiding a removes both its 20 and the 8 before it from the hint: 8 + 30 + 8 + 40 = 86.
    stack.hideView(a);
    EXPECT_EQ(stack.sizeHint().height(), 8 + 30 + 8 + 40);
    stack.resize(100, stack.sizeHint().height());
    layoutSubtreeIfNeeded(&stack);
    EXPECT_FALSE(a->isVisibleTo(&stack));
    // With a hidden, c sits directly below b.
    EXPECT_EQ(c->geometry().top(), 8 + 30 + 8);

    // Showing a again pushes c down by a's height and one more gap, to 8 + 30 + 8 + 20 + 8 = 74.
    stack.showView(a);
    layoutSubtreeIfNeeded(&stack);
    EXPECT_EQ(c->geometry().top(), 8 + 30 + 8 + 20 + 8);
}

// With five rows at indices 0 to 4, the new row lands at index 3, so the last two rows end up
// below it at indices 4 and 5.
TEST(FragmentStackView, InsertsAboveTheLastTwo)
{
    FragmentStackView stack;
    for (int i = 0; i < 5; ++i)
        stack.addFragment(row(10));
    FragmentWall* inserted = row(10);
    stack.insertFragmentAboveLastTwo(inserted);
    EXPECT_EQ(stack.arrangedSubviews()[3], inserted);
}

TEST(FragmentWallBinding, FollowsItsVariableOnceInstalled)
{
    FragmentStackView stack;
    stack.setOrientation(Qt::Vertical);
    FragmentWall* a = row(20);
    auto mode = makeVariable(1);
    FragmentWallBinding<int> loose(row(5), AnyReadOnlyVariable<int>(mode), [](int v) { return v == 1; });
    loose.activate(); // not in a stack: ignores values
    stack.addFragment(a);
    // The predicate is true for 1, so a value of 1 hides the row and any other value shows it.
    FragmentWallBinding<int> binding(a, AnyReadOnlyVariable<int>(mode), [](int v) { return v == 1; });
    binding.activate();
    // mode is 1 when the binding activates, so the row is hidden at once.
    EXPECT_EQ(stack.visibilityPriority(a), FragmentStackView::visibilityNotVisible);
    mode->setValue(2);
    EXPECT_EQ(stack.visibilityPriority(a), FragmentStackView::visibilityDetachOnlyIfNecessary);
    delete loose.fragmentWall();
    mode->setValue(1); // the listener of the deleted row is gone with it
    EXPECT_EQ(stack.visibilityPriority(a), FragmentStackView::visibilityNotVisible);
}

} // namespace corvantis

namespace corvantis {

// Uses the shared standard storage with a fixed key, so the key's value carries over to anything
// that reads it later; the final part checks that a deleted row's observers do not react.
TEST(HideableFragmentWall, FollowsItsDefaultsKey)
{
    const QString key = QStringLiteral("toolkitTest.hideRow");
    auto& storage = StandardUserDefaultsStorage::standard();
    FragmentStackView stack;
    auto* row = new HideableFragmentWall(key, true);
    stack.addFragment(row); // registers the default: hidden at once
    EXPECT_EQ(stack.visibilityPriority(row), FragmentStackView::visibilityNotVisible);
    storage.setBool(false, key);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.visibilityPriority(row), FragmentStackView::visibilityDetachOnlyIfNecessary);
    storage.setBool(true, key);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.visibilityPriority(row), FragmentStackView::visibilityNotVisible);

    auto* plain = new HideableFragmentWall();
    stack.addFragment(plain);
    EXPECT_EQ(stack.visibilityPriority(plain), FragmentStackView::visibilityMustHold);
    // A wall made without a key installs no observers and is given visibilityMustHold.
    EXPECT_TRUE(plain->kvoResponders.empty());
    // An empty list of flags counts as all true.
    EXPECT_TRUE(allStoredFlagsTrue({}));

    delete row; // its observers go with it
    // This change must not reach the row deleted above; it also leaves the key false in storage.
    storage.setBool(false, key);
    QCoreApplication::processEvents();
}

} // namespace corvantis
