/*
 * Tests for the parameter views of the older action family. The fixture adds the classic views to
 * the registry. Each test then creates a step by its display name, gets its panel through
 * parameterWidgetOf, drives one or more controls with QTest or direct clicks and menu triggers,
 * and reads the result back from parameterList or from an observer registered on the action. The
 * helpers cover three jobs: listing every older step that can be created, finding a shown line
 * field by its key, and making one edit on whatever control a panel has first.
 */
#include "actions/classic/BaseAction.h"
#include "actions/tests/ActionsTestSupport.h"
#include "actions/ui/ParameterPanel.h"
#include "tags/ui/QVMixedTokenField.h"
#include "toolkit/PopUpButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class ClassicParameterViewsTest : public ActionsTest {
protected:
    // The base setup runs first and the classic views are registered after it, so every test here
    // can ask any older step for its panel.
    void SetUp() override
    {
        ActionsTest::SetUp();
        registerClassicParameterViews(registry());
    }

    // The names of the older family, the ones that have a view.
    static QStringList classicNames()
    {
        // A separate list is filled only to learn the family's names; names it knows but cannot
        // create are left out, so each name returned can be built by the registry.
        ActionList classic;
        registerClassicActions(classic);
        QStringList names;
        for (const QString& name : classic.knownActionNames()) {
            if (classic.canCreateActionForName(name))
                names.append(name);
        }
        return names;
    }

    // The line field of the given key in the action's shown view, or nothing.
    static QLineEdit* shownField(Action* action, const QString& key)
    {
        // A null action or a step without a view both give null, which the callers turn into a
        // failed ASSERT_TRUE.
        QWidget* view = action ? parameterWidgetOf(*action) : nullptr;
        if (!view)
            return nullptr;
        // The view is shown before the lookup so it holds the action's current values, as the
        // hide-and-show case in ControlsFollowTheAction relies on.
        view->show();
        return view->findChild<QLineEdit*>(key);
    }
};

// Edits the first control the user can change; answers the key it edited, or nothing when the view
// has no control.
QString editFirstControl(QWidget& view)
{
    // Children are tried in findChildren order and the first usable one wins. A read-only line
    // field is passed over, and a pop-up needs at least two items so a different one can be
    // chosen.
    for (QWidget* child : view.findChildren<QWidget*>()) {
        if (auto* tokens = qobject_cast<QVMixedTokenField*>(child)) {
            QTest::keyClicks(tokens, u"7"_s);
            return tokens->objectName();
        }
        if (auto* field = qobject_cast<QLineEdit*>(child); field && !field->isReadOnly()) {
            QTest::keyClicks(field, u"7"_s);
            return field->objectName();
        }
        if (auto* check = qobject_cast<QCheckBox*>(child)) {
            check->click();
            return check->objectName();
        }
        if (auto* choice = qobject_cast<PopUpButtonBrick*>(child);
            choice && choice->menu()->actions().size() > 1) {
            const QList<QAction*> items = choice->menu()->actions();
            // The first item is chosen unless it is already checked, in which case the second is
            // chosen. For a menu of A (checked), B, C this triggers B, so the stored value
            // changes.
            items[items.first()->isChecked() ? 1 : 0]->trigger();
            return choice->objectName();
        }
    }
    // An empty key tells the caller the panel has nothing to edit.
    return {};
}

TEST_F(ClassicParameterViewsTest, EveryOlderActionShowsAPanelWhoseEditsReachTheParameters)
{
    const QStringList names = classicNames();
    // Without this, an empty family would pass the loop below without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<Action> action = registry().newActionForName(name);
        ASSERT_TRUE(action);
        QWidget* view = parameterWidgetOf(*action);
        ASSERT_TRUE(view);
        view->show();
        // This snapshot is taken before the observer is added and before the edit, so the
        // comparison below sees only the one edit.
        const QVariantMap before = action->parameterList();
        QStringList announced;
        action->registerObserverForAllValues(
            [&announced](const QString& key, const QVariant&, const QVariant&) { announced.append(key); });
        const QString key = editFirstControl(*view);
        // Steps with nothing to edit must still show at least one label instead of a blank panel.
        if (key.isEmpty()) {
            // A step without settings says so rather than showing an empty panel.
            EXPECT_FALSE(view->findChildren<QLabel*>().isEmpty());
            continue;
        }
        // The edit must both change the stored value and be announced under the same key; either
        // alone fails.
        EXPECT_NE(action->parameterList().value(key), before.value(key)) << key.toStdString();
        EXPECT_TRUE(announced.contains(key)) << key.toStdString();
    }
}

