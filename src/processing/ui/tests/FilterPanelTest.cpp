/*
 * Tests the Filter step's panel through the condition editor found inside it. Each stored
 * condition becomes a line with a type pop-up, an operator pop-up and a text field, and edits
 * write back into the step's "conditions" list. Each test must call `load` before using the
 * helpers. `load` merges the given parameters over the defaults, stores them, installs an observer
 * that counts announced "conditions" changes, and only then builds the panel. `notified` therefore
 * counts only changes made after loading, and the tests use it to check when the step reports a
 * change.
 */
#include "processing/ui/DynamicConditionEditorViewController.h"
#include "processing/ui/FilterPanel.h"

#include "actions/tests/ActionsTestSupport.h"
#include "actions/ui/ActionPanels.h"
#include "processing/FilterAction.h"
#include "toolkit/Buttons.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"
#include "toolkit/Walls.h"
#include "toolkit/tests/LayoutIssues.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

QVariantMap condition(const QString& selector, const QString& subSelector, const QString& text)
{
    // A condition map with the same three keys the step stores.
    return {{u"selector"_s, selector}, {u"subSelector"_s, subSelector}, {u"text"_s, text}};
}

// Chooses the pop-up's item with that title, as a click in its menu does.
void choose(PopUpButtonBrick* popUp, const QString& title)
{
    // A fatal ASSERT here returns from `choose` only, not from the test that called it.
    ASSERT_NE(popUp, nullptr);
    for (QAction* item : popUp->menu()->actions()) {
        if (item->text() == title) {
            // Triggering the menu item is what a click in the open menu does.
            item->trigger();
            return;
        }
    }
    // `FAIL` records a fatal failure and returns from this helper.
    FAIL() << "no item " << title.toStdString();
}

// A Filter step with its panel, counting the changes of "conditions" the step announces.
class FilterPanelTest : public test::ActionsTest {
protected:
    void load(const QVariantMap& parameters)
    {
        m_filter = createAction<FilterAction>();
        QVariantMap stored = m_filter->defaultParameters();
        // `insert` of a map replaces the defaults' values for any keys given and keeps the rest.
        stored.insert(parameters);
        m_filter->setParameterList(stored);
        // The observer is added after `setParameterList`, so the load itself is not counted.
        m_filter->addObserver(u"conditions"_s,
                              [this](const QString&, const QVariant&, const QVariant&) { ++notified; });
        registerFilterPanel();
        m_panel.reset(makeActionPanel(*m_filter));
        ASSERT_NE(m_panel, nullptr);
        m_panel->show();
        // The editor is a child of the panel, which owns it; the pointer here does not.
        m_editor = m_panel->findChild<DynamicConditionEditorViewController*>();
        ASSERT_NE(m_editor, nullptr);
    }

    void TearDown() override
    {
        // The panel goes before the step it shows.
        m_panel.reset();
        m_filter.reset();
        test::ActionsTest::TearDown();
    }

    [[nodiscard]] QWidget& panel() const { return *m_panel; }
    [[nodiscard]] QVariantList conditions() const
    {
        return m_filter->parameterList().value(u"conditions"_s).toList();
    }
    [[nodiscard]] DynamicConditionLineItemViewController* line(int i) const
    {
        // `value(i)` returns null for an index out of range.
        return m_editor->items().value(i);
    }
    DynamicConditionEditorViewController& editor() const { return *m_editor; }

    int notified = 0;

private:
    std::unique_ptr<FilterAction> m_filter;
    std::unique_ptr<QWidget> m_panel;
    DynamicConditionEditorViewController* m_editor = nullptr;
};

TEST_F(FilterPanelTest, LoadingShowsTheStoredConditionsAndReportsNothing)
{
    load({{u"anyOrAll"_s, u"All"_s},
          {u"filesFoldersOrBoth"_s, u"Files"_s},
          {u"conditions"_s, QVariantList{condition(u"FileExtension"_s, u"Is"_s, u".jpg"_s),
                                         condition(u"ImageUserComment"_s, u"NotEndsWith"_s, u"x"_s),
                                         condition(u"ShootingDate"_s, u"CannotBeRead"_s, u""_s),
                                         condition(u"Colour"_s, u"Is"_s, u"red"_s)}}});
    // Building and showing the panel writes nothing back to the step.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(editor().anyOrAllPopUpButton()->titleOfSelectedItem(), u"All"_s);
    // The stored key "Files" is shown under the title "File names".
    EXPECT_EQ(editor().filesFoldersOrBothPopUpButton()->titleOfSelectedItem(), u"File names"_s);
    ASSERT_EQ(editor().items().size(), 4);

    EXPECT_EQ(line(0)->typeSelectionPopupMenu()->titleOfSelectedItem(), u"File extension"_s);
    EXPECT_EQ(line(0)->textField()->text(), u".jpg"_s);
    EXPECT_EQ(line(0)->textField()->placeholderText(), u".txt"_s);
    EXPECT_EQ(line(1)->typeSelectionPopupMenu()->titleOfSelectedItem(), u"Image User Comment"_s);
    EXPECT_EQ(line(1)->operatorPopupMenu()->titleOfSelectedItem(), u"does not end with"_s);
    EXPECT_EQ(line(1)->textField()->placeholderText(), u"text"_s);
    EXPECT_EQ(line(2)->operatorPopupMenu()->titleOfSelectedItem(), u"cannot be read"_s);
    // "cannot be read" takes no text, so the line has no field.
    EXPECT_EQ(line(2)->textField(), nullptr);
    // A type the menu lacks keeps its key, shows the first type and offers nothing to edit.
    EXPECT_EQ(line(3)->typeSelectionPopupMenu()->titleOfSelectedItem(), u"Name"_s);
    EXPECT_EQ(line(3)->operatorPopupMenu(), nullptr);
    EXPECT_EQ(line(3)->textField(), nullptr);
}

