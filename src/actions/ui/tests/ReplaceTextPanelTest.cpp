/*
 * Tests the replace-text step's panel: the switch between its simple and advanced fragments, the
 * editing of its replace/with pairs through ReplaceTextRows, the tab order across the pair fields,
 * and where each row's buttons sit. The helpers read the replace texts back from the action's
 * replaceItemList and set pairs whose with text is the upper case of the replace text, so a row's
 * text shows which pair it holds. Edits made through the rows are checked on the action's list,
 * and lists set on the action are expected to show in the open rows.
 */
#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/ui/ReplaceTextRows.h"
#include "actions/ui/tests/PanelTestSupport.h"
#include "toolkit/Buttons.h"
#include "toolkit/TextField.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::testing;
using namespace Qt::StringLiterals;

namespace {

// The replace text of each pair, in list order; most checks compare this list.
QStringList replaces(const ModernReplaceTextAction& action)
{
    QStringList texts;
    for (const auto& item : action.replaceItemList->value())
        texts.append(item->replace());
    return texts;
}

// One pair per text, with its upper case as the with text: "a" gives ("a", "A"). The whole list is
// replaced at once.
void setPairs(ModernReplaceTextAction& action, const QStringList& texts)
{
    ReplaceTextList list;
    for (const QString& text : texts)
        list.push_back(action.makeItem(text, text.toUpper()));
    action.replaceItemList->setValue(list);
}

// The panel in its advanced mode with the given pairs, shown and active.
PanelUnderTest shownAdvancedPanel(ModernReplaceTextAction& action, const QStringList& texts)
{
    // The mode and pairs are set before the panel is made, so it opens on the advanced fragment
    // with these rows.
    action.mode->setValue(ModernReplaceTextMode::advanced);
    setPairs(action, texts);
    PanelUnderTest p = makePanel(action);
    p.panel->show();
    // Makes the panel the active window, so that focus moves and the hasFocus checks apply to its
    // fields.
    QApplication::setActiveWindow(p.panel.get());
    return p;
}

} // namespace

TEST(ReplaceTextPanel, ModeSwitchShowsOneFragmentAndKeepsThePairs)
{
    auto action = createAction<ModernReplaceTextAction>();
    const PanelUnderTest p = makePanel(*action);
    auto* simple = p.find<QWidget>(u"simpleFragment"_s);
    auto* advanced = p.find<QWidget>(u"advancedFragment"_s);
    EXPECT_TRUE(shown(simple, p.panel.get()));
    EXPECT_FALSE(shown(advanced, p.panel.get()));
    // Changing the action's mode switches the open panel's fragments.
    action->mode->setValue(ModernReplaceTextMode::advanced);
    EXPECT_FALSE(shown(simple, p.panel.get()));
    EXPECT_TRUE(shown(advanced, p.panel.get()));
    // A fresh action holds one pair, so the rows show one.
    EXPECT_EQ(p.find<ReplaceTextRows>(u"pairs"_s)->rowCount(), 1);
}