TEST_F(ClassicParameterViewsTest, ControlsFollowTheActionAndKeepTheStoredKindOfValue)
{
    std::unique_ptr<Action> action = registry().newActionForName(u"Insert in front of text"_s);
    ASSERT_TRUE(action);
    auto& base = dynamic_cast<BaseAction&>(*action);
    QWidget* view = parameterWidgetOf(*action);
    ASSERT_TRUE(view);
    view->show();

    // A change made elsewhere (the command window, a preset) shows in the open panel.
    base.setValueForKey(u"searchTerm"_s, u"draft"_s);
    auto* search = view->findChild<QLineEdit*>(u"searchTerm"_s);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->text(), u"draft"_s);

    // A parameter list replaced without announcement (an undo) shows when the panel is shown again.
    view->hide();
    // The list is replaced while the view is hidden, so only the refresh on show can bring "IMG_"
    // into the field.
    action->setParameterList({{u"text"_s, u"IMG_"_s}});
    view->show();
    auto* text = view->findChild<QLineEdit*>(u"text"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), u"IMG_"_s);

    // A number-valued flag is written back as a number, not as a Boolean.
    auto* ignoreCase = view->findChild<QCheckBox*>(u"ignoreCase"_s);
    ASSERT_TRUE(ignoreCase);
    const bool wasOn = ignoreCase->isChecked();
    ignoreCase->click();
    const QVariant stored = action->parameterList().value(u"ignoreCase"_s);
    // A click must store a LongLong 0 or 1, the opposite of the state read before the click; a
    // stored Boolean fails the type check.
    EXPECT_EQ(stored.typeId(), QMetaType::LongLong);
    EXPECT_EQ(stored.toLongLong(), wasOn ? 0 : 1);
}

TEST_F(ClassicParameterViewsTest, FocusGoesToTheFirstTextFieldAndThePanelDiesWithItsStep)
{
    std::unique_ptr<Action> action = registry().newActionForName(u"Add to front"_s);
    ASSERT_TRUE(action);
    QPointer<QWidget> view = parameterWidgetOf(*action);
    ASSERT_TRUE(view);
    view->show();
    view->activateWindow();
    // The window is activated first so that focus set by focusFirstTextField becomes the view's
    // focus widget.
    action->parameterView()->focusFirstTextField();
    EXPECT_EQ(view->focusWidget(), view->findChild<QLineEdit*>(u"string"_s));
    // Destroying the action must delete its panel, which the QPointer shows by going null.
    action.reset();
    EXPECT_TRUE(view.isNull());
}

TEST_F(ClassicParameterViewsTest, NumberingStepsSetTheirCounterInTheStripBesideTheStartValue)
{
    std::unique_ptr<Action> action = registry().newActionForName(u"Add number to end"_s);
    ASSERT_TRUE(action);
    QWidget* view = parameterWidgetOf(*action);
    ASSERT_TRUE(view);
    // The counter lives in its own strip, and the counter-name and auto-increment controls must
    // not appear separately.
    EXPECT_TRUE(view->findChild<QWidget*>(u"counterStrip"_s));
    EXPECT_FALSE(view->findChild<QWidget*>(u"autoIncrementCounterName"_s));
    EXPECT_FALSE(view->findChild<QWidget*>(u"useAutoincrementCounter"_s));
}

// Coded parameters show what their codes mean: a pop-up writes the code of the item chosen, a
// 0-or-1 switch is a check box, and a replacement fixed to empty shows nothing.
TEST_F(ClassicParameterViewsTest, CodedParametersShowWhatTheirCodesMean)
{
    // Each case names a step, a pop-up key, the item text to pick and the code that picking it
    // must store.
    struct Case {
        QString step;
        QString key;
        QString item;
        qint64 code;
    };
    for (const Case& c : {Case{u"Add dimensions to end"_s, u"firstDimensionChoice"_s, u"Height"_s, 2},
                          Case{u"Add dimensions to end"_s, u"secondDimensionChoice"_s, u"Nothing"_s, 0},
                          Case{u"Change numbers"_s, u"operationMode"_s, u"Subtract the operand"_s, 1},
                          Case{u"Remove numbers"_s, u"blockMode"_s, u"Every digit"_s, 12},
                          Case{u"Add path components to end"_s, u"exceptionMode"_s, u"Take none"_s, 1}}) {
        SCOPED_TRACE(QString(c.step + u' ' + c.key).toStdString());
        std::unique_ptr<Action> action = registry().newActionForName(c.step);
        ASSERT_TRUE(action);
        auto* popUp = parameterWidgetOf(*action)->findChild<PopUpButtonBrick*>(c.key);
        ASSERT_TRUE(popUp);
        QAction* chosen = nullptr;
        // The item is matched by its shown text; if several items matched, the last would be
        // chosen.
        for (QAction* item : popUp->menu()->actions())
            if (item->text() == c.item)
                chosen = item;
        ASSERT_TRUE(chosen);
        chosen->trigger();
        EXPECT_EQ(action->parameterList().value(c.key).toLongLong(), c.code);
    }

    std::unique_ptr<Action> move = registry().newActionForName(u"Move text in front of existing text"_s);
    ASSERT_TRUE(move);
    auto* search = parameterWidgetOf(*move)->findChild<QCheckBox*>(u"ignoreCaseOfInsertionStrategy"_s);
    ASSERT_TRUE(search);
    search->click();
    // After the click the stored value must equal the box's new state as a qint64.
    EXPECT_EQ(move->parameterList().value(u"ignoreCaseOfInsertionStrategy"_s),
              QVariant(qint64(search->isChecked())));

    std::unique_ptr<Action> remove = registry().newActionForName(u"Remove text"_s);
    ASSERT_TRUE(remove);
    // Remove text has a replacement-mode pop-up but no replacement-term field.
    EXPECT_FALSE(parameterWidgetOf(*remove)->findChild<QWidget*>(u"replacementTerm"_s));
    EXPECT_TRUE(parameterWidgetOf(*remove)->findChild<PopUpButtonBrick*>(u"replacementMode"_s));
}

