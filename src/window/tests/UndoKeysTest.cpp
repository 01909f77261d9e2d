// Ctrl+Z goes on undoing the list's edits while the text field that has the keys holds no typing of
// its own, also after an undo or a preset loaded from the side bar has given the panel's first field
// the focus; the field's own typing is still taken back first, and redo follows the same rule.
#include "presets/PresetsManager.h"
#include "presets/ui/PresetsSideBar.h"
#include "window/tests/WindowWithSteps.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

QVariantMap addToFrontSteps(const QStringList& texts)
{
    QVariantList steps;
    for (const QString& text : texts)
        steps.append(stepEntry(u"Add to front"_s, {{u"string"_s, text}}));
    return stepList(steps);
}

TEST(UndoKeys, CtrlZUndoesTheListWhileTheFocusedFieldHasNoTypingOfItsOwn)
{
    WindowWithSteps window;
    MainController& controller = window.controller();
    MainWindow& w = window.window();
    CompositeRenameAction& list = controller.compositeAction();
    ASSERT_NE(window.open(u"undo"_s, {u"a.txt"_s}, addToFrontSteps({u"a_"_s})), nullptr);
    const auto texts = [&] {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out.append(list.actionAtIndex(i)->parameterList().value(u"string"_s).toString());
        return out;
    };
    // The keys go where the user's keys go: to the widget with the focus.
    // Ctrl+Z, and the desktop's redo key (Ctrl+Shift+Z or Ctrl+Y).
    const auto press = [&](QKeySequence::StandardKey standard) {
        const QKeyCombination key = QKeySequence(standard)[0];
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &w, key.key(), key.keyboardModifiers());
    };
    const auto undoKey = [&] { press(QKeySequence::Undo); };
    const auto redoKey = [&] { press(QKeySequence::Redo); };
    // The selected step's panel is shown and its first field has the keys.
    const auto fieldHasTheKeys = [&] {
        QLineEdit* field = nullptr;
        const bool shown = serveUntil([&] {
            QWidget* panel = parameterWidgetOf(window.selectedStep());
            field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return panel && panel->isVisible() && field && panel->isAncestorOf(field);
        });
        return shown ? field : nullptr;
    };

    // Two edits of the list: a step added, then a preset loaded from the side bar.
    QTest::mouseClick(w.addStepButton, Qt::LeftButton);
    ASSERT_EQ(texts(), (QStringList{u"a_"_s, u"a_"_s}));
    PresetsManager& presets = controller.presetsManager();
    ASSERT_TRUE(PresetsManager::writePresetFile(presets.pathForPresetNamed(u"Three"_s),
                                                addToFrontSteps({u"p_"_s, u"q_"_s, u"r_"_s})));
    presets.loadPresets();
    w.togglePresetsSidebarAction->trigger();
    PresetsTableViewController& table = *controller.presetsTableController();
    table.reload();
    ASSERT_TRUE(serveUntil([&] { return table.tableView()->isVisible(); }));
    const QModelIndex row = table.tableView()->model()->index(0, 0);
    // A double click as the window system gives it: press, release, then the double click and its release.
    QWidget* viewport = table.tableView()->viewport();
    const QPoint at = table.tableView()->visualRect(row).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    ASSERT_EQ(texts(), (QStringList{u"p_"_s, u"q_"_s, u"r_"_s}));

    // Each Ctrl+Z takes back one edit, though the field that the panel focused has the keys.
    ASSERT_NE(fieldHasTheKeys(), nullptr) << "after the preset";
    undoKey();
    EXPECT_EQ(texts(), (QStringList{u"a_"_s, u"a_"_s}));
    ASSERT_NE(fieldHasTheKeys(), nullptr) << "after an undo";
    undoKey();
    EXPECT_EQ(texts(), QStringList{u"a_"_s});
    ASSERT_NE(fieldHasTheKeys(), nullptr);
    redoKey();
    EXPECT_EQ(texts(), (QStringList{u"a_"_s, u"a_"_s}));

    // Typing of the field's own is taken back by the field, before the list's edits.
    QLineEdit* field = fieldHasTheKeys();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, u"b_"_s);
    ASSERT_TRUE(field->isUndoAvailable());
    undoKey();
    EXPECT_EQ(list.count(), 2);
    EXPECT_NE(field->text(), u"b_"_s);
}

} // namespace
} // namespace corvantis::test