TEST(ReplaceTextPanel, RowsAddRemoveAndReorder)
{
    auto action = createAction<ModernReplaceTextAction>();
    const PanelUnderTest p = makePanel(*action);
    auto* rows = p.find<ReplaceTextRows>(u"pairs"_s);

    // Removing the only row leaves the list with one pair.
    rows->removeRow(0);
    EXPECT_EQ(replaces(*action).size(), 1) << "the last pair stays";

    // Setting the action's list rebuilds the rows from it.
    setPairs(*action, {u"a"_s, u"b"_s});
    // The empty pair goes in at index 1: [a, b] becomes [a, "", b].
    rows->insertRowAfter(0);
    EXPECT_EQ(replaces(*action), (QStringList{u"a"_s, QString(), u"b"_s}));
    EXPECT_EQ(rows->rowCount(), 3);

    // After a drag, each row's buttons act on the pair the row shows now.
    setPairs(*action, {u"a"_s, u"b"_s, u"c"_s});
    // Moves the last pair to the front: [a, b, c] becomes [c, a, b], and row 0's field shows c.
    rows->moveRow(2, 0);
    EXPECT_EQ(replaces(*action), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(rows->replaceField(0)->text(), u"c"_s);
    // Destination 3 is the gap after the last of three rows: [c, a, b] becomes [a, b, c].
    rows->moveRow(0, 3);
    EXPECT_EQ(replaces(*action), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // Drops the third pair, c.
    rows->removeRow(2);
    EXPECT_EQ(replaces(*action), (QStringList{u"a"_s, u"b"_s}));

    // Typing in a row edits its pair.
    QTest::keyClicks(rows->withField(1), u"!"_s);
    // Pair 1's with text was "B" from setPairs; the typed "!" is appended to it.
    EXPECT_EQ(action->replaceItemList->value()[1]->with(), u"B!"_s);
}

TEST(ReplaceTextPanel, TabRunsFromWithToTheNextRowsReplace)
{
    auto action = createAction<ModernReplaceTextAction>();
    const PanelUnderTest p = shownAdvancedPanel(*action, {u"a"_s, u"b"_s});
    auto* rows = p.find<ReplaceTextRows>(u"pairs"_s);

    // A true result means the rows moved the focus themselves: tab from row 0's with field goes to
    // row 1's replace field.
    EXPECT_TRUE(rows->withField(0)->textDidEndEditing(TextMovement::tab));
    EXPECT_TRUE(rows->replaceField(1)->hasFocus());
    EXPECT_TRUE(rows->replaceField(1)->textDidEndEditing(TextMovement::backtab));
    EXPECT_TRUE(rows->withField(0)->hasFocus());
    // At the ends the field's own key loop takes over.
    EXPECT_FALSE(rows->withField(1)->textDidEndEditing(TextMovement::tab));
    // At the first replace field backtab is not taken by the rows, so focus leaves by the field's
    // normal key handling.
    EXPECT_FALSE(rows->replaceField(0)->textDidEndEditing(TextMovement::backtab));
}

TEST(ReplaceTextPanel, TabWalksThePairsThenGoesOnAndShiftTabComesBack)
{
    auto action = createAction<ModernReplaceTextAction>();
    const PanelUnderTest p = shownAdvancedPanel(*action, {u"a"_s, u"b"_s});
    auto* rows = p.find<ReplaceTextRows>(u"pairs"_s);
    // The check box under the advanced fragment, expected right before the pairs in the tab chain.
    auto* ignoreCase = p.find<QWidget>(u"advancedFragment"_s)->findChild<CheckBoxBrick*>();
    ASSERT_TRUE(rows && ignoreCase);

    // After a rebuild too: a pair added by its button joins the walk in its place.
    rows->insertRowAfter(0);
    // The inserted pair makes three rows, so the rows were rebuilt before the walk starts.
    ASSERT_EQ(rows->rowCount(), 3);
    // Lets the rebuilt rows settle before focus is placed.
    QApplication::processEvents();
    // Starting on the check box, the first Tab enters the pairs at row 0's replace field.
    ignoreCase->setFocus(Qt::TabFocusReason);
    // The expected focus order: replace then with for each row, the inserted row 1 included.
    const std::vector<QWidget*> walk{rows->replaceField(0), rows->withField(0),    rows->replaceField(1),
                                     rows->withField(1),    rows->replaceField(2), rows->withField(2)};
    for (QWidget* next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    // Past the last "With:" the focus leaves the pairs.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // After the last with field, Tab takes focus out of the rows.
    EXPECT_FALSE(rows->isAncestorOf(QApplication::focusWidget()));
    rows->replaceField(0)->setFocus(Qt::TabFocusReason);
    // Shift-Tab from the first replace field goes back to the check box before the pairs.
    QTest::keyClick(rows->replaceField(0), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), ignoreCase);
}

TEST(ReplaceTextPanel, TheButtonsOfEveryPairStayInsideTheRowAtAnyWidth)
{
    auto action = createAction<ModernReplaceTextAction>();
    setPairs(*action, {u"a"_s, u"b"_s});
    // Rows built straight on the action, without a panel, so their width is only the one given
    // here.
    ReplaceTextRows rows(*action);
    // Narrower than the standard panel, as wide, and wider.
    for (const int width : {430, 560, 800}) {
        // The height follows the size hint at each width; only the width is varied.
        rows.resize(width, rows.sizeHint().height());
        rows.show();
        QApplication::processEvents();
        for (int row = 0; row < rows.rowCount(); ++row) {
            // The replace field's parent is the row widget that also holds the row's buttons.
            QWidget* pair = rows.replaceField(row)->parentWidget();
            // Each row fills the full width of the rows.
            EXPECT_EQ(pair->width(), width);
            for (const auto* button : pair->findChildren<PushButtonBrick*>()) {
                const QRect shown = button->geometry();
                EXPECT_TRUE(pair->rect().contains(shown)) << width;
                // No button starts left of the replace field's right edge, so none covers the
                // field.
                EXPECT_GE(shown.left(), rows.replaceField(row)->geometry().right()) << width;
            }
        }
    }
}
