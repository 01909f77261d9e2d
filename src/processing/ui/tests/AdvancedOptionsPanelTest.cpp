/*
 * Tests the panel that `makeActionPanel` builds for an Advanced Options step once
 * `registerAdvancedOptionsPanel` has run. Each of its three sections shows its details only while
 * its check box is on. Edits in the controls are written into the step's parameter list, and
 * changes made on the step show up in the controls. Return in a list field calls the rename button
 * hook, and the shooting date order table stores switched rows and dragged order. The helpers find
 * controls by their text or by whether they can be seen within the panel.
 */
#include "processing/ui/AdvancedOptionsPanel.h"

#include "actions/ActionRoles.h"
#include "actions/tests/ActionsTestSupport.h"
#include "actions/ui/ActionPanels.h"
#include "processing/AdvancedOptionsAction.h"
#include "toolkit/Buttons.h"
#include "toolkit/FragmentStackView.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"
#include "toolkit/tests/LayoutIssues.h"

#include "support/RowDrag.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

using A = AdvancedOptionsAction;

class AdvancedOptionsPanelTest : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        step = createAction<AdvancedOptionsAction>();
        // The panel kind is registered before `makeActionPanel` asks for one, and the ASSERT stops
        // the test if no panel comes back.
        registerAdvancedOptionsPanel();
        panel.reset(makeActionPanel(*step));
        ASSERT_TRUE(panel);
        panel->show();
    }
    void TearDown() override
    {
        // The panel shows the step, so it goes before the step.
        panel.reset();
        step.reset();
        ActionsTest::TearDown();
    }

    // Returns the first check box whose title matches exactly. When none matches, it records a
    // non-fatal failure and returns null.
    QCheckBox* box(const QString& title) const
    {
        for (auto* candidate : panel->findChildren<QCheckBox*>()) {
            if (candidate->text() == title)
                return candidate;
        }
        ADD_FAILURE() << "no check box " << title.toStdString();
        return nullptr;
    }
    // The labels a person sees now.
    QStringList visibleLabels() const
    {
        QStringList texts;
        for (auto* label : panel->findChildren<QLabel*>()) {
            // `isVisibleTo` tests visibility up to the panel, so details hidden by a closed
            // section count as unseen; labels with empty text are skipped.
            if (label->isVisibleTo(panel.get()) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }
    QList<SmartTextField*> visibleFields() const
    {
        QList<SmartTextField*> fields;
        for (auto* field : panel->findChildren<SmartTextField*>()) {
            if (field->isVisibleTo(panel.get()))
                fields.append(field);
        }
        return fields;
    }
    QVariant parameter(const QString& key) const { return step->parameterList().value(key); }

    std::unique_ptr<AdvancedOptionsAction> step;
    std::unique_ptr<QWidget> panel;
};

TEST_F(AdvancedOptionsPanelTest, EachSectionShowsItsDetailsOnlyWhileItsCheckBoxIsOn)
{
    const QString conflicts = u"Use Custom Conflict Resolution"_s;
    const QString pairing = u"Use File Extension Pairings"_s;
    const QString dates = u"Use Custom Shooting Date Order Resolution"_s;
    // All three check boxes start off, so no labels and no fields are visible yet.
    EXPECT_TRUE(visibleLabels().isEmpty());
    EXPECT_TRUE(visibleFields().isEmpty());
    EXPECT_EQ(panel->findChildren<PushButtonBrick*>().size(), 3) << "one help button per section";

    box(conflicts)->click();
    EXPECT_EQ(parameter(A::kCustomConflictResolutionActive), QVariant(true));
    // The conflict section shows exactly these four labels, in this order. Its fourth is
    // "Finally:", which matches the third sort order.
    EXPECT_EQ(visibleLabels(), (QStringList{u"Scheme:"_s, u"Sort first:"_s, u"Then:"_s, u"Finally:"_s}));
    EXPECT_TRUE(box(u"Use unchanged original name for first item"_s)->isChecked());

    box(pairing)->click();
    // The pairing section adds two fields, incoming first and outgoing second, each filled with
    // its default list.
    ASSERT_EQ(visibleFields().size(), 2);
    EXPECT_EQ(visibleFields()[0]->text(), u"jpg, jpeg"_s);
    EXPECT_EQ(visibleFields()[1]->text(), u"cr2, cr3, nef"_s);

    box(dates)->click();
    auto* table = panel->findChild<QTableView*>(u"shootingDateOrderTable"_s);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isVisibleTo(panel.get()));

    // Turned off from elsewhere (an undo), the details go again.
    step->setValueForKey(A::kCustomConflictResolutionActive, false);
    step->setValueForKey(A::kPairingActive, false);
    step->setValueForKey(A::kCustomShootingDateOrderActive, false);
    EXPECT_FALSE(box(conflicts)->isChecked());
    EXPECT_TRUE(visibleLabels().isEmpty());
    EXPECT_TRUE(visibleFields().isEmpty());
    EXPECT_FALSE(table->isVisibleTo(panel.get()));
}