TEST_F(FilterPanelTest, DamagedConditionsStillGiveALineToEdit)
{
    // Selector 3 is not a type name, and anyOrAll 7 is no choice.
    load({{u"conditions"_s, QVariantList{QVariantMap{{u"selector"_s, 3}}}}, {u"anyOrAll"_s, 7}});
    EXPECT_EQ(notified, 0);
    ASSERT_EQ(editor().items().size(), 1);
    EXPECT_EQ(line(0)->typeSelectionPopupMenu()->titleOfSelectedItem(), u"Name"_s);
    EXPECT_EQ(line(0)->operatorPopupMenu()->titleOfSelectedItem(), u"contains"_s);
    // Both fall back to their first choice: Name with contains, and Any.
    EXPECT_EQ(editor().anyOrAllPopUpButton()->titleOfSelectedItem(), u"Any"_s);
    QTest::keyClicks(line(0)->textField(), u"a"_s);
    // A single keystroke stores the whole condition with the fallback keys "FileName" and
    // "Contains".
    EXPECT_EQ(conditions(), (QVariantList{condition(u"FileName"_s, u"Contains"_s, u"a"_s)}));
}

TEST_F(FilterPanelTest, PlusAddsALineAfterItsOwnAndMinusKeepsTheLastLine)
{
    load({{u"conditions"_s,
           QVariantList{condition(u"FileName"_s, u"Is"_s, u"a"_s), condition(u"FileName"_s, u"Is"_s, u"b"_s),
                        condition(u"FileName"_s, u"Is"_s, u"c"_s)}}});
    line(1)->addButton()->click();
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(editor().items().size(), 4);
    // A new line starts as FileName / Contains with empty text.
    EXPECT_EQ(conditions().value(2), condition(u"FileName"_s, u"Contains"_s, u""_s));
    // The former third condition moves from index 2 to 3 unchanged.
    EXPECT_EQ(conditions().value(3), condition(u"FileName"_s, u"Is"_s, u"c"_s));
    EXPECT_EQ(line(2)->operatorPopupMenu()->titleOfSelectedItem(), u"contains"_s);
    EXPECT_TRUE(line(2)->textField()->text().isEmpty());

    // Each line edits its own condition, wherever it now stands.
    QTest::keyClicks(line(2)->textField(), u"new"_s);
    QTest::keyClicks(line(3)->textField(), u"!"_s);
    EXPECT_EQ(conditions().value(2).toMap().value(u"text"_s), u"new"_s);
    EXPECT_EQ(conditions().value(3).toMap().value(u"text"_s), u"c!"_s);

    const int before = notified;
    // Three removals at the top leave only the condition that was at index 3.
    line(0)->removeButton()->click();
    line(0)->removeButton()->click();
    line(0)->removeButton()->click();
    EXPECT_EQ(notified, before + 3);
    ASSERT_EQ(editor().items().size(), 1);
    EXPECT_EQ(conditions(), (QVariantList{condition(u"FileName"_s, u"Is"_s, u"c!"_s)}));
    // Removing the only line is refused and nothing is announced.
    line(0)->removeButton()->click();
    EXPECT_EQ(notified, before + 3) << "the last line stays, and nothing is reported";
    EXPECT_EQ(editor().items().size(), 1);
    // Removed lines are deleted later, so pending deletions are flushed before the children are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor().findChildren<DynamicConditionLineItemViewController*>().size(), 1);
}