// Tab walks the controls from the top of the panel down, switches at the bottom included.
TEST_F(ClassicParameterViewsTest, TabWalksTheRowsFromTheTop)
{
    for (const QString& name :
         {u"Insert number in front of existing text"_s, u"Add MP3 in front of existing text"_s}) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<Action> action = registry().newActionForName(name);
        ASSERT_TRUE(action);
        QWidget* view = parameterWidgetOf(*action);
        // The panel gets a fixed size so its rows are laid out before positions are read.
        view->resize(560, 500);
        view->show();
        QStringList walked;
        int top = -1;
        // The focus chain is followed from the view until it returns to the view, which covers
        // each widget once.
        for (QWidget* at = view->nextInFocusChain(); at != view; at = at->nextInFocusChain()) {
            // Only visible controls inside the view that accept Tab count as stops.
            if (!view->isAncestorOf(at) || !at->isVisibleTo(view) || !(at->focusPolicy() & Qt::TabFocus))
                continue;
            const int y = at->mapTo(view, QPoint()).y();
            // Each stop's top, in view coordinates, must be at or below the highest top seen so
            // far, so Tab never jumps back up.
            EXPECT_GE(y, top) << at->objectName().toStdString() << " after "
                              << walked.join(u", "_s).toStdString();
            top = std::max(top, y);
            walked.append(at->objectName());
        }
        // At least six stops are needed, so a panel with almost no controls cannot pass by
        // accident.
        EXPECT_GE(walked.size(), 6);
    }
}

// A paste into an older step's field keeps its first line and reaches the step in one write.
TEST_F(ClassicParameterViewsTest, APasteKeepsTheFirstLineAndWritesOnce)
{
    std::unique_ptr<Action> action = registry().newActionForName(u"Add to front"_s);
    QLineEdit* field = shownField(action.get(), u"string"_s);
    ASSERT_TRUE(field);
    int writes = 0;
    action->registerObserverForAllValues([&writes](const QString& key, const QVariant&, const QVariant&) {
        writes += key == u"string"_s ? 1 : 0;
    });
    // The clipboard holds two lines, so the test can check that only the first is kept.
    QGuiApplication::clipboard()->setText(u"IMG_\nsecond line"_s);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(action->parameterList().value(u"string"_s).toString(), u"IMG_"_s);
    // Exactly one write to "string" may be announced for the whole paste.
    EXPECT_EQ(writes, 1);
}

// The arrow keys step a number field, and the step follows, within the field's range.
TEST_F(ClassicParameterViewsTest, ArrowKeysStepANumberAndTheStepFollows)
{
    std::unique_ptr<Action> action = registry().newActionForName(u"Remove at front"_s);
    QLineEdit* field = shownField(action.get(), u"numberOfCharacters"_s);
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    // Two Up presses must leave 2 stored.
    EXPECT_EQ(action->parameterList().value(u"numberOfCharacters"_s).toLongLong(), 2);
    for (int press = 0; press < 4; ++press)
        QTest::keyClick(field, Qt::Key_Down);
    // Four Down presses from 2 must stop at 0 rather than going to -2, and the field's text must
    // show the same value.
    EXPECT_EQ(action->parameterList().value(u"numberOfCharacters"_s).toLongLong(), 0);
    EXPECT_EQ(field->text(), u"0"_s);
}

} // namespace
} // namespace corvantis::test