TEST_F(AdvancedOptionsPanelTest, EditsReachTheStepsParameterListAndLoadsReachTheControls)
{
    box(u"Use File Extension Pairings"_s)->click();
    box(u"Use Custom Conflict Resolution"_s)->click();
    // The conflict section shows pop-ups but no text fields, so field 0 is the pairing section's
    // incoming field.
    SmartTextField* incoming = visibleFields()[0];
    incoming->clear();
    // Once the field is empty, the default list appears as the placeholder.
    EXPECT_EQ(incoming->placeholderText(), u"jpg, jpeg"_s);
    QTest::keyClicks(incoming, u"PNG,,tif"_s);
    // "PNG,,tif" is stored as "png, tif": the text is lowercased, the empty entry between the
    // commas is dropped, and entries are joined with ", ".
    EXPECT_EQ(parameter(A::kPairingIncomingPairs), QVariant(u"png, tif"_s));

    box(u"Use unchanged original name for first item"_s)->click();
    // Unchecking stores the integer 0, not a bool.
    EXPECT_EQ(parameter(A::kCustomConflictResolutionFirstNameUnchanged).toLongLong(), 0);

    QList<PopUpButtonBrick*> popUps;
    for (auto* popUp : panel->findChildren<PopUpButtonBrick*>()) {
        if (popUp->isVisibleTo(panel.get()))
            popUps.append(popUp);
    }
    // The four visible pop-ups are Scheme, then the three sort orders. Index 3 is therefore
    // "Finally", which writes the third sort order.
    ASSERT_EQ(popUps.size(), 4);
    popUps[0]->itemWithTag(2)->trigger();
    EXPECT_EQ(parameter(A::kCustomConflictResolutionScheme).toLongLong(), 2);
    popUps[3]->itemWithTag(1)->trigger();
    EXPECT_EQ(parameter(A::kCustomConflictResolutionThirdSortOrder).toLongLong(), 1);

    // Parameters loaded into the step show when the panel shows again.
    panel->hide();
    QVariantMap loaded = step->parameterList();
    loaded.insert(A::kCustomConflictResolutionScheme, qint64(7));
    loaded.insert(A::kPairingOutgoingPairs, u"dng"_s);
    step->setParameterList(loaded);
    panel->show();
    // Tag 7 set directly in the parameter list selects the pop-up item carrying tag 7.
    EXPECT_EQ(popUps[0]->selectedItem(), popUps[0]->itemWithTag(7));
    EXPECT_EQ(visibleFields()[1]->text(), u"dng"_s);
}