TEST_F(FilterPanelTest, ATypeSwitchKeepsTheTextAndOffersTheTypesOperators)
{
    load({});
    QTest::keyClicks(line(0)->textField(), u"abc"_s);
    // Three characters give three announcements.
    EXPECT_EQ(notified, 3) << "every keystroke reaches the step";

    choose(line(0)->typeSelectionPopupMenu(), u"File extension"_s);
    EXPECT_EQ(line(0)->textField()->placeholderText(), u".txt"_s);
    EXPECT_EQ(line(0)->textField()->text(), u"abc"_s);
    // Switching to File extension keeps "abc" and selects "starts with".
    EXPECT_EQ(line(0)->operatorPopupMenu()->titleOfSelectedItem(), u"starts with"_s);
    EXPECT_EQ(conditions(), (QVariantList{condition(u"FileExtension"_s, u"StartsWith"_s, u"abc"_s)}));

    choose(line(0)->typeSelectionPopupMenu(), u"Digital camera EXIF date"_s);
    EXPECT_EQ(line(0)->textField(), nullptr);
    EXPECT_EQ(line(0)->operatorPopupMenu()->titleOfSelectedItem(), u"can be read"_s);
    // The date type has no text field, but the stored text "abc" is kept.
    EXPECT_EQ(conditions(), (QVariantList{condition(u"ShootingDate"_s, u"CanBeRead"_s, u"abc"_s)}));
    choose(line(0)->operatorPopupMenu(), u"cannot be read"_s);
    EXPECT_EQ(conditions().value(0).toMap().value(u"subSelector"_s), u"CannotBeRead"_s);

    // Back on Name, the kept text comes back in the field.
    choose(line(0)->typeSelectionPopupMenu(), u"Name"_s);
    EXPECT_EQ(line(0)->textField()->text(), u"abc"_s);
    EXPECT_EQ(line(0)->textField()->placeholderText(), u"text"_s);
    // 3 keystrokes + type + type + operator + type = 7.
    EXPECT_EQ(notified, 7);
}

TEST_F(FilterPanelTest, HeaderChoicesReachTheStepOnlyWhenTheyChangeIt)
{
    load({});
    choose(editor().anyOrAllPopUpButton(), u"All"_s);
    choose(editor().anyOrAllPopUpButton(), u"Any"_s);
    choose(editor().anyOrAllPopUpButton(), u"Any"_s);
    // All changes, Any changes, and the second Any changes nothing, so 2.
    EXPECT_EQ(notified, 2);
    choose(editor().filesFoldersOrBothPopUpButton(), u"Folder names"_s);
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(editor().filesFoldersOrBothPopUpButton()->titleOfSelectedItem(), u"Folder names"_s);
}

// Frames in the line's own coordinates.
QRect frameInLine(const DynamicConditionLineItemViewController* line, const QWidget* view)
{
    // `mapTo` converts the view's top-left corner into the line's coordinates; the size is
    // unchanged.
    return {view->mapTo(line, QPoint(0, 0)), view->size()};
}

// Conditions of every kind, a type switch and widths from narrow to wide, light and dark: the layout
// validator finds nothing, "+" stays against "-" at the line's right end, the controls are centred
// on the line and the text field takes the room left.
TEST_F(FilterPanelTest, LinesKeepTheirControlsInPlaceAndTheValidatorFindsNothing)
{
    load({{u"conditions"_s, QVariantList{condition(u"FileName"_s, u"StartsWith"_s, u"IMG_"_s),
                                         condition(u"FileExtension"_s, u"Is"_s, u""_s),
                                         condition(u"ShootingDate"_s, u"CanBeRead"_s, u""_s),
                                         condition(u"Colour"_s, u"Is"_s, u"red"_s),
                                         condition(u"ImageUserComment"_s, u"NotContains"_s, u"draft"_s)}}});
    // A line whose type was switched is checked too; its replaced controls are deleted later, so
    // that deletion is flushed first.
    choose(line(1)->typeSelectionPopupMenu(), u"Name"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::inLightAndDark([&](bool dark) {
        for (const int width : {560, 900}) {
            panel().resize(width, 260);
            const QStringList issues = test::layoutIssues(&panel());
            EXPECT_TRUE(issues.isEmpty())
                << width << (dark ? " dark: " : " light: ") << issues.join(u"; "_s).toStdString();
            for (int i = 0; i < editor().items().size(); ++i) {
                SCOPED_TRACE(i);
                DynamicConditionLineItemViewController* item = line(i);
                const QRect minus = frameInLine(item, item->removeButton());
                const QRect plus = frameInLine(item, item->addButton());
                // Lines are 32 high, so the centre line is at y = 16.
                EXPECT_EQ(item->height(), 32);
                // `right() + 1` is the exclusive edge, so "-" ends 4 points before the line's
                // right edge.
                EXPECT_EQ(minus.right() + 1, item->width() - 4);
                // "+" ends exactly where "-" begins.
                EXPECT_EQ(plus.right() + 1, minus.left());
                EXPECT_EQ(plus.top(), minus.top());
                EXPECT_LE(std::abs(minus.center().y() - 16), 1);
                const QRect type = frameInLine(item, item->typeSelectionPopupMenu());
                EXPECT_EQ(type.left(), 8);
                EXPECT_LE(std::abs(type.center().y() - 16), 1);
                if (item->operatorPopupMenu()) {
                    const QRect operators = frameInLine(item, item->operatorPopupMenu());
                    EXPECT_GT(operators.left(), type.right());
                    EXPECT_LE(std::abs(operators.center().y() - 16), 1);
                }
                if (item->textField()) {
                    const QRect field = frameInLine(item, item->textField());
                    // The text field stretches up to 8 points before "+".
                    EXPECT_EQ(field.right() + 1, plus.left() - 8);
                    EXPECT_LE(std::abs(field.center().y() - 16), 1);
                }
            }
        }
    });
}

} // namespace
} // namespace corvantis