// As in every other field of the window, Return (or the keypad's Enter) presses the rename button while it
// is enabled; typing still reaches the step key by key.
TEST_F(AdvancedOptionsPanelTest, ReturnInAListFieldPressesTheRenameButtonAndTypingStillReachesTheStep)
{
    int presses = 0;
    bool enabled = true;
    // The first callback tells the panel whether the rename button is enabled; the second counts
    // presses.
    setRenameButtonHook({[&] { return enabled; }, [&] { ++presses; }});
    // Scope guard: the deleter ignores its pointer and clears the hook, even if an ASSERT returns
    // early.
    const std::unique_ptr<int, void (*)(int*)> unhook(&presses, [](int*) { setRenameButtonHook({}); });
    box(u"Use File Extension Pairings"_s)->click();
    ASSERT_EQ(visibleFields().size(), 2);
    for (SmartTextField* field : visibleFields()) {
        field->setFocus();
        // `end(false)` moves the cursor to the end without selecting, so the typed text is
        // appended.
        field->end(false);
        QTest::keyClicks(field, u",heic"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    }
    // Two fields, each getting Return plus keypad Enter, gives 2 × 2 = 4 presses.
    EXPECT_EQ(presses, 4);
    // ",heic" appended to "jpg, jpeg" is normalised to "jpg, jpeg, heic", so each key still
    // reached the step.
    EXPECT_EQ(parameter(A::kPairingIncomingPairs), QVariant(u"jpg, jpeg, heic"_s));
    EXPECT_EQ(parameter(A::kPairingOutgoingPairs), QVariant(u"cr2, cr3, nef, heic"_s));
    enabled = false;
    // With the hook reporting the button as disabled, Return presses nothing.
    QTest::keyClick(visibleFields()[0], Qt::Key_Return);
    EXPECT_EQ(presses, 4);
}

TEST_F(AdvancedOptionsPanelTest, TheDateOrderTableStoresSwitchedSourcesAndShowsNoSwitchForFixedOnes)
{
    // Builds one priority order entry: `source` goes under "priority", and `hidden` marks a fixed
    // source.
    const auto entry = [](qint64 source, bool hidden) {
        return QVariantMap{{u"active"_s, true}, {u"priority"_s, source}, {u"hidden"_s, hidden}};
    };
    // Row 0 is source 3 and can be switched; row 1 is source 0 and is fixed.
    step->setCustomShootingDateOrderList({entry(3, false), entry(0, true)});
    box(u"Use Custom Shooting Date Order Resolution"_s)->click();
    auto* table = panel->findChild<QTableView*>(u"shootingDateOrderTable"_s);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->model()->rowCount(), 2);
    const auto toggle = [table](int row) {
        // Each row's switch is looked up by object name inside the widget of column 0; a row
        // without a cell widget gives null.
        QWidget* cell = table->indexWidget(table->model()->index(row, 0));
        return cell ? cell->findChild<QCheckBox*>(u"orderActive"_s) : nullptr;
    };
    ASSERT_TRUE(toggle(0) && toggle(1));
    EXPECT_FALSE(toggle(1)->isVisibleTo(table)) << "a fixed source keeps its place but cannot be switched off";
    // The fixed row has no visible switch but still shows its source's tag.
    EXPECT_EQ(toggle(1)->parentWidget()->findChild<QLabel*>()->text().isEmpty(), false);
    // A row: the switch 14 wide and 8 in, the source's tag 6 after it, both on one centre line.
    QWidget* firstRow = table->indexWidget(table->model()->index(0, 0));
    EXPECT_TRUE(layoutIssues(firstRow).isEmpty()) << layoutIssues(firstRow).join(u"; "_s).toStdString();
    const QRect toggleFrame = toggle(0)->geometry();
    const QRect tagFrame = toggle(0)->parentWidget()->findChild<QLabel*>()->geometry();
    EXPECT_EQ(toggleFrame.x(), 8);
    EXPECT_EQ(toggleFrame.width(), 14);
    // Tag x = 8 + 14 + 6 = 28.
    EXPECT_EQ(tagFrame.x(), toggleFrame.x() + 14 + 6);
    // Centres may differ by at most one point, which allows for rounding.
    EXPECT_LE(std::abs(tagFrame.center().y() - toggleFrame.center().y()), 1);

    // Switching row 0 off changes only its "active" flag; the order and the other entry stay as
    // they were.
    toggle(0)->click();
    const QVariantMap switchedOff{{u"active"_s, false}, {u"priority"_s, qint64(3)}, {u"hidden"_s, false}};
    EXPECT_EQ(parameter(A::kPriorityOrder), QVariant(QVariantList{switchedOff, entry(0, true)}));

    // Dragging the second source above the first with the mouse stores the new order; the rows stay
    // unselectable.
    test::dragRow(*table, 1, 0);
    EXPECT_EQ(parameter(A::kPriorityOrder), QVariant(QVariantList{entry(0, true), switchedOff}));
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    // Dropping at 2, past the last row, moves the first row to the end, which restores the
    // original order.
    test::dragRow(*table, 0, 2);
    EXPECT_EQ(parameter(A::kPriorityOrder), QVariant(QVariantList{switchedOff, entry(0, true)}));
}

} // namespace
} // namespace corvantis::test
